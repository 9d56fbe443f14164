#include "engine/SoundAhead.h"

namespace zxreel {

void SoundAhead::stop() {
    if (thread_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    quit_ = false;
    made_.clear();
    taken_ = kChunkBytes;
}

void SoundAhead::nextChunk() {
    if (!thread_.joinable()) thread_ = std::thread([this] { make(); });
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return !made_.empty(); });
    chunk_ = made_.front();
    made_.pop_front();
    taken_ = 0;
    changed_.notify_all();
}

void SoundAhead::make() {
    Chunk chunk;
    for (;;) {
        for (uint8_t& b : chunk) b = sound_.nextSoundByte();
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return quit_ || static_cast<int>(made_.size()) < kChunks; });
        if (quit_) return;
        made_.push_back(chunk);
        changed_.notify_all();
    }
}

}  // namespace zxreel
