#pragma once
// Attribute-mode streams: the codes a sent cell and a skip run leave in
// "attrs", "stands" and "bytes".
#include <array>
#include <cstdint>

namespace zxreel {

inline constexpr const char* kCodeTableFileName = "code256.dat";
inline constexpr int kCodeTableSize = 625;

// Ink-pixel counts of the four 2 x 2 blocks of a pair of pixel rows (upper,
// lower; bit 7 leftmost) as a four-digit base-5 number, leftmost block most
// significant: 0..624.
constexpr int blockCounts(uint8_t upper, uint8_t lower) {
    int n = 0;
    for (int b = 0; b < 4; ++b) {
        const int hi = 7 - 2 * b, lo = 6 - 2 * b;
        const int c = ((upper >> hi) & 1) + ((upper >> lo) & 1) + ((lower >> hi) & 1) + ((lower >> lo) & 1);
        n = 5 * n + c;
    }
    return n;
}

// The byte that codes a pair of pixel rows in "bytes".
inline uint8_t patternCode(uint8_t upper, uint8_t lower, const std::array<uint8_t, kCodeTableSize>& codeTable) {
    return codeTable[blockCounts(upper, lower)];
}

// The "attrs" code of a cell sent in a colour setting: attribute byte − 1,
// 9 less again for a bright attribute (above 55), plus 110 for a standard
// character.
constexpr uint8_t attributeCode(uint8_t attr, bool standard) {
    int code = attr - 1;
    if (code > 55) code -= 9;
    if (standard) code += 110;
    return static_cast<uint8_t>(code);
}

// Skip codes: in the colour settings a run of n (1..36) skipped cells is
// 219 + n; in the black-and-white setting a run still open at the end of a
// frame is 255, and the run before a sent cell is part of the cell's code.
inline constexpr int kSkipCodeBase = 219;
inline constexpr uint8_t kBlackWhiteFrameEnd = 255;
inline constexpr int kBlackWhiteStandardBase = 85;
inline constexpr int kBlackWhiteBlankBase = 170;  // standard character 0

}  // namespace zxreel
