#pragma once
// The sound bytes of the streams made ahead on a thread of their own: the
// resampler's bytes in the same order, ready when the stream writer asks for
// them, so that the sound's resampling (in extended precision, byte after
// byte) does not hold up the frames. Off, each byte is made as it is asked
// for.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "sound/SoundResampler.h"
#include "streams/StreamWriter.h"

namespace zxreel {

class SoundAhead : public SoundFeed {
public:
    explicit SoundAhead(SoundResampler& sound) : sound_(sound) {}
    ~SoundAhead() override { stop(); }
    SoundAhead(const SoundAhead&) = delete;
    SoundAhead& operator=(const SoundAhead&) = delete;

    uint8_t nextSoundByte() override {
        if (!ahead_) return sound_.nextSoundByte();
        if (taken_ == kChunkBytes) nextChunk();
        return chunk_[taken_++];
    }
    // Whether bytes are to be made ahead from the next one asked for on.
    // Only while nothing else touches the resampler (a sound file's, not a
    // video's, whose decoder the frames share); only after stop().
    void setAhead(bool on) { ahead_ = on; }
    // Before the resampler is opened, rewound or closed: the thread ends,
    // and the bytes made but not taken are dropped (the resampler is past
    // them: only a new opening makes sense after this).
    void stop();

private:
    static constexpr int kChunkBytes = 4096, kChunks = 4;
    using Chunk = std::array<uint8_t, kChunkBytes>;
    void nextChunk();
    void make();

    SoundResampler& sound_;
    bool ahead_ = false;
    Chunk chunk_{};               // the one being taken from
    int taken_ = kChunkBytes;     // bytes of it taken
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Chunk> made_;      // made, not yet taken; at most kChunks
    bool quit_ = false;
    std::thread thread_;
};

}  // namespace zxreel
