// The run report: written when a run stops, after the streams are closed.
// Attribute mode adds the standard set ("bits"), the use of every standard
// and the use marks on the standards picture; both modes list the time
// totals and the histogram of skip-run lengths.
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/MainForm.h"

namespace zxreel {

namespace {

constexpr int kStandards = 256;
constexpr int kGrid = 16;     // standards per grid column of the picture
constexpr int kGridCell = 5;  // pixels per grid cell (4 data + 1 mark)
constexpr int kMarkLength = 4;
constexpr double kRareShare = 0.0001;  // one hundredth of one per cent

// The vertical mark beside a standard: pixels (x, y + 1) .. (x, y + 4).
// Pixels outside a picture smaller than the grid are left out.
void drawMark(QImage& img, int x, int y, QRgb colour) {
    if (x < 0 || x >= img.width()) return;
    for (int yy = y + 1; yy <= y + kMarkLength; ++yy)
        if (yy >= 0 && yy < img.height()) img.setPixel(x, yy, colour);
}

std::string fullPath(const std::filesystem::path& p) {
    std::error_code ec;
    const std::filesystem::path a = std::filesystem::absolute(p, ec);
    return (ec ? p : a).lexically_normal().string();
}

}  // namespace

std::string hexByte(uint8_t b) {
    static const char* digits = "0123456789abcdef";
    return {digits[b >> 4], digits[b & 15]};
}

void MainForm::runReport() {
    if (!cb16.checked) {
        const std::filesystem::path bitsPath = workDir / "bits";
        std::FILE* bits = std::fopen(bitsPath.c_str(), "wb");
        if (!bits) {
            const int err = errno;
            warn("cannot create " + fullPath(bitsPath) + ": " + std::strerror(err) + " (the standard set is not saved)");
        }

        int64_t total = 0;
        int used = 0, usedMore = 0, rare = 0;
        for (int e = 0; e < kStandards; ++e) {
            const auto& pattern = standards[e];
            if (bits) std::fwrite(pattern.data(), 1, 8, bits);
            std::string line = std::to_string(e) + ":" + std::to_string(standardUse[e]) + "=";
            for (int r = 0; r < 8; ++r) {
                if (r) line += ',';
                line += hexByte(pattern[r]);
            }
            Memo1.add(std::move(line));
            if (standardUse[e] > 0) ++used;
            if (standardUse[e] > 4) ++usedMore;
            total += standardUse[e];
        }
        Memo1.add("used standards: " + std::to_string(used));
        Memo1.add(">4 times used standards: " + std::to_string(usedMore));
        if (bits) {
            const bool ok = std::ferror(bits) == 0;
            if (std::fclose(bits) != 0 || !ok)
                warn("cannot write " + fullPath(bitsPath) + ": " + std::strerror(errno ? errno : EIO) +
                     " (the standard set is not saved)");
        }

        // Marks are drawn as colours, which a picture with a colour table
        // cannot take.
        const QImage::Format format = image1Picture.format();
        if (format == QImage::Format_Indexed8 || format == QImage::Format_Mono || format == QImage::Format_MonoLSB)
            image1Picture.convertTo(QImage::Format_RGB888);
        for (int i = 0; i < kGrid; ++i)
            for (int j = 0; j < kGrid; ++j) {
                const int e = kGrid * i + j;
                const int x = kGridCell * i + kMarkLength;
                const int y = kGridCell * j;
                const int64_t n = standardUse[e];
                // Black first, so that nothing of an earlier report survives.
                drawMark(image1Picture, x, y, qRgb(0, 0, 0));
                if (total == 0) total = 1;
                const double share = static_cast<double>(n) / static_cast<double>(total);
                if (share > 0 && share < kRareShare) {
                    drawMark(image1Picture, x, y, qRgb(0, 119, 255));
                    ++rare;
                }
                if (n <= 8) {
                    drawMark(image1Picture, x, y, qRgb(0, static_cast<int>(27 * (9 - n)), 0));
                    ++rare;
                }
            }
        ++image1Version;
        Memo1.add("<0.1% used standards: " + std::to_string(rare));
    }

    Memo1.add("conversiontime=" + std::to_string(conversionTime));
    Memo1.add("filetime=" + std::to_string(fileTime));
    Memo1.add("componentstime=" + std::to_string(componentsTime));
    Memo1.add("visualtime=" + std::to_string(visualTime));
    Memo1.add("britime=" + std::to_string(briTime));
    Memo1.add("pixtime=" + std::to_string(pixTime));
    for (int i = 0; i < 256; ++i) Memo1.add("holesstat[" + std::to_string(i) + "]=" + std::to_string(holesStat[i]));
}

}  // namespace zxreel
