// Attribute-mode streams written by hand: every kind of code in the colour
// and the black-and-white settings, the cell model, the picture, and the
// sound block that may close "bytes".
#include <gtest/gtest.h>

#include "tests/decoder/DecoderTestUtil.h"

using namespace zxreel;
using namespace zxreel::test;

namespace {

// The window of these tests: columns 2..3, rows 4..5, visited (2,4), (2,5),
// (3,4), (3,5).
const StreamSettings kSmall = settingsFor(false, 2, 3, 4, 5);

CellRows rowsOf(std::initializer_list<int> r) {
    CellRows rows{};
    int i = 0;
    for (int v : r) rows[i++] = static_cast<uint8_t>(v);
    return rows;
}

}  // namespace

TEST(AttrCodes, InverseOfTheAttributeCodeAndTheChosenPairs) {
    // A - 1 for attributes up to 56, A - 10 above; the pairs of the attribute choice.
    const std::pair<int, int> codes[] = {{1, 2}, {6, 7}, {9, 10}, {21, 22}, {37, 38}, {54, 55},
                                         {55, 65}, {56, 66}, {61, 71}, {92, 102}, {109, 119}};
    for (auto [code, attr] : codes) EXPECT_EQ(attributeOfCode(code), attr) << code;

    int chosen = 0;
    for (int a = 0; a < 256; ++a) chosen += attributeChosen(static_cast<uint8_t>(a));
    EXPECT_EQ(chosen, 24);
    for (int a : {2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 22, 38}) {
        EXPECT_TRUE(attributeChosen(static_cast<uint8_t>(a))) << a;
        EXPECT_TRUE(attributeChosen(static_cast<uint8_t>(a + 64))) << a + 64;
    }
    for (int a : {0, 1, 8, 14, 15, 20, 23, 56, 65, 128 + 2}) EXPECT_FALSE(attributeChosen(static_cast<uint8_t>(a))) << a;
}

TEST(AttrDecode, ColourSettingEveryCodeKind) {
    // Frame 0 sends all four cells: pixel data with attribute 2, standard 9
    // with attribute 6, standard 0 (code 116, attribute 7), pixel data with
    // bright attribute 66. Frame 1 skips two cells, sends (3,4) as pixel data
    // with attribute 13 and ends with a skip of one.
    const std::vector<uint8_t> attrs = {1, 115, 116, 56, 221, 12, 220};
    const std::vector<uint8_t> stands = {9, 0};
    const std::vector<uint8_t> bytes = {0, 1, 7, 124, 124, 124, 124, 124, 2, 2, 2, 2, 255};
    const Decoded d = decodeAll(bytes, attrs, stands, kSmall);
    ASSERT_TRUE(d.result.ok) << d.result.error.text();
    ASSERT_EQ(d.result.frames, 2);
    EXPECT_TRUE(d.result.sound.empty());
    EXPECT_EQ(d.sent, (std::vector<int>{4, 1}));

    const AttrScreen& f0 = d.cells[0];
    EXPECT_EQ(f0.attr[4][2], 2);
    EXPECT_EQ(f0.attr[5][2], 6);
    EXPECT_EQ(f0.attr[4][3], 7);
    EXPECT_EQ(f0.attr[5][3], 66);
    // Pattern codes 0, 1, 7 and 124 are the density tuples (0,0,0,0),
    // (0,0,0,1), (0,0,1,2), (0,4,4,4); a block fills top right, bottom left,
    // bottom right, top left.
    EXPECT_EQ(f0.rows[4][2], rowsOf({0x00, 0x00, 0x01, 0x00, 0x05, 0x02, 0x3F, 0x3F}));
    EXPECT_EQ(f0.rows[5][2], testStandards()[9]);
    EXPECT_EQ(f0.rows[4][3], testStandards()[0]);
    EXPECT_EQ(f0.rows[5][3], rowsOf({0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F}));
    EXPECT_EQ(f0.lastSend[4][2], CellSend::Pixels);
    EXPECT_EQ(f0.lastSend[5][2], CellSend::Standard);
    EXPECT_EQ(f0.standard[5][2], 9);
    EXPECT_EQ(f0.lastSend[0][0], CellSend::Never);

    // The picture: ink and paper of each attribute, bright where it is set.
    const Picture& p0 = d.shown[0];
    EXPECT_EQ(colourAt(p0, 16 + 7, 32 + 2), 2);   // (2,4) row 2, bit 0: plain red ink
    EXPECT_EQ(colourAt(p0, 16 + 6, 32 + 2), 0);   // paper black
    EXPECT_EQ(colourAt(p0, 24 + 2, 40 + 0), 10);  // (3,5): bright red ink
    EXPECT_EQ(colourAt(p0, 24 + 0, 40 + 7), 0);   // bright black paper shows black
    EXPECT_EQ(colourAt(p0, 16 + 4, 40 + 0), 6);   // (2,5) standard 9, row 0 = 0b00001001: yellow ink
    EXPECT_EQ(colourAt(p0, 16 + 5, 40 + 0), 0);
    EXPECT_EQ(colourAt(p0, 16 + 6, 40 + 1), 6);   // row 1 = 0b00001010
    EXPECT_EQ(colourAt(p0, 16 + 7, 40 + 1), 0);
    EXPECT_EQ(colourAt(p0, 0, 0), 0);             // outside the window: black

    // Frame 1: only (3,4) changed.
    const AttrScreen& f1 = d.cells[1];
    EXPECT_TRUE(f1.sentThisFrame[4][3]);
    EXPECT_FALSE(f1.sentThisFrame[4][2]);
    EXPECT_FALSE(f1.sentThisFrame[5][3]);
    EXPECT_EQ(f1.attr[4][3], 13);
    EXPECT_EQ(f1.rows[4][3], rowsOf({0x01, 0x02, 0x01, 0x02, 0x01, 0x02, 0x01, 0x02}));  // tuple (0,0,0,2)
    EXPECT_EQ(f1.attr[5][3], 66);
    EXPECT_EQ(f1.rows[5][2], f0.rows[5][2]);
    EXPECT_EQ(colourAt(d.shown[1], 24 + 6, 32 + 1), 5);  // ink cyan, paper blue
    EXPECT_EQ(colourAt(d.shown[1], 24 + 7, 32 + 1), 1);
}

TEST(AttrDecode, BlackAndWhiteCombinedCodes) {
    // One column of three cells. Frame 0: pixel data, standard 7, standard 0.
    // Frame 1: skip 1 then standard 0, then 255 for the last cell. Frame 2:
    // 255 alone. Frame 3: skip 1 then standard 3, then pixel data.
    const StreamSettings bw = settingsFor(false, 0, 0, 0, 2, BrightSetting::BlackWhite);
    const std::vector<uint8_t> attrs = {0, 85, 170, 171, 255, 255, 86, 0};
    const std::vector<uint8_t> stands = {7, 3};
    const std::vector<uint8_t> bytes = {124, 124, 124, 124, 0, 0, 0, 1, 255};
    const Decoded d = decodeAll(bytes, attrs, stands, bw);
    ASSERT_TRUE(d.result.ok) << d.result.error.text();
    ASSERT_EQ(d.result.frames, 4);
    EXPECT_EQ(d.sent, (std::vector<int>{3, 1, 0, 2}));

    EXPECT_EQ(d.cells[0].rows[0][0], rowsOf({0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F}));
    EXPECT_EQ(d.cells[0].rows[1][0], testStandards()[7]);
    EXPECT_EQ(d.cells[0].rows[2][0], testStandards()[0]);
    EXPECT_TRUE(d.cells[1].sentThisFrame[1][0]);
    EXPECT_FALSE(d.cells[1].sentThisFrame[2][0]);
    EXPECT_EQ(d.cells[1].rows[1][0], testStandards()[0]);
    EXPECT_EQ(d.cells[3].rows[1][0], testStandards()[3]);
    EXPECT_EQ(d.cells[3].rows[2][0], rowsOf({0, 0, 0, 0, 0, 0, 0x01, 0}));
    for (const AttrScreen& c : d.cells)
        for (int row = 0; row < 3; ++row) EXPECT_EQ(c.attr[row][0], 7);
    EXPECT_EQ(colourAt(d.shown[0], 2, 0), 7);  // plain white ink
    EXPECT_EQ(colourAt(d.shown[0], 0, 0), 0);
}

TEST(AttrDecode, SoundBlockClosesBytesExactlyWhenTheStreamsFillMultiplesOf16384) {
    // A one-cell window and frames of one standard cell: two bytes a frame.
    struct Case { int frames; bool block; };
    for (const Case c : {Case{0, true}, Case{8191, false}, Case{8192, true}, Case{8193, false}}) {
        std::vector<uint8_t> attrs(c.frames, 111), stands(c.frames, 5), bytes;
        std::vector<uint8_t> block(2048);
        for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 3);
        if (c.block) bytes = block;
        bytes.push_back(255);
        const StreamSettings corner = settingsFor(false, 31, 31, 23, 23);
        const DecodeResult r = decodeStreams(StreamBuffers{bytes, attrs, stands}, corner, testTables());
        ASSERT_TRUE(r.ok) << c.frames << ": " << r.error.text();
        EXPECT_EQ(r.frames, c.frames);
        EXPECT_EQ(r.sound, c.block ? block : std::vector<uint8_t>{}) << c.frames;

        // The other way round is a fault.
        std::vector<uint8_t> wrong = c.block ? std::vector<uint8_t>{255} : block;
        if (!c.block) wrong.push_back(255);
        const DecodeResult bad = decodeStreams(StreamBuffers{wrong, attrs, stands}, corner, testTables());
        EXPECT_FALSE(bad.ok) << c.frames;
        EXPECT_EQ(bad.error.file, "bytes");
    }
}

TEST(AttrDecode, SinkCanStopAndFrameCountIsChecked) {
    const std::vector<uint8_t> attrs = {1, 115, 116, 56, 221, 12, 220};
    const std::vector<uint8_t> stands = {9, 0};
    const std::vector<uint8_t> bytes = {0, 1, 7, 124, 124, 124, 124, 124, 2, 2, 2, 2, 255};
    int calls = 0;
    const DecodeResult stopped = decodeStreams(StreamBuffers{bytes, attrs, stands}, kSmall, testTables(),
                                               [&](const DecodedFrame&) { return ++calls < 1; });
    EXPECT_TRUE(stopped.ok);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(stopped.frames, 1);

    StreamSettings counted = kSmall;
    counted.frames = 2;
    EXPECT_TRUE(decodeAll(bytes, attrs, stands, counted).result.ok);
    counted.frames = 3;
    const DecodeResult r = decodeAll(bytes, attrs, stands, counted).result;
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.text(),
              "zxreel-stream.txt: the streams hold 2 frames, but the settings say frames=3 (were the streams cut "
              "short or replaced?)");
}
