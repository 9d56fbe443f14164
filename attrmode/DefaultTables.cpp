// Generator of the shipped tables (placeholder until the generator lands).
#include "attrmode/DefaultTables.h"

namespace zxreel {

std::array<uint8_t, 625> makeDefaultCodeTable() {
    std::array<uint8_t, 625> t{};
    for (int i = 0; i < 625; ++i) t[i] = static_cast<uint8_t>(i * 256 / 625);
    return t;
}

QImage makeDefaultStandardsPicture() {
    QImage img(80, 80, QImage::Format_BGR888);
    img.fill(Qt::black);
    return img;
}

}  // namespace zxreel
