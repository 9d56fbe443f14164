// The tables of the decoder: what a pattern code draws, the standard
// characters from "bits" or the picture, and where a folder's tables come from.
#include <gtest/gtest.h>

#include <fstream>

#include "attrmode/DefaultTables.h"
#include "decoder/DecodeTables.h"
#include "tests/support/TestSupport.h"

using namespace zxreel;
using namespace zxreel::test;

namespace {
BlockCounts tupleOf(int n) {
    return {static_cast<uint8_t>(n / 125), static_cast<uint8_t>(n / 25 % 5), static_cast<uint8_t>(n / 5 % 5),
            static_cast<uint8_t>(n % 5)};
}
}  // namespace

TEST(DensityRows, FillOrderAndRoundTrip) {
    // One block filled step by step: top right, bottom left, bottom right, top left.
    const std::array<std::array<uint8_t, 2>, 5> block0 = {{{0x00, 0x00}, {0x40, 0x00}, {0x40, 0x80}, {0x40, 0xC0},
                                                           {0xC0, 0xC0}}};
    for (uint8_t q = 0; q <= 4; ++q) EXPECT_EQ(densityRows({q, 0, 0, 0}), block0[q]) << int(q);
    for (int n = 0; n < 625; ++n) {
        const auto rows = densityRows(tupleOf(n));
        EXPECT_EQ(blockInkCounts(rows[0], rows[1]), tupleOf(n)) << n;
    }
    // Counting ignores the arrangement inside a block.
    EXPECT_EQ(blockInkCounts(0x80, 0x01), (BlockCounts{1, 0, 0, 1}));
    EXPECT_EQ(blockInkCounts(0xFF, 0x00), (BlockCounts{2, 2, 2, 2}));
}

TEST(DecodeTablesTest, InvertsTheCodeTable) {
    // Code 5 is shared by (0,0,0,0), (0,0,0,1), (0,0,0,2): their mean is
    // (0,0,0,1). Code 9 by (0,0,0,3) and (0,0,0,4): equally near, the first
    // wins. Code 200 has the single tuple 624. Every other tuple has code 7.
    std::array<uint8_t, 625> table;
    table.fill(7);
    table[0] = table[1] = table[2] = 5;
    table[3] = table[4] = 9;
    table[624] = 200;
    const DecodeTables t = makeDecodeTables(table, {});
    EXPECT_EQ(t.codeTuple[5], (BlockCounts{0, 0, 0, 1}));
    EXPECT_EQ(t.codeTuple[9], (BlockCounts{0, 0, 0, 3}));
    EXPECT_EQ(t.codeTuple[200], (BlockCounts{4, 4, 4, 4}));
    EXPECT_EQ(t.codeRows[200], (std::array<uint8_t, 2>{0xFF, 0xFF}));
    int known = 0;
    for (bool k : t.codeKnown) known += k;
    EXPECT_EQ(known, 4);
    EXPECT_FALSE(t.codeKnown[0]);
}

TEST(DecodeTablesTest, ShippedTableDrawsTheTuplesItKeeps) {
    const CodeDesign design = makeDefaultCodeDesign();
    const DecodeTables t = makeDecodeTables(design.table, {});
    for (int code = 0; code < 256; ++code) {
        ASSERT_TRUE(t.codeKnown[code]) << code;
        const BlockCounts kept = {design.representative[code][0], design.representative[code][1],
                                  design.representative[code][2], design.representative[code][3]};
        EXPECT_EQ(t.codeTuple[code], kept) << code;
        EXPECT_EQ(design.table[blockCountsOf(design.representative[code])], code) << "a kept tuple has its own code";
    }
}

TEST(Standards, FromPictureAndBits) {
    QImage picture(80, 80, QImage::Format_RGB888);
    picture.fill(Qt::black);
    // Character 16 (grid column 1, row 0): data pixels of grey 62, 63, 200, 252 in its first row.
    const int greys[4] = {62, 63, 200, 252};
    for (int l = 0; l < 4; ++l) picture.setPixelColor(5 + l, 0, QColor(greys[l], greys[l], greys[l]));
    // Character 1 (grid column 0, row 1): full block at the bottom right.
    picture.setPixelColor(3, 5 + 3, QColor(255, 0, 0));
    const auto s = standardsFromPicture(picture);
    EXPECT_EQ(s[16][0], 0b00010111);  // blocks of 0, 1, 3, 4 ink pixels
    EXPECT_EQ(s[16][1], 0b00001111);
    EXPECT_EQ(s[1][6], 0x03);
    EXPECT_EQ(s[1][7], 0x03);
    EXPECT_EQ(s[0], CellRows{});
    // A smaller picture: what it does not cover is empty.
    EXPECT_EQ(standardsFromPicture(picture.copy(0, 0, 6, 6))[16][0], 0b00000000);

    std::vector<uint8_t> bits(2048);
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<uint8_t>(i / 8 + i % 8);
    const auto b = standardsFromBits(bits);
    EXPECT_EQ(b[255][7], static_cast<uint8_t>(255 + 7));
    EXPECT_EQ(b[3][0], 3);
}

TEST(Standards, FolderTablesAsTheConverterFindsThem) {
    TempDir dir;
    FolderTables t;
    std::string err;
    ASSERT_TRUE(loadFolderTables(dir.path(), t, err)) << err;
    EXPECT_EQ(t.codeTable, makeDefaultCodeTable());
    EXPECT_EQ(t.standards, standardsFromPicture(makeDefaultStandardsPicture()));
    EXPECT_EQ(t.notes.size(), 2u);

    {
        std::ofstream code(dir / "code256.dat", std::ios::binary);
        code << "\x05\x06\x07";
        std::ofstream bits(dir / "bits", std::ios::binary);
        for (int i = 0; i < 2048; ++i) bits.put(static_cast<char>(i % 251));
    }
    ASSERT_TRUE(loadFolderTables(dir.path(), t, err)) << err;
    EXPECT_EQ(t.codeTable[2], 7);
    EXPECT_EQ(t.codeTable[3], 0);
    EXPECT_EQ(t.codeTable[624], 0);
    EXPECT_EQ(t.standards[255][7], 2047 % 251);
    ASSERT_EQ(t.notes.size(), 1u);
    EXPECT_NE(t.notes[0].find("only 3 of 625"), std::string::npos) << t.notes[0];

    std::ofstream(dir / "bits", std::ios::binary | std::ios::app) << "x";
    EXPECT_FALSE(loadFolderTables(dir.path(), t, err));
    EXPECT_NE(err.find("holds 2049 bytes"), std::string::npos) << err;
}
