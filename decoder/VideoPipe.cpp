#include "decoder/VideoPipe.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace zxreel {

namespace fs = std::filesystem;

std::optional<fs::path> findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return std::nullopt;
    std::string dirs = path;
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t colon = dirs.find(':', start);
        const std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        const fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return std::nullopt;
}

std::vector<std::string> videoEncoderArguments(int width, int height, int fps, const fs::path& sound,
                                               const fs::path& output) {
    std::vector<std::string> a = {"ffmpeg",     "-hide_banner", "-loglevel", "error",   "-nostdin",
                                  "-y",         "-f",           "rawvideo",  "-pixel_format", "rgb24",
                                  "-video_size", std::to_string(width) + "x" + std::to_string(height),
                                  "-framerate", std::to_string(fps), "-i", "pipe:0"};
    if (!sound.empty()) {
        a.insert(a.end(), {"-i", sound.string(), "-map", "0:v", "-map", "1:a", "-c:a", "aac"});
    }
    a.insert(a.end(), {"-pix_fmt", "yuv420p", "-movflags", "+faststart", output.string()});
    return a;
}

VideoPipe::~VideoPipe() {
    std::string ignored;
    if (pid_ > 0) finish(ignored);
}

bool VideoPipe::start(const fs::path& program, const std::vector<std::string>& args, std::string& err) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        err = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);

    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (rc != 0) {
        ::close(fds[1]);
        err = "cannot start " + program.string() + ": " + std::strerror(rc);
        return false;
    }
    pid_ = pid;
    fd_ = fds[1];
    // An encoder that stops early must not end this program: writes then
    // fail with EPIPE instead.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigpipeIgnored_ = ::sigaction(SIGPIPE, &ignore, &oldSigpipe_) == 0;
    return true;
}

bool VideoPipe::write(std::span<const uint8_t> data, std::string& err) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = std::string("the video encoder stopped taking frames: ") + std::strerror(errno);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool VideoPipe::finish(std::string& err) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    bool ok = true;
    if (pid_ > 0) {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
            err = "the video encoder failed with exit status " + std::to_string(WEXITSTATUS(status));
            ok = false;
        } else if (WIFSIGNALED(status)) {
            err = "the video encoder was ended by signal " + std::to_string(WTERMSIG(status));
            ok = false;
        }
    }
    if (sigpipeIgnored_) {
        ::sigaction(SIGPIPE, &oldSigpipe_, nullptr);
        sigpipeIgnored_ = false;
    }
    return ok;
}

}  // namespace zxreel
