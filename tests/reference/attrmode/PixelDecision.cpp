// Pixel decision of one cell: cellPattern, the rendering in resultImage and
// changeError against the screen being drawn.
#include "attrmode/PixelDecision.h"

#include <cmath>

#include "app/MainForm.h"

namespace zxreel {

double paperShare(int32_t dP, int32_t dI, int32_t dPI) {
    // The steps are kept apart (and the build does not contract them) so the
    // result is the same bit for bit on every machine.
    const double rP = static_cast<double>(dP) / static_cast<double>(dPI);
    const double rI = static_cast<double>(dI) / static_cast<double>(dPI);
    const double sP = std::sqrt(rP);
    const double u = rP + 1 - rI;
    const double t1 = u != 0 ? 2 * sP / u : -1e9;
    const double w = rI + 1 - rP;
    const double t2 = w != 0 ? 2 * sP / w : -1e9;
    if (t1 + t2 > 0) return 255 * t1 / (t1 + t2);
    // Beyond either end of the paper-ink line: the nearer end.
    return dP < dI ? 255.0 : 0.0;
}

void MainForm::decidePixels(int cx, int cy) {
    changeError = 0;
    const uint8_t attr = attrMap[cy][cx];
    const int paper = paperOf(attr), ink = inkOf(attr);
    const int32_t PB = paletteB[paper], PG = paletteG[paper], PR = paletteR[paper];
    const int32_t IB = paletteB[ink], IG = paletteG[ink], IR = paletteR[ink];
    const int32_t dPI = (IB - PB) * (IB - PB) + (IG - PG) * (IG - PG) + (IR - PR) * (IR - PR);
    const uint8_t paperColour[3] = {static_cast<uint8_t>(PB), static_cast<uint8_t>(PG), static_cast<uint8_t>(PR)};
    const uint8_t inkColour[3] = {static_cast<uint8_t>(IB), static_cast<uint8_t>(IG), static_cast<uint8_t>(IR)};

    for (int r = 0; r < 8; ++r) {
        uint8_t* res = resultImage.row(cy * 8 + r) + cx * 24;
        const uint8_t* scr = screenImage->row(cy * 8 + r) + cx * 24;
        uint8_t pattern = cellPattern[r];
        for (int c = 0; c < 8; ++c) {
            uint8_t* px = res + 3 * c;
            const int32_t B = px[0], G = px[1], R = px[2];
            const int32_t dP = (PB - B) * (PB - B) + (PG - G) * (PG - G) + (PR - R) * (PR - R);
            const int32_t dI = (IB - B) * (IB - B) + (IG - G) * (IG - G) + (IR - R) * (IR - R);
            const double v = paperShare(dP, dI, dPI);
            const uint8_t th = ditherThreshold(c, r, ditherLow, ditherHigh);
            const int bit = th > v ? 1 : 0;
            pattern = static_cast<uint8_t>((pattern << 1) + bit);
            const uint8_t* colour = bit ? inkColour : paperColour;
            const uint8_t* s = scr + 3 * c;
            changeError += (colour[0] != s[0]) + 2 * (colour[1] != s[1]) + (colour[2] != s[2]);
            px[0] = colour[0];
            px[1] = colour[1];
            px[2] = colour[2];
        }
        cellPattern[r] = pattern;
    }
}

}  // namespace zxreel
