#pragma once
// The bundled sample film: deterministic frames and a matching sound track.
#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

namespace zxreel {

constexpr int kSampleFrames = 100;

// Frame n of the sample film, 256 x 192, 24 bits.
QImage makeSampleFrame(int n);

// The sound of the first `frames` frames: 44.1 kHz 16-bit stereo samples
// (left, right, ...), 1764 pairs a frame.
std::vector<int16_t> makeSampleSound(int frames = kSampleFrames);

// Writes PREFIX0000.bmp .. PREFIX0099.bmp and PREFIX.wav (44.1 kHz, 16-bit
// stereo, 44-byte header) at 25 frames per second. Returns false on a write error.
bool writeSampleFilm(const std::string& prefix, int frames = kSampleFrames);

// A canonical WAV file of the given 16-bit stereo samples (left, right, ...).
bool writeWav16Stereo(const std::string& path, const int16_t* samples, size_t pairs, int rate = 44100);

}  // namespace zxreel
