#include "decoder/RealDisplayColours.h"

#include "decoder/FrameImages.h"

namespace zxreel {

std::array<uint8_t, 3> realDisplayColour(int index) {
    const uint8_t level = index & 8 ? kRealBrightLevel : kRealPlainLevel;
    return {static_cast<uint8_t>(index & 1 ? level : 0), static_cast<uint8_t>(index & 4 ? level : 0),
            static_cast<uint8_t>(index & 2 ? level : 0)};
}

Picture realDisplayPicture(const Picture& modelPicture) {
    std::array<std::array<uint8_t, 3>, 16> colours{};
    for (int i = 0; i < 16; ++i) colours[i] = realDisplayColour(i);
    Picture out;
    for (size_t i = 0; i < out.px.size(); i += 3) {
        const auto& c = colours[paletteIndexOf(&modelPicture.px[i])];
        out.px[i] = c[0];
        out.px[i + 1] = c[1];
        out.px[i + 2] = c[2];
    }
    return out;
}

}  // namespace zxreel
