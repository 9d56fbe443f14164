// 16-colour mode: error-diffusion quantisation of one cell and its change
// error against what the screen being drawn last received.
#include "col16/Quantiser.h"

#include "app/MainForm.h"

namespace zxreel {

namespace {
inline void diffuse(Plane& target, int x, int y, int32_t e) {
    const ErrorShares s = errorShares(e);
    target.at(x + 1, y) += s.right;
    target.at(x, y + 1) += s.below;
    target.at(x - 1, y + 1) += s.belowLeft;
    target.at(x + 1, y + 1) += s.belowRight;
}
}  // namespace

void MainForm::quantiseCell(int cx, int cy) {
    const Plane& seenB = *shownB;
    const Plane& seenG = *shownG;
    const Plane& seenR = *shownR;
    int64_t sum = 0;
    for (int py = 0; py < 8; ++py) {
        const int y = cy * 8 + py;
        uint8_t* px3 = resultImage.row(y) + cx * 24;
        for (int px = 0; px < 8; ++px, px3 += 3) {
            const int x = cx * 8 + px;
            const int i = py * 8 + px;
            // The adjusted colour, before any diffused error: this is what the
            // change is measured on, not the quantised result.
            const int32_t b = px3[0], g = px3[1], r = px3[2];
            const int32_t dB = seenB.at(x, y) - b;
            const int32_t dG = seenG.at(x, y) - g;
            const int32_t dR = seenR.at(x, y) - r;
            sum += static_cast<int64_t>(dB) * dB + static_cast<int64_t>(dG) * dG + static_cast<int64_t>(dR) * dR;
            cellB[i] = static_cast<uint8_t>(b);
            cellG[i] = static_cast<uint8_t>(g);
            cellR[i] = static_cast<uint8_t>(r);

            const int32_t tB = clampChannel(targetB.at(x, y));
            const int32_t tG = clampChannel(targetG.at(x, y));
            const int32_t tR = clampChannel(targetR.at(x, y));
            const uint8_t c = nearestColour(tB, tG, tR);
            cellColour[i] = c;
            diffuse(targetB, x, y, tB - paletteB[c]);
            diffuse(targetG, x, y, tG - paletteG[c]);
            diffuse(targetR, x, y, tR - paletteR[c]);

            px3[0] = static_cast<uint8_t>(paletteB[c]);
            px3[1] = static_cast<uint8_t>(paletteG[c]);
            px3[2] = static_cast<uint8_t>(paletteR[c]);
        }
    }
    cellError = scaleCellError(sum);
    // Until the cell goes on the change list, its error is the last value the
    // cell pass has produced; the stream's filler bytes carry its low byte.
    lastCellValue = static_cast<uint8_t>(cellError & 0xFF);
}

}  // namespace zxreel
