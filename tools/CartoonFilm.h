#pragma once
// A cartoon-like test film: large flat areas in colours other than black (a
// sky, hills, a title bar), black outlines, and shapes that move over them.
// It shows what happens to flat colour, which the sample film has little of.
#include <QImage>
#include <string>

namespace zxreel {

constexpr int kCartoonFrames = 100;

// Frame n of the cartoon film, 256 x 192, 24 bits.
QImage makeCartoonFrame(int n);

// Writes PREFIX0000.bmp, PREFIX0001.bmp, ... (no sound). Returns false on a
// write error.
bool writeCartoonFilm(const std::string& prefix, int frames = kCartoonFrames);

}  // namespace zxreel
