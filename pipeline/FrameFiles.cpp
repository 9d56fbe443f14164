// Frame file names and loading of a frame into sourceImage.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <filesystem>

#include "app/MainForm.h"
#include "pipeline/FrameDecode.h"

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

namespace {

// Largest picture we agree to decode; only the top-left 256 x 192 pixels are
// used, so anything beyond this is refused rather than allocated.
constexpr int kMaxAllocationMb = 128;

bool finishDecode(QImageReader& reader, Picture& out, std::string& why) {
    reader.setAllocationLimit(kMaxAllocationMb);
    const QSize size = reader.size();
    if (size.isValid() && (static_cast<int64_t>(size.width()) * size.height() > int64_t{kMaxAllocationMb} * 1024 * 1024 / 4)) {
        why = "picture too large (" + std::to_string(size.width()) + " x " + std::to_string(size.height()) + ")";
        return false;
    }
    QImage img = reader.read();
    if (img.isNull()) {
        why = reader.errorString().toStdString();
        if (why.empty() || why == "Unknown error") why = "not a readable picture";
        return false;
    }
    copyTopLeft(img, out);
    return true;
}

}  // namespace

void copyTopLeft(const QImage& picture, Picture& out) {
    QImage img = picture;
    if (img.format() != QImage::Format_BGR888) img = img.convertToFormat(QImage::Format_BGR888);
    // The top-left 256 x 192 pixels stay in place; what the picture does not
    // cover is black.
    const int w = std::min(img.width(), kScreenWidth);
    const int h = std::min(img.height(), kScreenHeight);
    for (int y = 0; y < kScreenHeight; ++y) {
        uint8_t* dst = out.row(y);
        if (y < h) {
            std::memcpy(dst, img.constScanLine(y), static_cast<size_t>(w) * 3);
            std::memset(dst + w * 3, 0, static_cast<size_t>(kScreenWidth - w) * 3);
        } else {
            std::memset(dst, 0, kRowBytes);
        }
    }
}

bool decodeFramePicture(const uint8_t* data, size_t len, Picture& out, std::string& why) {
    if (len == 0) {
        why = "empty file";
        return false;
    }
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(len));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return finishDecode(reader, out, why);
}

bool MainForm::loadFrame(const std::string& name, std::string& why) {
    std::error_code ec;
    if (std::filesystem::file_size(name, ec) == 0 && !ec) {
        why = "empty file";
        return false;
    }
    QImageReader reader(QString::fromStdString(name));
    // Decide by content, so that a picture whose name does not match its
    // format still loads.
    reader.setDecideFormatFromContent(true);
    return finishDecode(reader, sourceImage, why);
}

}  // namespace zxreel
