#pragma once
// Reads the film's sound track and turns it into 8-bit unsigned mono samples
// at 17500 per second (25 output bytes for every 63 input pairs).
//
// The WAV header is not interpreted: the first 40 bytes are skipped and the
// rest is read as 16-bit little-endian stereo samples, left first. The
// arithmetic is fixed to the byte: the phase is a double advanced by the step
// 25/63 held in extended precision, and the interpolation is done in extended
// precision (the x87 80-bit type on x86-64).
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
    // position and the phase (the last two pairs are kept). A file that
    // cannot be opened, or a folder, reads as silence. Returns false when the
    // file could not be opened; `why` then says why.
    bool open(const std::string& path, std::string* why = nullptr);
    void close();
    bool isOpen() const { return file_ != nullptr; }

    int16_t readSample();
    uint8_t nextSoundByte();

    // Index of the next sample in the current block (kBlockSamples or more:
    // the block is used up).
    int32_t samplePosition() const { return samplePos_; }

private:
    std::FILE* file_ = nullptr;
    std::array<int16_t, kBlockSamples> sampleBlock_{};
    int32_t samplePos_ = kBlockSamples;
    double resamplePos_ = 0.0;
    int16_t curPair_[2] = {0, 0};
    int16_t prevPair_[2] = {0, 0};
};

}  // namespace zxreel
