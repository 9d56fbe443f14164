// Pixel decision: the paper share, the clamped dither threshold, and one
// cell's pattern, rendering and change error (ditherCell).
#include <gtest/gtest.h>

#include "attrmode/CellKernels.h"
#include "attrmode/PixelDecision.h"
#include "tests/attrmode/AttrTestUtil.h"

using namespace zxreel;
using test::cellIs;
using test::fillCell;

namespace {
int32_t dist(int32_t b1, int32_t g1, int32_t r1, int32_t b2, int32_t g2, int32_t r2) {
    return (b1 - b2) * (b1 - b2) + (g1 - g2) * (g1 - g2) + (r1 - r2) * (r1 - r2);
}

// Paper share of a grey-or-colour pixel between two palette colours.
double share(int paper, int ink, int32_t B, int32_t G, int32_t R) {
    const int32_t dP = dist(paletteB[paper], paletteG[paper], paletteR[paper], B, G, R);
    const int32_t dI = dist(paletteB[ink], paletteG[ink], paletteR[ink], B, G, R);
    const int32_t dPI = dist(paletteB[paper], paletteG[paper], paletteR[paper], paletteB[ink], paletteG[ink],
                             paletteR[ink]);
    return paperShare(dP, dI, dPI);
}
}  // namespace

TEST(PixelDecision, PaperAndInkOfAttribute) {
    EXPECT_EQ(paperOf(7), 0);
    EXPECT_EQ(inkOf(7), 7);
    EXPECT_EQ(paperOf(74), 9);  // bright blue paper, bright red ink
    EXPECT_EQ(inkOf(74), 10);
    EXPECT_EQ(paperOf(0x66 & 0x7F), 12);
}

TEST(PixelDecision, PaperShare) {
    struct Case { int paper, ink; int32_t B, G, R; double v; double tolerance; };
    const Case cases[] = {
        {0, 7, 0, 0, 0, 255, 0},              // at the paper colour
        {0, 7, 63, 63, 63, 0, 0},             // at the ink colour
        {0, 7, 31, 31, 31, 129.52, 0.01},
        {0, 7, 32, 32, 32, 125.48, 0.01},
        {0, 7, 255, 0, 0, 0, 0},              // beyond the ink end
        {8, 15, 126, 126, 126, 127.5, 0},     // exactly half way
        {8, 15, 255, 255, 255, 0, 0},
        {9, 10, 0, 0, 0, 127.5, 1e-9},        // off the line, same distance to both
    };
    for (const Case& c : cases)
        EXPECT_NEAR(share(c.paper, c.ink, c.B, c.G, c.R), c.v, c.tolerance)
            << c.paper << "/" << c.ink << " " << c.B << "," << c.G << "," << c.R;
    // Beyond the paper end the nearer end wins as well.
    EXPECT_EQ(paperShare(1, 400, 100), 255.0);
    EXPECT_EQ(paperShare(400, 1, 100), 0.0);
}

TEST(PixelDecision, DitherThreshold) {
    // Columns pick the table row, rows the entry; positions repeat every 4.
    EXPECT_EQ(ditherThreshold(1, 2, 0, 255), 198);
    EXPECT_EQ(ditherThreshold(5, 6, 0, 255), 198);
    EXPECT_EQ(ditherThreshold(3, 0, 0, 255), 214);
    EXPECT_EQ(ditherThreshold(0, 3, 0, 255), 134);
    // Setting 0 cuts in the middle: 127 where the matrix is 118 or less.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            const uint8_t m = ditherMatrix[c * 8 + r];
            EXPECT_EQ(ditherThreshold(c, r, 127, 128), m <= 118 ? 127 : 128);
            // High below low: high everywhere.
            EXPECT_EQ(ditherThreshold(c, r, 200, 60), 60);
        }
    // Default setting 0.7.
    EXPECT_EQ(ditherThreshold(2, 1, 38, 217), 150);
    EXPECT_EQ(ditherThreshold(2, 0, 38, 217), 38);   // 22 raised
    EXPECT_EQ(ditherThreshold(1, 0, 38, 217), 217);  // 230 lowered
}

TEST(PixelDecision, CellPatterns) {
    struct Case {
        uint8_t attr;
        uint8_t grey;
        uint8_t low, high;
        uint8_t rows[4];  // rows 0..3, repeated in 4..7
    };
    const Case cases[] = {
        // A plain cut at 127/128 puts both greys on one side entirely.
        {7, 31, 127, 128, {0x00, 0x00, 0x00, 0x00}},
        {7, 32, 127, 128, {0xFF, 0xFF, 0xFF, 0xFF}},
        // Default dither: the ordered pattern.
        {7, 31, 38, 217, {0x55, 0xAA, 0x55, 0xAA}},
        {71, 126, 38, 217, {0x55, 0xAA, 0x55, 0xAA}},
        // The clamp alone decides when it leaves no threshold on the far side.
        {7, 31, 200, 255, {0xFF, 0xFF, 0xFF, 0xFF}},
        {7, 31, 0, 100, {0x00, 0x00, 0x00, 0x00}},
        // Matrix unchanged, half way: ink where the threshold is 128 or more.
        {71, 126, 0, 255, {0x55, 0xAA, 0x55, 0xAA}},
        // Exactly on the ink colour: ink wherever the threshold is above 0.
        {7, 63, 0, 255, {0xFF, 0xFF, 0xFF, 0xFF}},
        {7, 63, 0, 0, {0x00, 0x00, 0x00, 0x00}},
        // Paper colour: never ink.
        {7, 0, 255, 255, {0x00, 0x00, 0x00, 0x00}},
    };
    auto result = std::make_unique<Picture>(), screen = std::make_unique<Picture>();
    for (const Case& c : cases) {
        result->fill(255, 255, 255);
        screen->fill(255, 255, 255);
        fillCell(*result, 4, 3, c.grey, c.grey, c.grey);
        uint8_t pattern[8];
        for (uint8_t& p : pattern) p = 0xA7;  // leftovers of an earlier cell
        ditherCell(c.attr, result->pixel(32, 24), screen->pixel(32, 24), c.low, c.high, pattern);
        for (int r = 0; r < 8; ++r)
            EXPECT_EQ(pattern[r], c.rows[r & 3]) << "attr " << int(c.attr) << " grey " << int(c.grey) << " row " << r;
        // The rendering follows the pattern in the cell's palette colours.
        const int paper = paperOf(c.attr), ink = inkOf(c.attr);
        for (int r = 0; r < 8; ++r)
            for (int col = 0; col < 8; ++col) {
                const int colour = (pattern[r] >> (7 - col)) & 1 ? ink : paper;
                const uint8_t* px = result->pixel(32 + col, 24 + r);
                ASSERT_EQ(px[0], paletteB[colour]);
                ASSERT_EQ(px[1], paletteG[colour]);
                ASSERT_EQ(px[2], paletteR[colour]);
            }
    }
}

TEST(PixelDecision, ChangeErrorAgainstScreen) {
    struct Case { uint8_t b, g, r; int32_t error; };
    // The cell renders as plain black paper all over.
    const Case cases[] = {
        {0, 0, 0, 0}, {255, 255, 255, 256}, {0, 255, 0, 128}, {1, 0, 0, 64}, {0, 0, 9, 64}, {5, 0, 9, 128},
    };
    auto result = std::make_unique<Picture>(), screen = std::make_unique<Picture>();
    uint8_t pattern[8];
    for (const Case& c : cases) {
        fillCell(*result, 31, 0, 0, 0, 0);
        fillCell(*screen, 31, 0, c.b, c.g, c.r);
        const int32_t error = ditherCell(7, result->pixel(248, 0), screen->pixel(248, 0), 38, 217, pattern);
        EXPECT_EQ(error, c.error) << int(c.b) << "," << int(c.g) << "," << int(c.r);
        EXPECT_TRUE(cellIs(*result, 31, 0, 0, 0, 0));
        EXPECT_TRUE(cellIs(*screen, 31, 0, c.b, c.g, c.r));  // the screen is only read
    }
    // One pixel of a different screen colour adds its own weight only.
    result->fill(255, 255, 255);
    fillCell(*result, 1, 1, 0, 0, 0);
    fillCell(*screen, 1, 1, 0, 0, 0);
    screen->pixel(13, 15)[1] = 63;
    EXPECT_EQ(ditherCell(7, result->pixel(8, 8), screen->pixel(8, 8), 0, 0, pattern), 2);
    // Neighbouring cells are left alone.
    EXPECT_TRUE(cellIs(*result, 0, 1, 255, 255, 255));
    EXPECT_TRUE(cellIs(*result, 1, 2, 255, 255, 255));
}
