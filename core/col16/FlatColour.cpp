// 16-colour mode: a cell close to one palette colour is drawn in that colour
// alone, which removes dither noise from flat areas.
#include "col16/FlatColour.h"

#include <cstdlib>
#include <cstring>

#include "col16/CellKernels16.h"
#include "col16/Quantiser.h"
#include "image/ColourTables.h"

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

namespace {
void flatRow(int colour, uint8_t* row) {
    const auto c = static_cast<uint8_t>(colour);
    for (int i = 0; i < 8; ++i) {
        row[3 * i] = static_cast<uint8_t>(paletteB[c]);
        row[3 * i + 1] = static_cast<uint8_t>(paletteG[c]);
        row[3 * i + 2] = static_cast<uint8_t>(paletteR[c]);
    }
}
}  // namespace

void paintFlatCell(int cx, int cy, int colour, Picture& result, uint8_t* colours) {
    std::memset(colours, static_cast<uint8_t>(colour), 64);
    uint8_t row[kRowBytes / kCellColumns];
    flatRow(colour, row);
    for (int py = 0; py < 8; ++py) std::memcpy(result.row(cy * 8 + py) + cx * 24, row, sizeof row);
}

bool flatCellDiffers(int cx, int cy, int colour, const Picture& screen) {
    uint8_t row[kRowBytes / kCellColumns];
    flatRow(colour, row);
    for (int py = 0; py < 8; ++py)
        if (std::memcmp(screen.row(cy * 8 + py) + cx * 24, row, sizeof row) != 0) return true;
    return false;
}

bool paintFlatColour(int cx, int cy, int colour, Picture& result, const Picture& screen, uint8_t* colours) {
    // Every pixel is repainted, whether or not the screen differs.
    const bool differs = flatCellDiffers(cx, cy, colour, screen);
    paintFlatCell(cx, cy, colour, result, colours);
    return differs;
}

}  // namespace zxreel
