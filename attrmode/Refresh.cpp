// Refresh decision of one cell, and the screen-model update when attribute
// mode sends it.
#include "attrmode/Refresh.h"

#include <cstring>

#include "app/MainForm.h"

namespace zxreel {

bool refreshNeeded(const RefreshInput& in) {
    // Never sent since the run began.
    if (in.lastRefresh == kNeverRefreshed) return true;
    // A replacement that changes the screen, with enough change.
    if (in.replaced && in.error >= in.stdErrorLevel) return true;
    // Old cells with enough change.
    if (in.age > in.badDelay && in.error >= in.badErrorLevel) return true;
    if (in.age > in.goodDelay && in.error >= in.goodErrorLevel) return true;
    // An old cell whose replacement is closer than its change is large.
    if (in.replaced && in.age > in.pixelsDelay && in.error > 0 && in.replacementDistance < in.error) return true;
    // The skip run has reached the longest length its code can tell.
    if (in.boundedRun && in.skipRun == in.skipLimit) return true;
    return false;
}

bool MainForm::decideRefresh(int cx, int cy) {
    const int64_t stamp = (*lastRefresh)[cy][cx];
    cellAge = idealFrames - stamp;
    RefreshInput in;
    in.lastRefresh = stamp;
    in.age = cellAge;
    if (mode16) {
        in.error = cellError;
        in.replaced = flatDiffers;
        in.replacementDistance = flatError;
    } else {
        in.error = changeError;
        in.replaced = matchFlag;
        in.replacementDistance = matchDistance;
        in.boundedRun = true;
        in.skipRun = skipRun;
        in.skipLimit = skipLimit;
    }
    in.stdErrorLevel = stdErrorLevel;
    in.badErrorLevel = badErrorLevel;
    in.goodErrorLevel = goodErrorLevel;
    in.badDelay = badDelay;
    in.goodDelay = goodDelay;
    in.pixelsDelay = pixelsDelay;
    return refreshNeeded(in);
}

void MainForm::sendAttrCell(int cx, int cy) {
    (*lastRefresh)[cy][cx] = idealFrames;
    // The screen now shows the cell as it was rendered (with a taken
    // standard's rendering).
    for (int r = 0; r < 8; ++r)
        std::memcpy(screenImage->row(cy * 8 + r) + cx * 24, resultImage.row(cy * 8 + r) + cx * 24, 24);
    emitCell(cy, cx);
}

}  // namespace zxreel
