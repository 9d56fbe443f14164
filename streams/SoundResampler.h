#pragma once
// Reads the film's sound track and turns it into 8-bit unsigned mono samples
// at 17500 per second (25 output bytes for every 63 input pairs).
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

namespace zxreel {

class SoundResampler {
public:
    static constexpr int kBlockSamples = 1000000;

    SoundResampler();
    ~SoundResampler();
    SoundResampler(const SoundResampler&) = delete;
    SoundResampler& operator=(const SoundResampler&) = delete;

    // Opens the file, discards its first 40 bytes and resets the block
    // position and the phase. A file that cannot be opened reads as silence.
    // Returns false when the file could not be opened.
    bool open(const std::string& path);
    void close();

    int16_t readSample();
    uint8_t nextSoundByte();

private:
    std::FILE* file_ = nullptr;
    std::array<int16_t, kBlockSamples> sampleBlock_{};
    int32_t samplePos_ = kBlockSamples;
    double resamplePos_ = 0.0;
    int16_t curPair_[2] = {0, 0};
    int16_t prevPair_[2] = {0, 0};
};

}  // namespace zxreel
