// Cell records: packing two pixels to a byte, the column-wise record layout,
// the two halves in the stream, and the exchange of the two screens.
#include <gtest/gtest.h>

#include <vector>

#include "col16/Records.h"
#include "tests/col16/Col16Fixture.h"

namespace zxreel::test {
namespace {

// The packed byte written out bit by bit, as the player reads it.
uint8_t packed(int left, int right) {
    return static_cast<uint8_t>((left & 7) + 8 * (right & 7) + 64 * ((left >> 3) & 1) + 128 * ((right >> 3) & 1));
}

// A pattern in which every pixel column and row can be told apart.
uint8_t patternColour(int x, int r) { return static_cast<uint8_t>((x * 5 + r * 3 + 1) & 15); }

TEST(PixelPacking, WorkedBytes) {
    struct Case { uint8_t left, right, byte; };
    const Case cases[] = {{10, 5, 0x6A}, {9, 12, 0xE1}, {15, 15, 0xFF}, {0, 0, 0}, {8, 0, 0x40}, {0, 8, 0x80}, {7, 0, 7}, {0, 7, 0x38}};
    for (const Case& c : cases) EXPECT_EQ(packPixelPair(c.left, c.right), c.byte) << int(c.left) << "," << int(c.right);
}

TEST(PixelPacking, RecordRunsDownTheCellOneColumnPairAtATime) {
    uint8_t colours[64], rec[kRecordBytes];
    for (int r = 0; r < 8; ++r)
        for (int x = 0; x < 8; ++x) colours[r * 8 + x] = patternColour(x, r);
    packCellRecord(17, 9, colours, rec);
    EXPECT_EQ(rec[0], 9);
    EXPECT_EQ(rec[1], 17);
    for (int j = 0; j < 4; ++j)
        for (int r = 0; r < 8; ++r)
            EXPECT_EQ(rec[2 + 8 * j + r], packed(patternColour(2 * j, r), patternColour(2 * j + 1, r))) << j << "," << r;

    for (uint8_t flat : {0, 15}) {
        std::fill(std::begin(colours), std::end(colours), flat);
        packCellRecord(0, 0, colours, rec);
        for (int i = 2; i < kRecordBytes; ++i) EXPECT_EQ(rec[i], flat ? 255 : 0);
    }
}

// One cell at row 5, column 7, then one at row 6: pass 0 carries pixel
// columns 0, 1, 4, 5 and pass 1 columns 2, 3, 6, 7; only the first half of
// each pass has the mark.
TEST_F(Col16Test, RecordHalvesInTheStream) {
    uint8_t colours[64];
    for (int r = 0; r < 8; ++r)
        for (int x = 0; x < 8; ++x) colours[r * 8 + x] = patternColour(x, r);
    append(7, 5, 10, colours);
    append(7, 6, 20, colours);
    form->converter().counters.idealFrames = 2;
    form->adaptLevels();
    form->converter().streams().streamBytes() = 5;
    form->writeChanges();

    auto half = [](uint8_t header, int pass) {
        std::vector<uint8_t> h = {header, 7};
        for (int pair : {pass, 2 + pass})
            for (int r = 0; r < 8; ++r) h.push_back(packed(patternColour(2 * pair, r), patternColour(2 * pair + 1, r)));
        return h;
    };
    std::vector<uint8_t> expected;
    for (const auto& h : {half(0x85, 0), half(6, 0), half(0xC5, 1), half(0x46, 1)})
        expected.insert(expected.end(), h.begin(), h.end());
    const std::vector<uint8_t> got(form->frameBuffer.begin(), form->frameBuffer.begin() + form->frameBufferLen);
    EXPECT_EQ(got, expected);
}

// ---- The screen exchange ---------------------------------------------------

struct Screens {
    const Picture* screen;
    const Picture* other;
    const CellGrid<int64_t>* stamps;
    const CellGrid<int64_t>* otherStamps;
    const Plane* shown[3];
    const Plane* otherShown[3];
    explicit Screens(const WindowModel& f)
        : screen(f.screenImage), other(f.otherScreenImage), stamps(f.lastRefresh), otherStamps(f.otherLastRefresh),
          shown{f.shownB, f.shownG, f.shownR}, otherShown{f.otherShownB, f.otherShownG, f.otherShownR} {}
};

TEST_F(Col16Test, FrameThatWritesNothingKeepsTheScreen) {
    const Screens before(*form);
    form->converter().counters.idealFrames = 4;
    form->converter().counters.outputFrames = 3;
    form->writtenCount = 0;
    form->swapScreens();
    const Screens after(*form);
    EXPECT_EQ(after.screen, before.screen);
    EXPECT_EQ(after.stamps, before.stamps);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(after.shown[c], before.shown[c]);
    EXPECT_EQ(form->converter().counters.idealFrames, 5);
    EXPECT_EQ(form->converter().counters.outputFrames, 3);
    EXPECT_EQ(form->converter().screenPreview().version, 0u);
    EXPECT_FALSE(form->converter().screenPreview().present);
}

TEST_F(Col16Test, ExchangeSwapsEverySetAndShowsTheFinishedScreen) {
    for (bool visual : {true, false}) {
        form = std::make_unique<WindowModel>();
        form->previewsBox.checked = visual;
        fillCell(*form->screenImage, 3, 3, 1, 2, 3);
        const Picture finished = *form->screenImage;
        const Screens before(*form);
        form->converter().counters.idealFrames = 4;
        form->converter().counters.outputFrames = 3;
        form->writtenCount = 2;
        form->swapScreens();
        const Screens after(*form);
        EXPECT_EQ(after.screen, before.other);
        EXPECT_EQ(after.other, before.screen);
        EXPECT_EQ(after.stamps, before.otherStamps);
        EXPECT_EQ(after.otherStamps, before.stamps);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(after.shown[c], before.otherShown[c]);
            EXPECT_EQ(after.otherShown[c], before.shown[c]);
        }
        EXPECT_EQ(form->converter().counters.idealFrames, 5);
        EXPECT_EQ(form->converter().counters.outputFrames, 4);
        EXPECT_EQ(form->converter().screenPreview().present, visual);
        EXPECT_EQ(form->converter().screenPreview().version, visual ? 1u : 0u);
        if (visual) {
            EXPECT_TRUE(form->converter().screenPreview().picture == finished);
        }
    }
}

// Frames that write alternate between the two screens, each keeping its own
// picture, stamps and shown colours; a frame that writes nothing draws into
// the same screen as the next one.
TEST_F(Col16Test, ScreensAlternateBetweenWritingFrames) {
    const int cx = 2, cy = 3;
    auto frame = [&](bool writes, uint8_t colour) {
        form->changeCount = form->recordFill = form->writtenCount = 0;
        form->frameBufferLen = 0;
        form->converter().streams().streamBytes() = 1;
        if (writes) {
            (*form->lastRefresh)[cy][cx] = -100;
            fillCell(form->resultImage, cx, cy, colour, colour, colour);
            for (int i = 0; i < 64; ++i) form->cellB[i] = colour;
            append(cx, cy, 0);
        }
        form->adaptLevels();
        form->writeChanges();
        form->swapScreens();
    };
    frame(true, 10);   // frame 0 into screen A
    frame(true, 20);   // frame 1 into screen B
    frame(false, 0);   // frame 2: nothing, A stays next
    EXPECT_EQ(form->converter().counters.idealFrames, 3);
    EXPECT_EQ(form->converter().counters.outputFrames, 2);
    const int x = cx * 8 + 4, y = cy * 8 + 4;
    EXPECT_EQ(form->screenImage->pixel(x, y)[0], 10);
    EXPECT_EQ((*form->lastRefresh)[cy][cx], 0);
    EXPECT_EQ(form->shownB->at(x, y), 10);
    EXPECT_EQ(form->otherScreenImage->pixel(x, y)[0], 20);
    EXPECT_EQ((*form->otherLastRefresh)[cy][cx], 1);
    EXPECT_EQ(form->otherShownB->at(x, y), 20);
}

}  // namespace
}  // namespace zxreel::test
