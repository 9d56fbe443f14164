// Standard characters: bit-count table, loading of the standards picture and
// the per-cell match.
#include "attrmode/Standards.h"
#include "pipeline/FrameDecode.h"

#include <QImageReader>
#include <QString>
#include <filesystem>
#include <string>

#include "app/MainForm.h"
#include "attrmode/CellKernels.h"
#include "attrmode/DefaultTables.h"
#include "attrmode/PixelDecision.h"

namespace zxreel {

namespace {
constexpr int kGridPixels = 80;  // 16 cells of 5 pixels
// A path as the user should see it in a message: absolute, tidied.
std::string shownPath(const std::filesystem::path& p) {
    std::error_code ec;
    const std::filesystem::path a = std::filesystem::absolute(p, ec);
    return (ec ? p : a).lexically_normal().string();
}
}  // namespace

void decodeStandards(const QImage& picture, StandardSet& standards) {
    // With three bytes per pixel guaranteed, the red value of column x is at byte 3 * x.
    const QImage rgb = picture.format() == QImage::Format_RGB888 ? picture
                                                                  : picture.convertToFormat(QImage::Format_RGB888);
    auto grey = [&](int x, int y) -> int {
        if (x >= rgb.width() || y >= rgb.height()) return 0;
        return rgb.constScanLine(y)[3 * x];  // red
    };
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) {
            auto& entry = standards[i * 16 + j];
            for (int k = 0; k < 4; ++k) {
                uint8_t top = 0, bottom = 0;
                for (int l = 0; l < 4; ++l) {
                    // The step of 5 skips each cell's separator row and column; red 255 gives q =
                    // 4, red 188 gives 2.
                    const int q = grey(5 * i + l, 5 * j + k) / 63;
                    // Each block appends two bits to both rows, so block 0 ends in bits 7 and 6; q
                    // = 3 appends 01 on top and 11 below.
                    top = static_cast<uint8_t>((top << 2) + 2 * (q >= 4) + (q >= 1));
                    bottom = static_cast<uint8_t>((bottom << 2) + 2 * (q >= 2) + (q >= 3));
                }
                entry[2 * k] = top;
                entry[2 * k + 1] = bottom;
            }
            entry[8] = 0;
        }
}

// Leaves every entry's distance in its ninth byte, so the set is modified and the scan cannot stop
// early at distance 0.
StandardMatch nearestStandard(const uint8_t* pattern, StandardSet& standards,
                              const std::array<uint8_t, 256>& popCount) {
    // 64 pixels can differ at most, so entry 0 always replaces this start value.
    StandardMatch best{255, 0};
    for (int e = 0; e < 256; ++e) {
        auto& entry = standards[e];
        int d = 0;
        for (int r = 0; r < 8; ++r) d += popCount[pattern[r] ^ entry[r]];
        entry[8] = static_cast<uint8_t>(d);
        // Strictly smaller, so the lowest index wins ties.
        if (d < best.distance) best = {d, e};
    }
    return best;
}

void MainForm::buildPopCount() {
    for (int v = 0; v < 256; ++v) {
        int n = 0;
        for (int b = v; b != 0; b >>= 1) n += b & 1;
        popCount[v] = static_cast<uint8_t>(n);
    }
}

void MainForm::loadStandards() {
    const std::filesystem::path file = workDir / kStandardsFileName;
    const std::string shown = shownPath(file);
    const std::string fallback = ": using the bundled standard characters";
    QImage picture;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        warn(std::string(kStandardsFileName) + " not found in " + shownPath(workDir) + fallback);
        picture = makeDefaultStandardsPicture();
    } else {
        // The same checks as for frames: a truncated or oversized BMP is
        // refused rather than read into undefined pixels.
        std::string why;
        if (!readPictureFile(shown, picture, why)) {
            warn(shown + " cannot be read (" + why + ")" + fallback);
            picture = makeDefaultStandardsPicture();
        } else if (picture.width() < kGridPixels || picture.height() < kGridPixels) {
            warn(shown + " is " + std::to_string(picture.width()) + " x " + std::to_string(picture.height()) +
                 " pixels, smaller than 80 x 80: the characters it does not cover are taken as empty");
        }
    }
    // The view of the standards shows the whole picture; the report marks
    // each character's use on it.
    image1Picture = picture.convertToFormat(QImage::Format_RGB888);
    ++image1Version;
    decodeStandards(image1Picture, standards);
    standardUse.fill(0);
}

void MainForm::matchStandard(int cx, int cy) {
    const StandardMatch m = nearestStandard(cellPattern, standards, popCount);
    matchDistance = m.distance;
    matchIndex = m.index;
    matchFlag = false;
    if (!(matchDistance < standardizeLevel)) return;

    // Taken: the character replaces the dithered pattern and its rendering;
    // the flag tells whether it changes what the screen shows.
    const auto& entry = standards[matchIndex];
    for (int r = 0; r < 8; ++r) cellPattern[r] = entry[r];
    matchFlag = drawPattern(attrMap[cy][cx], cellPattern, resultImage.pixel(cx * 8, cy * 8),
                            screenImage->pixel(cx * 8, cy * 8));
}

}  // namespace zxreel
