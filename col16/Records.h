#pragma once
// The 16-colour cell record: a cell's 64 colour indices packed two pixels to
// a byte, and the two halves in which it goes into the `bytes` stream.
//
// Record (34 bytes): row, column, then 32 packed bytes running down the cell
// one two-pixel column at a time: byte 2 + 8j + r packs pixels (2j, r) and
// (2j + 1, r). Half p (18 bytes): header, column, record bytes 2+8p..9+8p and
// 18+8p..25+8p, i.e. pixel columns 0, 1, 4, 5 in pass 0 and 2, 3, 6, 7 in pass 1.
#include <cstdint>

namespace zxreel {

constexpr int kRecordBytes = 34;
constexpr int kRecordHalfBytes = 18;

// Bits 0..2: left pixel's blue, red, green; bits 3..5: the right pixel's;
// bit 6: left pixel's bright; bit 7: right pixel's bright.
constexpr uint8_t packPixelPair(uint8_t left, uint8_t right) {
    return static_cast<uint8_t>((left & 7) | (right & 7) << 3 | (left & 8) << 3 | (right & 8) << 4);
}

// Header byte of a record half: bits 0..5 the cell row, bit 6 the pass,
// bit 7 set on the first record written in the pass.
constexpr uint8_t recordHalfHeader(int row, int pass, bool firstInPass) {
    return static_cast<uint8_t>(row + 64 * pass + (firstInPass ? 128 : 0));
}

// Writes the 34-byte record of the cell (cx, cy) with colour indices
// `colour` (row-major) to `out`.
void packCellRecord(int cx, int cy, const uint8_t* colour, uint8_t* out);

}  // namespace zxreel
