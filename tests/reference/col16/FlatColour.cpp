// 16-colour mode: a cell close to one palette colour is drawn in that colour
// alone, which removes dither noise from flat areas.
#include "col16/FlatColour.h"

#include <cstdlib>

#include "app/MainForm.h"
#include "col16/Quantiser.h"
#include "pipeline/ColourTables.h"

namespace zxreel {

FlatChoice chooseFlatColour(const uint8_t* b, const uint8_t* g, const uint8_t* r, int32_t standardizeLevel) {
    int32_t sumB = 0, sumG = 0, sumR = 0;
    for (int i = 0; i < 64; ++i) {
        sumB += b[i];
        sumG += g[i];
        sumR += r[i];
    }
    FlatChoice best{-1, kNoFlatError};
    for (int n = 0; n < 16; ++n) {
        // The channel levels 0, 63 and 252 are far enough apart that at most
        // one level per channel passes, so the pixel loop runs for at most
        // one colour (two for a black cell).
        if (std::abs(sumG - 64 * paletteG[n]) >= 1000 || std::abs(sumR - 64 * paletteR[n]) >= 1000 ||
            std::abs(sumB - 64 * paletteB[n]) >= 1000)
            continue;
        int32_t sum = 0;
        for (int i = 0; i < 64; ++i) {
            const int32_t dG = paletteG[n] - g[i];
            const int32_t dR = paletteR[n] - r[i];
            const int32_t dB = paletteB[n] - b[i];
            sum += dG * dG + dR * dR + dB * dB;
        }
        const int32_t error = scaleCellError(sum);
        if (error < standardizeLevel && error < best.error) best = {n, error};
    }
    return best;
}

void MainForm::findFlatColour(int cx, int cy) {
    flatDiffers = false;
    const FlatChoice choice = chooseFlatColour(cellB, cellG, cellR, standardizeLevel);
    flatError = choice.error;
    if (choice.colour < 0) return;  // the quantiser's pattern stays

    flatColour = choice.colour;
    const auto c = static_cast<uint8_t>(flatColour);
    const auto fb = static_cast<uint8_t>(paletteB[c]);
    const auto fg = static_cast<uint8_t>(paletteG[c]);
    const auto fr = static_cast<uint8_t>(paletteR[c]);
    for (uint8_t& v : cellColour) v = c;
    const Picture& screen = *screenImage;
    for (int py = 0; py < 8; ++py) {
        const int y = cy * 8 + py;
        const uint8_t* shown = screen.row(y) + cx * 24;
        uint8_t* out = resultImage.row(y) + cx * 24;
        for (int px = 0; px < 8; ++px) {
            const int o = 3 * px;
            if (shown[o] != fb || shown[o + 1] != fg || shown[o + 2] != fr) flatDiffers = true;
            out[o] = fb;
            out[o + 1] = fg;
            out[o + 2] = fr;
        }
    }
}

}  // namespace zxreel
