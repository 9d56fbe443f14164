#pragma once
// The colour adjustment of one cell, as a kernel the frame driver can run on
// any thread: contrast, brightness and saturation in fixed point with 8
// fraction bits, then the per-channel offsets.
#include <cstdint>

#include "image/Picture.h"

namespace zxreel {

// The frame's colour factors in fixed point (8 fraction bits): contrast
// about level 128, brightness (with the contrast's shift folded in) and
// saturation about the luminance.
struct ColourFactors {
    int32_t contrast = 0, brightness = 0, saturation = 0;
};
ColourFactors colourFactors(double contrast, double brightness, double saturation);

struct AdjustParams {
    int32_t contrastFactor = 0, brightnessTerm = 0, saturationFactor = 0;
    int32_t offsetB = 0, offsetG = 0, offsetR = 0;
    // Every intermediate value fits comfortably in 32 bits, so the short
    // path gives the exact results; otherwise the wide path is taken.
    bool narrow = false;
    bool operator==(const AdjustParams&) const = default;
};

AdjustParams makeAdjustParams(int32_t contrastFactor, int32_t brightnessTerm, int32_t saturationFactor,
                              int32_t offsetB, int32_t offsetG, int32_t offsetR);

// Adjusts cell (cx, cy) of `source` into `result`, the three target planes
// and the cell arrays B, G, R (64 values each, row-major).
void adjustCellTo(const AdjustParams& p, const Picture& source, Picture& result, Plane& targetB, Plane& targetG,
                  Plane& targetR, int cx, int cy, uint8_t* B, uint8_t* G, uint8_t* R);

}  // namespace zxreel
