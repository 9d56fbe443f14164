// 16-colour streams written by hand: record halves, packed pixels, the two
// screens drawn in turn, filler and sound blocks at every 16384 bytes.
#include <gtest/gtest.h>

#include "tests/decoder/DecoderTestUtil.h"

using namespace zxreel;
using namespace zxreel::test;

namespace {
const StreamSettings kFull = settingsFor(true, 0, 31, 0, 23);

std::vector<std::pair<int, int>> allCells(const StreamSettings& s) {
    std::vector<std::pair<int, int>> cells;
    for (int c = s.windowLeft; c <= s.windowRight; ++c)
        for (int r = s.windowTop; r <= s.windowBottom; ++r) cells.emplace_back(c, r);
    return cells;
}
}  // namespace

TEST(Col16Decode, PackedPixels) {
    struct Case { uint8_t packed; int left, right; };
    for (const Case c : {Case{106, 10, 5}, Case{225, 9, 12}, Case{255, 15, 15}, Case{0, 0, 0}, Case{0x47, 15, 0}}) {
        EXPECT_EQ(leftPixel(c.packed), c.left) << int(c.packed);
        EXPECT_EQ(rightPixel(c.packed), c.right) << int(c.packed);
        EXPECT_EQ(packPixels(c.left, c.right), c.packed);
    }
}

TEST(Col16Decode, OneCellBothHalvesLandOnTheirPixelColumns) {
    // Every pixel of the cell at column 7, row 5 gets its own colour:
    // colour(x, y) = (x + 3y) % 16, sent as pass 0 (columns 0,1,4,5) and
    // pass 1 (columns 2,3,6,7).
    auto colour = [](int x, int y) { return (x + 3 * y) % 16; };
    auto half = [&](int pass) {
        std::array<uint8_t, 16> d{};
        for (int part = 0; part < 2; ++part)
            for (int y = 0; y < 8; ++y) {
                const int x = 4 * part + 2 * pass;
                d[8 * part + y] = packPixels(colour(x, y), colour(x + 1, y));
            }
        return d;
    };
    Col16Writer w;
    w.half(5, 7, 0, true, half(0));
    w.half(5, 7, 1, true, half(1));
    const std::vector<uint8_t> bytes = w.finish();
    ASSERT_EQ(bytes.size(), 2048u + 36 + 1);
    EXPECT_EQ(bytes[2048], 0x85);
    EXPECT_EQ(bytes[2048 + 18], 0xC5);

    const Decoded d = decodeAll(bytes, {}, {}, kFull);
    ASSERT_TRUE(d.result.ok) << d.result.error.text();
    ASSERT_EQ(d.result.frames, 1);
    EXPECT_EQ(d.sent[0], 1);
    EXPECT_EQ(d.result.sound, w.sound);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(colourAt(d.shown[0], 56 + x, 40 + y), colour(x, y) == 8 ? 0 : colour(x, y)) << x << "," << y;
    EXPECT_EQ(colourAt(d.shown[0], 55, 40), 0);
    EXPECT_EQ(d.next[0], Picture{}) << "the other screen is still black";
}

TEST(Col16Decode, FramesDrawIntoTheTwoScreensInTurn) {
    // Frame 0 paints A (column 1, row 1) blue, frame 1 paints B (column 2,
    // row 1) red, frame 2 paints A green and B yellow.
    Col16Writer w;
    w.frame({{1, 1}}, [](size_t, int) { return Col16Writer::flat(1); });
    w.frame({{2, 1}}, [](size_t, int) { return Col16Writer::flat(2); });
    w.frame({{1, 1}, {2, 1}}, [](size_t i, int) { return Col16Writer::flat(i == 0 ? 4 : 6); });
    const Decoded d = decodeAll(w.finish(), {}, {}, kFull);
    ASSERT_TRUE(d.result.ok) << d.result.error.text();
    ASSERT_EQ(d.result.frames, 3);
    EXPECT_EQ(d.sent, (std::vector<int>{1, 1, 2}));

    auto at = [](const Picture& p, int column) { return colourAt(p, 8 * column + 3, 8 + 3); };
    EXPECT_EQ(at(d.shown[0], 1), 1);
    EXPECT_EQ(at(d.shown[1], 2), 2);
    EXPECT_EQ(at(d.shown[1], 1), 0) << "frame 1 drew the other screen";
    EXPECT_EQ(at(d.next[1], 1), 1);
    EXPECT_EQ(at(d.shown[2], 1), 4);
    EXPECT_EQ(at(d.shown[2], 2), 6);
    EXPECT_EQ(at(d.next[2], 2), 2);
    EXPECT_EQ(at(d.next[2], 1), 0);
}

TEST(Col16Decode, FillerAndSoundBlocksAtEvery16384) {
    // 791 cells make 14 data blocks of 113 halves: sound blocks stand at 0,
    // 16384 and, at the close, 32768. A frame of 768 cells and one of 23.
    const std::vector<std::pair<int, int>> cells = allCells(kFull);
    auto colourOf = [](int column, int row) { return (column + row) % 16 == 8 ? 0 : (column + row) % 16; };
    Col16Writer w;
    w.filler = 0x33;
    w.frame(cells, [&](size_t i, int) { return Col16Writer::flat(colourOf(cells[i].first, cells[i].second)); });
    const std::vector<std::pair<int, int>> few(cells.begin(), cells.begin() + 23);
    w.frame(few, [](size_t, int) { return Col16Writer::flat(15); });
    const std::vector<uint8_t> bytes = w.finish();
    ASSERT_EQ(bytes.size(), 2 * 16384u + 2048 + 1);  // two periods, the closing block, the marker
    ASSERT_EQ(w.sound.size(), 3 * 2048u);
    EXPECT_EQ(bytes[2048 + 2034], 0x33);

    const Decoded d = decodeAll(bytes, {}, {}, kFull);
    ASSERT_TRUE(d.result.ok) << d.result.error.text();
    ASSERT_EQ(d.result.frames, 2);
    EXPECT_EQ(d.sent, (std::vector<int>{768, 23}));
    EXPECT_EQ(d.result.sound, w.sound);
    for (auto [column, row] : cells) EXPECT_EQ(colourAt(d.shown[0], 8 * column + 7, 8 * row + 7), colourOf(column, row));
    EXPECT_EQ(colourAt(d.shown[1], 0, 0), 15);
    EXPECT_EQ(colourAt(d.shown[1], 0, 8 * 23), 0) << "the 24th cell of column 0 was not in frame 1";
}
