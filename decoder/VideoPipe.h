#pragma once
// Feeds decoded frames to an external video encoder (ffmpeg) through a pipe.
// The encoder is started with an argument vector, never through a shell.
#include <signal.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zxreel {

// The full path of an executable found on PATH, if any.
std::optional<std::filesystem::path> findOnPath(const std::string& name);

// The encoder's arguments for raw RGB frames of width x height at `fps` on
// its standard input, with an optional WAV sound track, into `output`.
std::vector<std::string> videoEncoderArguments(int width, int height, int fps, const std::filesystem::path& sound,
                                               const std::filesystem::path& output);

class VideoPipe {
public:
    VideoPipe() = default;
    ~VideoPipe();
    VideoPipe(const VideoPipe&) = delete;
    VideoPipe& operator=(const VideoPipe&) = delete;

    // Starts `program` with `args` (args[0] is the program's name).
    bool start(const std::filesystem::path& program, const std::vector<std::string>& args, std::string& err);
    // Writes one frame of raw bytes to the encoder's standard input.
    bool write(std::span<const uint8_t> data, std::string& err);
    // Closes the pipe and waits for the encoder; false when it failed.
    bool finish(std::string& err);

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    bool sigpipeIgnored_ = false;
    struct sigaction oldSigpipe_ {};
};

}  // namespace zxreel
