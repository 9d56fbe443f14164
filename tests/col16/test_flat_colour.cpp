// Flat-colour cells: the sum test, the scaled error against the threshold,
// the tie between the two blacks, and the repaint with its screen comparison.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "col16/CellKernels16.h"
#include "col16/FlatColour.h"
#include "format/StreamFormat.h"
#include "image/ColourTables.h"
#include "tests/col16/Col16Fixture.h"

namespace zxreel::test {
namespace {

struct Channels {
    uint8_t b[64]{}, g[64]{}, r[64]{};
};

// 64 values that add up to `sum` and differ by at most 1.
void withSum(uint8_t* v, int sum) {
    for (int i = 0; i < 64; ++i) v[i] = static_cast<uint8_t>(sum / 64 + (i < sum % 64 ? 1 : 0));
}

Channels uniform(uint8_t b, uint8_t g, uint8_t r) {
    Channels c;
    std::memset(c.b, b, 64);
    std::memset(c.g, g, 64);
    std::memset(c.r, r, 64);
    return c;
}

TEST(FlatColourChoice, SumTestErrorAndThreshold) {
    constexpr int32_t kAny = 2147483647;  // threshold that lets every error through
    Channels halfBlue = uniform(0, 0, 0);
    for (int i = 32; i < 64; ++i) halfBlue.b[i] = 126;  // sum passes for 1, error 5081
    auto blueSum = [](int sum) { Channels c = uniform(0, 0, 0); withSum(c.b, sum); return c; };
    auto greenSum = [](int sum) { Channels c = uniform(0, 0, 0); withSum(c.g, sum); return c; };
    auto redSum = [](int sum) { Channels c = uniform(0, 0, 0); withSum(c.r, sum); return c; };
    struct Case {
        const char* what;
        Channels cell;
        int32_t level;
        int32_t colour, error;
    };
    const Case cases[] = {
        {"exact blue", uniform(63, 0, 0), 500, 1, 0},
        {"exact white", uniform(252, 252, 252), 500, 15, 0},
        {"black takes 0, not 8", uniform(0, 0, 0), 500, 0, 0},
        {"half blue at default level", halfBlue, 500, -1, kNoFlatError},
        {"half blue at level 5081", halfBlue, 5081, -1, kNoFlatError},
        {"half blue at level 5082", halfBlue, 5082, 1, 5081},
        {"blue sum +999", blueSum(4032 + 999), kAny, 1, 313},
        {"blue sum +1000", blueSum(4032 + 1000), kAny, -1, kNoFlatError},
        {"blue sum -999", blueSum(4032 - 999), kAny, 1, 313},
        {"blue sum -1000", blueSum(4032 - 1000), kAny, -1, kNoFlatError},
        {"green sum -999", greenSum(4032 - 999), kAny, 4, 313},
        {"green sum -1000", greenSum(4032 - 1000), kAny, -1, kNoFlatError},
        {"red sum +999", redSum(4032 + 999), kAny, 2, 313},
        {"red sum +1000", redSum(4032 + 1000), kAny, -1, kNoFlatError},
        {"black sum 999", blueSum(999), kAny, 0, 313},
        {"level 1 takes error 0", uniform(63, 0, 0), 1, 1, 0},
        {"level 0 takes nothing", uniform(63, 0, 0), 0, -1, kNoFlatError},
        {"negative level takes nothing", uniform(0, 0, 0), -7, -1, kNoFlatError},
    };
    for (const Case& c : cases) {
        const FlatChoice got = chooseFlatColour(c.cell.b, c.cell.g, c.cell.r, c.level);
        EXPECT_EQ(got.colour, c.colour) << c.what;
        EXPECT_EQ(got.error, c.error) << c.what;
    }
}

// A cell of the second pass whose adjusted colours are bright cyan (colour
// 13) with one pixel off by 12 in blue: flat, with error (12 * 12 + 49) / 50
// = 3, while its targets quantise to a pattern of other colours.
class FlatCellTest : public Col16Test {
protected:
    static constexpr int cx = 5, cy = 7;
    CellArrays16 a;
    void SetUp() override {
        reset();
        settings.standardizeLevel = 500;
        fillCell(model->result, cx, cy, 252, 252, 0);
        model->result.pixel(cx * 8 + 2, cy * 8 + 1)[0] = 240;
        for (int i = 0; i < 64; ++i) {
            const int c = i % 16;
            setTarget(cx * 8 + i % 8, cy * 8 + i / 8, paletteB[c] + 40, paletteG[c] + 40, paletteR[c] + 40);
        }
        fillCell(model->screen(), cx, cy, 252, 252, 0);
    }
    Col16Cell code() { return codeCol16Cell(cx, cy, *model, settings, 0, a); }
    void expectRepainted(uint8_t colour) {
        for (int i = 0; i < 64; ++i) {
            ASSERT_EQ(a.colours[i], colour) << i;
            const uint8_t* p = model->result.pixel(cx * 8 + i % 8, cy * 8 + i / 8);
            ASSERT_EQ(p[0], paletteB[colour]) << i;
            ASSERT_EQ(p[1], paletteG[colour]) << i;
            ASSERT_EQ(p[2], paletteR[colour]) << i;
        }
    }
};

TEST_F(FlatCellTest, ScreenAlreadyShowingTheColourDoesNotDiffer) {
    const Col16Cell cell = code();
    EXPECT_TRUE(cell.flatChosen);
    EXPECT_EQ(cell.flatColour, 13);
    EXPECT_EQ(cell.flatError, 3);
    EXPECT_FALSE(cell.flatDiffers);
    EXPECT_FALSE(cell.sent);  // levels 0, but no age and no replacement that changes the screen
    expectRepainted(13);
}

TEST_F(FlatCellTest, OneDifferingScreenByteDiffersAndAllPixelsAreStillRepainted) {
    const int pixels[][2] = {{0, 0}, {7, 7}};
    for (const auto& p : pixels)
        for (int byte = 0; byte < 3; ++byte) {
            SCOPED_TRACE(testing::Message() << p[0] << "," << p[1] << " byte " << byte);
            SetUp();
            model->screen().pixel(cx * 8 + p[0], cy * 8 + p[1])[byte] ^= 1;
            const Col16Cell cell = code();
            EXPECT_TRUE(cell.flatDiffers);
            expectRepainted(13);
            // A replacement that changes the screen, at standard level 0: sent
            // in the flat colour.
            ASSERT_TRUE(cell.sent);
            for (int i = 2; i < kRecordBytes; ++i) ASSERT_EQ(cell.record[i], packPixelPair(13, 13)) << i;
            EXPECT_EQ(cell.lastValue, 13);
        }
}

TEST_F(FlatCellTest, NoFlatColourLeavesThePatternAlone) {
    model->result.pixel(cx * 8, cy * 8)[2] = 255;  // one far pixel: error above the threshold
    settings.standardizeLevel = 10;
    fillCell(model->screen(), cx, cy, 9, 9, 9);
    // The quantiser alone, on a copy.
    auto alone = std::make_unique<ScreenModel>(*model);
    CellArrays16 want;
    quantiseCellTo(cx, cy, alone->result, alone->targetB, alone->targetG, alone->targetR, alone->shownB(),
                   alone->shownG(), alone->shownR(), want.B, want.G, want.R, want.colours);
    const Col16Cell cell = code();
    EXPECT_FALSE(cell.flatChosen);
    EXPECT_FALSE(cell.flatDiffers);
    EXPECT_EQ(cell.flatError, kNoFlatError);
    EXPECT_TRUE(std::equal(want.colours, want.colours + 64, a.colours));
    EXPECT_FALSE(std::all_of(a.colours, a.colours + 64, [&](uint8_t c) { return c == a.colours[0]; }));
    EXPECT_TRUE(model->result == alone->result);
}

}  // namespace
}  // namespace zxreel::test
