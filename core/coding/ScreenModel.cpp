#include "coding/ScreenModel.h"

#include <cstring>

#include "coding/Refresh.h"

namespace zxreel {

ScreenModel::ScreenModel() {
    // New pictures start white; a frame smaller than the screen is padded
    // with black when it is loaded.
    result.fill(255, 255, 255);
    for (Screen& s : screens_) s.picture.fill(255, 255, 255);
}

void ScreenModel::markNeverSent(const CellWindow& window) {
    for (int cy = window.top; cy <= window.bottom; ++cy)
        for (int cx = window.left; cx <= window.right; ++cx) {
            screens_[drawn_].stamps[cy][cx] = kNeverSent;
            screens_[1 - drawn_].stamps[cy][cx] = kNeverSent;
        }
}

void ScreenModel::showCell(int cx, int cy, const Picture& from) {
    Picture& shown = screen();
    for (int r = 0; r < 8; ++r) std::memcpy(shown.row(cy * 8 + r) + cx * 24, from.row(cy * 8 + r) + cx * 24, 24);
}

}  // namespace zxreel
