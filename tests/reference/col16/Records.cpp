// 16-colour mode: cell records, their halves in the stream, and the exchange
// of the two screens the player draws into in turn.
#include "col16/Records.h"

#include <chrono>
#include <utility>

#include "app/MainForm.h"

namespace zxreel {

void packCellRecord(int cx, int cy, const uint8_t* colour, uint8_t* out) {
    out[0] = static_cast<uint8_t>(cy);
    out[1] = static_cast<uint8_t>(cx);
    uint8_t* p = out + 2;
    for (int j = 0; j < 4; ++j)
        for (int r = 0; r < 8; ++r) *p++ = packPixelPair(colour[r * 8 + 2 * j], colour[r * 8 + 2 * j + 1]);
}

void MainForm::putRecordHalf(int entry, int pass) {
    const uint8_t* rec = recordBuffer.data() + recordOffset[entry];
    putStreamByte(recordHalfHeader(rec[0], pass, firstInPass));
    firstInPass = false;
    putStreamByte(rec[1]);
    const uint8_t* left = rec + 2 + 8 * pass;    // pixel columns 2p and 2p + 1
    const uint8_t* right = rec + 18 + 8 * pass;  // pixel columns 4 + 2p and 5 + 2p
    for (int i = 0; i < 8; ++i) putStreamByte(left[i]);
    for (int i = 0; i < 8; ++i) putStreamByte(right[i]);
}

namespace {
int64_t clockMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

void MainForm::swapScreens() {
    if (writtenCount == 0) {
        // Nothing reached the screen being drawn: the next frame draws into it again.
        ++idealFrames;
        return;
    }
    const int64_t mark = clockMs();
    if (cbVIsual.checked) {
        image4Picture = *screenImage;
        image4HasPicture = true;
        ++image4Version;
    }
    // Each screen's picture, stamps and shown planes travel together; the
    // next frame measures against the screen that was not drawn in this one.
    std::swap(screenImage, otherScreenImage);
    std::swap(lastRefresh, otherLastRefresh);
    std::swap(shownB, otherShownB);
    std::swap(shownR, otherShownR);
    std::swap(shownG, otherShownG);
    ++idealFrames;
    ++outputFrames;
    visualTime += clockMs() - mark;
}

}  // namespace zxreel
