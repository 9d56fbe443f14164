#pragma once
// The colours a real display shows: plain colours at 0xD7, bright ones at
// 0xFF, black at 0. The converter works in its own display model (plain at
// 63, bright at 252), and the decoder draws its pictures in that model;
// pictures meant for the eye, and their quality figures, use these instead.
#include <array>
#include <cstdint>

#include "image/Picture.h"

namespace zxreel {

inline constexpr uint8_t kRealPlainLevel = 0xD7;
inline constexpr uint8_t kRealBrightLevel = 0xFF;

// Blue, green, red of colour index 0..15 (bit 0 blue, 1 red, 2 green, 3 bright).
std::array<uint8_t, 3> realDisplayColour(int index);

// A picture drawn in the converter's display colours, redrawn in the real
// display's: each pixel takes the colour of its nearest display colour.
Picture realDisplayPicture(const Picture& modelPicture);

}  // namespace zxreel
