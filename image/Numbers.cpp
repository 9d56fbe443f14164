/*
 * Narrows doubles to integers with saturation and formats them as text through fixed 64-byte
 * buffers, where snprintf cuts longer output.
 */
#include "image/Numbers.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace zxreel {

int32_t truncToInt32(double v) {
    // NaN would fail both range tests below and reach the cast, which is undefined for it.
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

uint8_t clampByte(double x) {
    if (!(x >= 0.0)) return 0;  // below 0, or not comparable
    if (x > 255.0) return 255;
    return static_cast<uint8_t>(x);
}

std::string fixedText(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

std::string generalText(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

std::string secondsText(double s) { return fixedText(s, 2) + " s"; }

}  // namespace zxreel
