#pragma once
// The converter's model of the player's screens, carried from frame to frame:
// the frame as loaded, its adjusted colours and renderings, the target
// planes of 16-colour mode, and for each of the two screens the player draws
// into in turn its picture, the refresh stamps of its cells and the colours
// it last received. Attribute mode uses one screen only.
#include <array>
#include <cstdint>

#include "coding/Settings.h"
#include "image/Picture.h"

namespace zxreel {

// The pictures and planes one frame is coded in. The screen model has a set
// of its own; a frame made ahead of the run (engine/FramesAhead.h) has its
// own set too.
struct FrameBuffers {
    Picture source;  // the frame as loaded, cut or padded to 256 x 192
    // Window cells: the adjusted colours after the first pass; during the
    // second pass each cell in turn is read and then overwritten with the
    // colours in which the player will show it.
    Picture result;
    // 16-colour mode: the adjusted frame plus diffused error.
    Plane targetB, targetG, targetR;
};

class ScreenModel : public FrameBuffers {
public:
    ScreenModel();

    // The screen being drawn in this frame.
    Picture& screen() { return screens_[drawn_].picture; }
    const Picture& screen() const { return screens_[drawn_].picture; }
    // Per cell: the frame clock when the screen last received it, or kNeverSent.
    CellGrid<int64_t>& stamps() { return screens_[drawn_].stamps; }
    const CellGrid<int64_t>& stamps() const { return screens_[drawn_].stamps; }
    // The adjusted colours the screen last received.
    Plane& shownB() { return screens_[drawn_].shownB; }
    Plane& shownG() { return screens_[drawn_].shownG; }
    Plane& shownR() { return screens_[drawn_].shownR; }
    const Plane& shownB() const { return screens_[drawn_].shownB; }
    const Plane& shownG() const { return screens_[drawn_].shownG; }
    const Plane& shownR() const { return screens_[drawn_].shownR; }

    // The other screen of 16-colour mode.
    Picture& otherScreen() { return screens_[1 - drawn_].picture; }
    const Picture& otherScreen() const { return screens_[1 - drawn_].picture; }
    CellGrid<int64_t>& otherStamps() { return screens_[1 - drawn_].stamps; }
    const CellGrid<int64_t>& otherStamps() const { return screens_[1 - drawn_].stamps; }
    const Plane& otherShownB() const { return screens_[1 - drawn_].shownB; }
    const Plane& otherShownG() const { return screens_[1 - drawn_].shownG; }
    const Plane& otherShownR() const { return screens_[1 - drawn_].shownR; }

    // The next frame draws into the other screen: picture, stamps and shown
    // colours travel together.
    void swapScreens() { drawn_ = 1 - drawn_; }

    // A new run or preview: every window cell of both screens counts as
    // never sent; cells outside the window keep their stamps.
    void markNeverSent(const CellWindow& window);

    // Copies the 8 x 8 pixels of cell (cx, cy) from `from` (by default the
    // model's own result picture) into the screen being drawn.
    void showCell(int cx, int cy) { showCell(cx, cy, result); }
    void showCell(int cx, int cy, const Picture& from);

private:
    struct Screen {
        Picture picture;
        CellGrid<int64_t> stamps{};
        Plane shownB, shownG, shownR;
    };
    std::array<Screen, 2> screens_;
    int drawn_ = 0;
};

}  // namespace zxreel
