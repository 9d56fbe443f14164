#pragma once
// Hand-made BMP files of every depth and encoding, for the loading tests.
#include <cstdint>
#include <vector>

namespace zxreel::test {

enum class BmpKind { Bits1, Bits4, Bits8, Bits16, Bits24, Bits32, Rle4, Rle8 };

// A w x h picture whose left half is red and right half blue, as a BMP of
// the given kind; `topDown` stores the rows top first (negative height).
std::vector<uint8_t> makeTwoColourBmp(BmpKind kind, int w, int h, bool topDown = false);

// A 24-bit BMP header that declares the given size but carries no pixels.
std::vector<uint8_t> makeBmpHeaderOnly(int w, int h);

}  // namespace zxreel::test
