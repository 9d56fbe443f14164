// The sound resampler: 44.1 kHz 16-bit stereo in, 17.5 kHz 8-bit mono out.
#include "streams/SoundResampler.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>

namespace zxreel {

namespace {
static_assert(std::numeric_limits<long double>::digits == 64,
              "the resampler needs a long double with a 64-bit mantissa");

// 25/63 with a 64-bit mantissa.
constexpr long double kStep = 25.0L / 63.0L;
constexpr int kHeaderSkip = 40;
}  // namespace

SoundResampler::SoundResampler() = default;
SoundResampler::~SoundResampler() { close(); }

bool SoundResampler::open(const std::string& path, std::string* why) {
    close();
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        // fopen accepts a folder for reading; it would read as silence anyway.
        if (why) *why = "it is a folder";
    } else {
        file_ = std::fopen(path.c_str(), "rb");
        if (!file_ && why) *why = std::strerror(errno);
    }
    if (file_) {
        unsigned char skip[kHeaderSkip];
        (void)!std::fread(skip, 1, sizeof skip, file_);
    }
    samplePos_ = kBlockSamples;
    resamplePos_ = 0.0;
    return file_ != nullptr;
}

void SoundResampler::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

int16_t SoundResampler::readSample() {
    if (samplePos_ >= kBlockSamples) {
        sampleBlock_.fill(0);
        if (file_ && !std::feof(file_)) {
            // A short read fills the beginning; the rest stays 0.
            const size_t got = std::fread(sampleBlock_.data(), 1, sizeof(int16_t) * kBlockSamples, file_);
            if constexpr (std::endian::native == std::endian::big) {
                for (size_t i = 0; i < (got + 1) / 2; ++i)
                {
                    const auto u = static_cast<uint16_t>(sampleBlock_[i]);
                    sampleBlock_[i] = static_cast<int16_t>(static_cast<uint16_t>((u >> 8) | (u << 8)));
                }
            } else {
                (void)got;
            }
        }
        samplePos_ = 0;
    }
    return sampleBlock_[samplePos_++];
}

uint8_t SoundResampler::nextSoundByte() {
    while (resamplePos_ < 1.0) {
        // Sum in extended precision, rounded to double.
        resamplePos_ = static_cast<double>(static_cast<long double>(resamplePos_) + kStep);
        prevPair_[0] = curPair_[0];
        prevPair_[1] = curPair_[1];
        curPair_[0] = readSample();
        curPair_[1] = readSample();
    }
    resamplePos_ = resamplePos_ - 1.0;
    const long double f = resamplePos_;
    const int32_t p = int32_t{prevPair_[0]} + int32_t{prevPair_[1]};
    const int32_t c = int32_t{curPair_[0]} + int32_t{curPair_[1]};
    const long double v = (1.0L - f) * static_cast<long double>(p) + f * static_cast<long double>(c);
    const int64_t t = static_cast<int64_t>(v);  // truncates toward zero
    const int64_t q = t / 512;                   // so does this: -511..511 give 0
    return static_cast<uint8_t>(q + 128);
}

}  // namespace zxreel
