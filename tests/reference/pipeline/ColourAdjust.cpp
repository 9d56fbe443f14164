// Fixed-point contrast, brightness, saturation and per-channel offsets.
#include "app/MainForm.h"
#include "app/NumberParse.h"

namespace zxreel {

// Turns the user's picture settings into fixed-point factors with 256 as 1.0, then applies them to
// source cells of 8 by 8 pixels. The factors must be computed before a cell is adjusted. Each
// adjusted pixel goes to the result picture, the cell arrays and the target planes, where later
// passes pick it up.
void MainForm::computeColourFactors() {
    contrastFactor = truncToInt32(contrast * 256);
    // Contrast turns about level 128: at contrast 2 and brightness 0 the factor is 512 and the
    // term -32768, so 128 * 512 - 32768 is again 128 * 256.
    const double d = brightness * 256 - (contrast - 1) * 128;
    brightnessTerm = truncToInt32(d * 256);
    saturationFactor = truncToInt32(saturation * 256);
}

namespace {
// Division by 256 truncating toward zero. The sums are held in wide integers
// so that extreme settings cannot overflow; ordinary settings give exactly
// the 32-bit results.
__extension__ typedef __int128 Wide;
inline int64_t div256(int64_t v) { return v / 256; }

// A saturation of 0 leaves only the luma l, 256 keeps the channel. The offset is in 1/256 of a
// level, and the clamp comes last, after all terms are summed.
inline uint8_t level(int64_t c, int64_t l, int64_t sat, int64_t offset) {
    const Wide s = (static_cast<Wide>(c - l) * sat) / 256;
    const Wide v = (l + s + offset) / 256;
    return v < 0 ? 0 : (v > 255 ? 255 : static_cast<uint8_t>(v));
}
}  // namespace

void MainForm::adjustCell(int cx, int cy) {
    const int64_t cf = contrastFactor, bt = brightnessTerm, sf = saturationFactor;
    for (int py = 0; py < 8; ++py) {
        const int y = cy * 8 + py;
        const uint8_t* src = sourceImage.row(y) + cx * 24;
        uint8_t* dst = resultImage.row(y) + cx * 24;
        for (int px = 0; px < 8; ++px) {
            const int64_t cB = src[3 * px] * cf + bt;
            const int64_t cG = src[3 * px + 1] * cf + bt;
            const int64_t cR = src[3 * px + 2] * cf + bt;
            const int64_t l = div256(38 * cB + 77 * cR + 141 * cG);
            const uint8_t b = level(cB, l, sf, offsetB);
            const uint8_t g = level(cG, l, sf, offsetG);
            const uint8_t r = level(cR, l, sf, offsetR);
            dst[3 * px] = b;
            dst[3 * px + 1] = g;
            dst[3 * px + 2] = r;
            const int i = py * 8 + px;
            cellB[i] = b;
            cellG[i] = g;
            cellR[i] = r;
            const int x = cx * 8 + px;
            targetB.at(x, y) = b;
            targetG.at(x, y) = g;
            targetR.at(x, y) = r;
        }
    }
}

}  // namespace zxreel
