// Frame file names and loading of a frame into sourceImage.
#include <QImage>
#include <QImageReader>
#include <QString>
#include <filesystem>

#include "app/MainForm.h"

namespace zxreel {

std::string MainForm::frameFileName(int32_t n) const {
    const std::string& digits = text(Edit::edCifr);
    int k;
    if (digits == "3") k = 3;
    else if (digits == "4") k = 4;
    else if (digits == "5") k = 5;
    else if (digits == "6") k = 6;
    else return {};
    std::string name = filmPath;
    int64_t p10 = 1;
    for (int i = 1; i < k; ++i) p10 *= 10;
    // Leading place: n div 10^(k-1); every other place (n mod 10^(p+1)) div 10^p.
    name += std::to_string(static_cast<int64_t>(n) / p10);
    for (int64_t p = p10 / 10, m = p10; p >= 1; m = p, p /= 10)
        name += std::to_string((static_cast<int64_t>(n) % m) / p);
    name += ".bmp";
    return name;
}

bool MainForm::loadFrame(const std::string& name, std::string& why) {
    QImageReader reader(QString::fromStdString(name));
    QImage img = reader.read();
    if (img.isNull()) {
        why = reader.errorString().toStdString();
        if (why.empty()) why = "not a readable picture";
        return false;
    }
    if (img.format() != QImage::Format_BGR888) img = img.convertToFormat(QImage::Format_BGR888);
    if (img.isNull()) {
        why = "the picture could not be converted to 24 bits";
        return false;
    }
    // The top-left 256 x 192 pixels stay in place; what the file does not
    // cover is black.
    const int w = std::min(img.width(), kScreenWidth);
    const int h = std::min(img.height(), kScreenHeight);
    for (int y = 0; y < kScreenHeight; ++y) {
        uint8_t* dst = sourceImage.row(y);
        if (y < h) {
            std::memcpy(dst, img.constScanLine(y), static_cast<size_t>(w) * 3);
            std::memset(dst + w * 3, 0, static_cast<size_t>(kScreenWidth - w) * 3);
        } else {
            std::memset(dst, 0, kRowBytes);
        }
    }
    return true;
}

}  // namespace zxreel
