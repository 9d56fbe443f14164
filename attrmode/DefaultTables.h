#pragma once
// The tables zxreel ships: the pattern-code table ("code256.dat", 625 bytes)
// and the picture of the 256 standard characters ("256most!.bmp", 80 x 80).
// The files in data/ are written from these functions by zxreel-tables; the
// converter falls back on them when the working directory lacks a file.
#include <QImage>
#include <array>
#include <cstdint>

namespace zxreel {

// codeTable[blockCounts] for blockCounts = 125*c0 + 25*c1 + 5*c2 + c3.
std::array<uint8_t, 625> makeDefaultCodeTable();

// 80 x 80, 24 bits: grid of 16 x 16 cells of 5 x 5 pixels, character
// i*16 + j in grid column i, row j; data pixels are grey levels whose
// red component div 63 gives the ink count of a 2 x 2 block.
QImage makeDefaultStandardsPicture();

}  // namespace zxreel
