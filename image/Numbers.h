#pragma once
// Exact conversions from floating point shared by the settings and the
// kernels.
#include <cstdint>

namespace zxreel {

// Float to int32, truncating toward zero; values beyond the range saturate,
// NaN gives 0.
int32_t truncToInt32(double v);

// A float to 0..255: below 0 (or NaN) gives 0, above 255 gives 255,
// otherwise truncation toward zero.
uint8_t clampByte(double x);

}  // namespace zxreel
