#pragma once
// The per-cell steps of attribute mode's second pass as kernels with their
// inputs and outputs spelled out, so that the frame driver can run them for
// many cells at once. MainForm::decidePixels and MainForm::matchStandard are
// these kernels applied to the form's state.
#include <array>
#include <cstdint>

#include "attrmode/Standards.h"

namespace zxreel {

// The pixel decision of one cell with attribute `attr`: `result` and
// `screen` point at the cell's top-left pixel in resultImage and
// screenImage (rows kRowBytes apart). Writes the pattern and the rendering
// into `result`; returns the change error.
int32_t ditherCell(uint8_t attr, uint8_t* result, const uint8_t* screen, uint8_t ditherLow, uint8_t ditherHigh,
                   uint8_t pattern[8]);

// Draws `pattern` in the attribute's paper and ink into `result`; returns
// whether any pixel differs from `screen`.
bool drawPattern(uint8_t attr, const uint8_t pattern[8], uint8_t* result, const uint8_t* screen);

// The standard characters' pixel rows packed into one 64-bit word each
// (row r in byte r), for the match.
struct PackedStandards {
    std::array<uint64_t, 256> rows{};
};
PackedStandards packStandards(const StandardSet& standards);
uint64_t packPattern(const uint8_t pattern[8]);

// Nearest character by Hamming distance, the lowest index on ties (the same
// answer as nearestStandard, without writing the distances into the set).
StandardMatch nearestPackedStandard(uint64_t pattern, const PackedStandards& standards);

}  // namespace zxreel
