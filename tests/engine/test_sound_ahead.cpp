// The sound bytes made ahead are the resampler's bytes in the same order.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "engine/SoundAhead.h"
#include "sound/SoundSource.h"

namespace zxreel {

namespace {

// A sound of `samples` 16-bit values that climb and fall, then the end.
class Wave : public SampleSource {
public:
    explicit Wave(size_t samples) : left_(samples) {}
    size_t fill(int16_t* block, size_t count) override {
        const size_t n = std::min(count, left_);
        for (size_t i = 0; i < n; ++i) block[i] = static_cast<int16_t>((next_++ * 2654435761u) >> 16);
        left_ -= n;
        return n;
    }

private:
    size_t left_;
    uint32_t next_ = 0;
};

std::vector<uint8_t> bytesOf(SoundFeed& feed, SoundResampler& sound, size_t samples, size_t count) {
    sound.open(std::make_unique<Wave>(samples), SoundFileInfo{SoundFileInfo::Decoded, ""});
    std::vector<uint8_t> out(count);
    for (uint8_t& b : out) b = feed.nextSoundByte();
    return out;
}

class Direct : public SoundFeed {
public:
    explicit Direct(SoundResampler& s) : s_(s) {}
    uint8_t nextSoundByte() override { return s_.nextSoundByte(); }

private:
    SoundResampler& s_;
};

}  // namespace

// Across the chunks it makes ahead and past the end of the sound, and again
// after it was stopped and the sound opened anew; off, it is the resampler.
TEST(SoundAhead, GivesTheResamplersBytesInOrder) {
    SoundResampler plain;
    Direct direct(plain);
    const std::vector<uint8_t> expected = bytesOf(direct, plain, 30000, 20000);
    const std::vector<uint8_t> shorter = bytesOf(direct, plain, 30000, 5000);
    SoundResampler sound;
    SoundAhead ahead(sound);
    for (bool on : {true, false, true}) {
        SCOPED_TRACE(on ? "ahead" : "not ahead");
        ahead.stop();
        ahead.setAhead(on);
        EXPECT_EQ(bytesOf(ahead, sound, 30000, 20000), expected);
        // Time to make the next chunks, which the stop drops.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ahead.stop();
        EXPECT_EQ(bytesOf(ahead, sound, 30000, 5000), shorter);
    }
}

}  // namespace zxreel
