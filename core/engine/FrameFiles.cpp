#include <sys/stat.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "engine/FrameSource.h"
#include "image/PictureFile.h"

namespace zxreel {

std::string frameFileName(const std::string& filmPath, const std::string& digitCount, int32_t n) {
    int k;
    if (digitCount == "3") k = 3;
    else if (digitCount == "4") k = 4;
    else if (digitCount == "5") k = 5;
    else if (digitCount == "6") k = 6;
    else return {};
    std::string name = filmPath;
    int64_t p10 = 1;
    for (int i = 1; i < k; ++i) p10 *= 10;
    // Leading place: n div 10^(k-1); every other place (n mod 10^(p+1)) div 10^p.
    name += std::to_string(static_cast<int64_t>(n) / p10);
    for (int64_t p = p10 / 10, m = p10; p >= 1; m = p, p /= 10)
        name += std::to_string((static_cast<int64_t>(n) % m) / p);
    name += ".bmp";
    return name;
}

FileStamp stampOf(const std::string& name) {
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) return {};
    return {static_cast<int64_t>(st.st_size), static_cast<int64_t>(st.st_mtim.tv_sec),
            static_cast<int64_t>(st.st_mtim.tv_nsec)};
}

// One frame read ahead on a thread of its own.
struct FrameFiles::Ahead {
    std::mutex mutex;
    std::condition_variable changed;
    std::string wanted;       // the file to read next ("" when nothing is asked)
    std::string name;         // the file read
    FileStamp stamp;          // as it was before it was read
    bool ready = false, ok = false, quit = false;
    Picture picture;
    std::vector<uint8_t> buffer;
    std::thread thread{[this] { run(); }};

    ~Ahead() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            quit = true;
        }
        changed.notify_all();
        thread.join();
    }
    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return quit || !wanted.empty(); });
            if (quit) return;
            const std::string file = std::move(wanted);
            wanted.clear();
            name = file;  // being read
            ready = false;
            lock.unlock();
            const FileStamp before = stampOf(file);
            std::string why;
            bool loaded = false;
            try {
                loaded = before.size >= 0 && loadPictureFile(file, buffer, picture, why);
            } catch (const std::exception&) {
                loaded = false;  // the frame is read again as it is asked for, and says why there
            }
            lock.lock();
            if (name == file) {  // still the one wanted
                stamp = before;
                ok = loaded;
                ready = true;
            }
            changed.notify_all();
        }
    }
    // Asks for `file` next (what was read before is dropped).
    void ask(const std::string& file) {
        std::lock_guard<std::mutex> lock(mutex);
        wanted = file;
        ready = false;
        name.clear();  // a file being read now is dropped when it is done
        changed.notify_all();
    }
    // The picture of `file` when it was the one asked for, read well and unchanged since.
    bool take(const std::string& file, Picture& out) {
        std::unique_lock<std::mutex> lock(mutex);
        auto gone = [&] { return wanted != file && name != file; };
        if (gone()) return false;
        changed.wait(lock, [&] { return (ready && name == file) || gone(); });
        if (gone() || !ok || !(stampOf(file) == stamp)) return false;
        out = picture;
        ready = false;
        name.clear();
        return true;
    }
};

FrameFiles::FrameFiles() = default;
FrameFiles::~FrameFiles() = default;

FrameLookup FrameFiles::find(int32_t n, const CodingSettings& settings, const FrameSettings& frame) {
    FrameLookup l;
    l.name = frameFileName(settings.filmPath, frame.digitCount, n);
    filmPath_ = settings.filmPath;
    digitCount_ = frame.digitCount;
    if (l.name.empty()) return l;
    std::error_code ec;
    if (std::filesystem::is_regular_file(l.name, ec)) l.status = FrameLookup::Found;
    else if (std::filesystem::exists(l.name, ec)) l.status = FrameLookup::NotAFile;
    return l;
}

bool FrameFiles::load(int32_t n, const FrameLookup& found, Picture& out, std::string& why) {
    const int64_t step = static_cast<int64_t>(n) - lastLoaded_;
    steady_ = step == lastStep_ && step != 0 ? steady_ + 1 : 0;
    lastStep_ = step;
    lastLoaded_ = n;
    bool loaded = ahead_ && ahead_->take(found.name, out);
    if (!loaded) {
        if (!loadPictureFile(found.name, buffer_, out, why)) {
            why = "frame file " + found.name + ": " + why;
            steady_ = 0;
            return false;
        }
    }
    // Three loads at a steady step: the next frame is read meanwhile.
    const int64_t next = static_cast<int64_t>(n) + step;
    if (readAhead_ && steady_ >= 1 && next >= INT32_MIN && next <= INT32_MAX) {
        const std::string name = frameFileName(filmPath_, digitCount_, static_cast<int32_t>(next));
        if (!name.empty()) {
            if (!ahead_) ahead_ = std::make_unique<Ahead>();
            ahead_->ask(name);
        }
    }
    return true;
}

}  // namespace zxreel
