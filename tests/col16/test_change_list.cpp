// Change list and frame budget: the budget step and its level changes, the
// caps of a doubled level, and which entries the two passes write in which
// order, with the screen updates of the second pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <functional>
#include <set>

#include "col16/ChangeList.h"
#include "tests/col16/Col16Fixture.h"

namespace zxreel::test {
namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

int skippedNotes(const WindowModel& f) {
    return static_cast<int>(std::count(f.reportPane.lines.begin(), f.reportPane.lines.end(), "SKIPPED!"));
}

class BudgetTest : public Col16Test {
protected:
    // A frame of a run with the default fields ("1000", "5000", "2000").
    void frame(int64_t idealFrames, int64_t charsSent, int32_t changeCount, int32_t maxChrs = 225) {
        form->maxChrs = maxChrs;
        form->converter().counters.idealFrames = idealFrames;
        form->converter().counters.charsSent = charsSent;
        form->changeCount = changeCount;
        form->adaptLevels();
    }
    void levels(int32_t s, int32_t b, int32_t g) {
        form->settings().levels.standard = s;
        form->settings().levels.bad = b;
        form->settings().levels.good = g;
        form->stdErrorLevelField = 1000;
        form->badErrorLevelField = 5000;
        form->goodErrorLevelField = 2000;
    }
};

TEST_F(BudgetTest, RatioAndOfferDecideSkipAndLevels) {
    enum Step { Same, Doubled, Halved };
    struct Case {
        int64_t idealFrames, charsSent;
        int32_t changeCount;
        double ratio;  // NAN: not computed
        bool skipped;
        Step step;
    };
    const Case cases[] = {
        {10, 2700, 300, 2.0, false, Doubled},  // 2.0 is not above 2.0
        {10, 2800, 300, 550.0 / 225, true, Doubled},
        {10, 2800, 225, 550.0 / 225, false, Doubled},
        {10, 2100, 200, -150.0 / 225, false, Halved},
        {10, 2100, 250, -150.0 / 225, false, Doubled},
        {10, 2100, 225, -150.0 / 225, false, Same},
        {10, 2000, 300, -250.0 / 225, false, Halved},
        {10, 2000, 0, -250.0 / 225, false, Halved},
        {10, 2250, 225, 0.0, false, Same},
        {10, 2250, 224, 0.0, false, Halved},
        {2, 100000, 1000, NAN, false, Same},  // the first three frames have no budget step
        {3, 100000, 1000, (100000.0 - 675) / 225, true, Doubled},
    };
    for (const Case& c : cases) {
        form = std::make_unique<WindowModel>();
        form->budgetRatio = 12345;
        levels(100, 200, 300);
        frame(c.idealFrames, c.charsSent, c.changeCount);
        SCOPED_TRACE(testing::Message() << "frames " << c.idealFrames << " sent " << c.charsSent << " offered "
                                        << c.changeCount);
        if (std::isnan(c.ratio)) EXPECT_EQ(form->budgetRatio, 12345);
        else EXPECT_DOUBLE_EQ(form->budgetRatio, c.ratio);
        EXPECT_EQ(form->overBudget, c.skipped);
        EXPECT_EQ(skippedNotes(*form), c.skipped ? 1 : 0);
        const int32_t k = c.step == Doubled ? 2 : 1;
        const int32_t d = c.step == Halved ? 2 : 1;
        EXPECT_EQ(form->settings().levels.standard, 100 * k / d);
        EXPECT_EQ(form->settings().levels.bad, 200 * k / d);
        EXPECT_EQ(form->settings().levels.good, 300 * k / d);
    }
}

TEST(DoubledLevel, CapsAndRange) {
    struct Case {
        int32_t level;
        std::optional<double> field;
        int32_t lastField;
        int32_t expected;
    };
    const Case cases[] = {
        {400, 1000.0, 0, 800},
        {800, 1000.0, 0, 1000},
        {800, 1000.9, 0, 1000},   // the field's number truncated toward zero
        {0, 1000.0, 0, 1},
        {1, 1000.0, 0, 2},
        {500, 1000.0, 7, 1000},   // a number in the field wins over the last parsed value
        {2000000000, 2000000000.0, 0, 2000000000},  // would wrap negative in 32 bits
        {2000000000, 3e9, 0, kMax},
        {2000000000, INFINITY, 0, kMax},
        {600, std::nullopt, 1500, 1200},  // no number in the field: the last value taken from it
        {1000, std::nullopt, 1500, 1500},
        {1500000000, std::nullopt, kMax, kMax},
        {10, -5.0, 0, -5},
        {-2000000000, std::nullopt, -2000000000, kMin},
    };
    for (const Case& c : cases)
        EXPECT_EQ(doubledLevel(c.level, c.field, c.lastField), c.expected)
            << c.level << " field " << (c.field ? std::to_string(*c.field) : "none") << " last " << c.lastField;
}

TEST_F(BudgetTest, DoublingReadsEachFieldNow) {
    levels(800, 2000, 2000000000);
    form->presetText(Field::StandardErrorLevel, "1000");
    form->presetText(Field::BadErrorLevel, "abc");
    form->badErrorLevelField = 3000;
    form->presetText(Field::GoodErrorLevel, "1e400");
    frame(10, 2800, 225);
    EXPECT_EQ(form->settings().levels.standard, 1000);
    EXPECT_EQ(form->settings().levels.bad, 3000);
    EXPECT_EQ(form->settings().levels.good, kMax);

    // Typed since the last parse: the new text caps.
    form->presetText(Field::StandardErrorLevel, "700");
    frame(10, 2800, 225);
    EXPECT_EQ(form->settings().levels.standard, 700);
}

TEST_F(BudgetTest, LevelOneHalvesToZeroAndDoublesBackToOne) {
    levels(1, 1, 3);
    frame(10, 2000, 0);
    EXPECT_EQ(form->settings().levels.standard, 0);
    EXPECT_EQ(form->settings().levels.good, 1);
    frame(10, 2800, 225);
    EXPECT_EQ(form->settings().levels.standard, 1);
    EXPECT_EQ(form->settings().levels.good, 2);
}

// ---- The two passes -------------------------------------------------------

class PassTest : public Col16Test {
protected:
    // Entry i is cell i of the column-major order over the whole grid, with
    // the error errorOf(i); every cell was sent to this screen before (stamp 5)
    // unless neverSent(i).
    template <typename ErrorOf, typename NeverSent>
    void list(int n, ErrorOf errorOf, NeverSent neverSent) {
        form->converter().counters.idealFrames = 2;  // no budget step, so only the error copy is taken
        for (int i = 0; i < n; ++i) {
            const int cx = i / 24, cy = i % 24;
            (*form->lastRefresh)[cy][cx] = neverSent(i) ? -100 : 5;
            append(cx, cy, errorOf(i));
        }
        form->adaptLevels();
        form->converter().streams().streamBytes() = 1;
    }
    std::set<int> written(int n) const {
        std::set<int> s;
        for (int i = 0; i < n; ++i)
            if ((*form->lastRefresh)[i % 24][i / 24] == form->converter().counters.idealFrames) s.insert(i);
        return s;
    }
    static std::set<int> range(int from, int to, std::set<int> plus = {}) {
        for (int i = from; i < to; ++i) plus.insert(i);
        return plus;
    }
};

TEST_F(PassTest, ZeroErrorEntriesTopUpToTwoBudgets) {
    auto none = [](int) { return false; };
    auto zero = [](int) { return 0; };
    struct Case {
        const char* what;
        int n;
        int32_t maxChrs;
        std::function<int32_t(int)> errorOf;
        std::function<bool(int)> neverSent;
        bool overBudget;
        std::set<int> expected;
    };
    const Case cases[] = {
        {"500 zeros: the first 50 selected are passed over", 500, 225, zero, none, false, range(50, 500)},
        {"a never-sent cell among them is written", 500, 225, zero, [](int i) { return i == 7; }, false,
         range(50, 500, {7})},
        {"450 zeros: all written", 450, 225, zero, none, false, range(0, 450)},
        {"non-zero errors always, zeros selected first", 500, 225, [](int i) { return i < 10 ? 3 : 0; }, none,
         false, range(60, 500, range(0, 10))},
        {"over budget: only never-sent cells", 500, 225, [](int i) { return i % 2 ? 9 : 0; },
         [](int i) { return i == 3 || i == 400; }, true, {3, 400}},
        {"no budget (0): every entry", 500, 0, zero, none, false, range(0, 500)},
        {"no budget (negative): every entry", 500, -5, zero, none, false, range(0, 500)},
    };
    for (const Case& c : cases) {
        form = std::make_unique<WindowModel>();
        list(c.n, c.errorOf, c.neverSent);
        form->maxChrs = c.maxChrs;
        form->overBudget = c.overBudget;
        form->converter().counters.charsSent = 1000;
        form->writeChanges();
        SCOPED_TRACE(c.what);
        EXPECT_EQ(written(c.n), c.expected);
        EXPECT_EQ(form->writtenCount, static_cast<int32_t>(c.expected.size()));
        EXPECT_EQ(form->converter().counters.charsSent, 1000 + static_cast<int64_t>(c.expected.size()));
    }
}

TEST_F(BudgetTest, NoBudgetStepWithoutPositiveMaxChrs) {
    for (int32_t maxChrs : {0, -5}) {
        levels(100, 200, 300);
        form->budgetRatio = 7;
        frame(10, 100000, 700, maxChrs);
        EXPECT_FALSE(form->overBudget);
        EXPECT_EQ(skippedNotes(*form), 0);
        EXPECT_EQ(form->settings().levels.standard, 100);
        EXPECT_EQ(form->settings().levels.bad, 200);
        EXPECT_EQ(form->settings().levels.good, 300);
    }
}

// Headers and columns of the record halves in the frame buffer.
std::vector<std::pair<int, int>> halves(const WindowModel& f) {
    std::vector<std::pair<int, int>> out;
    for (int p = 0; p + 18 <= f.frameBufferLen; p += 18) out.emplace_back(f.frameBuffer[p], f.frameBuffer[p + 1]);
    return out;
}

TEST_F(PassTest, BothPassesTakeEntriesByAscendingErrorFirstAppendedFirst) {
    form->converter().counters.idealFrames = 2;
    const int cells[][3] = {{1, 2, 5}, {1, 3, 3}, {2, 0, 5}, {2, 5, 0}, {4, 6, 3}};  // column, row, error
    for (const auto& c : cells) {
        (*form->lastRefresh)[c[1]][c[0]] = c[2] == 0 ? -100 : 1;
        append(c[0], c[1], c[2]);
    }
    form->adaptLevels();
    form->maxChrs = 225;
    form->converter().streams().streamBytes() = 100;  // no sound block or filler falls due
    form->writeChanges();
    const std::vector<std::pair<int, int>> expected = {
        {0x85, 2}, {3, 1}, {6, 4}, {2, 1}, {0, 2},            // pass 0: first-of-pass mark on the first only
        {0xC5, 2}, {0x43, 1}, {0x46, 4}, {0x42, 1}, {0x40, 2},  // pass 1: the same cells in the same order
    };
    EXPECT_EQ(halves(*form), expected);
    EXPECT_EQ(form->frameBufferLen, 180);
    EXPECT_EQ(form->converter().streams().streamBytes(), 280);
    // The selection keys are restored for each pass and used up by it.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(form->recordError[i], 2147483647);
        EXPECT_EQ(form->recordErrorCopy[i], cells[i][2]);
    }
}

TEST_F(PassTest, SecondPassBringsTheScreenModelUpToDate) {
    const int cx = 9, cy = 4;
    for (int i = 0; i < 64; ++i) {  // the cell's adjusted colour
        form->cellB[i] = static_cast<uint8_t>(i);
        form->cellG[i] = static_cast<uint8_t>(2 * i);
        form->cellR[i] = static_cast<uint8_t>(3 * i);
    }
    fillCell(form->resultImage, cx, cy, 11, 22, 33);  // its rendering
    fillCell(form->resultImage, cx, cy + 1, 44, 55, 66);
    (*form->lastRefresh)[cy][cx] = -100;
    (*form->lastRefresh)[cy + 1][cx] = 1;
    append(cx, cy, 40);
    append(cx, cy + 1, 40);
    for (int i = 0; i < 64; ++i) {
        const int x = cx * 8 + i % 8, y = cy * 8 + i / 8;
        ASSERT_EQ(form->targetB.at(x, y), i);
        ASSERT_EQ(form->targetG.at(x, y), 2 * i);
        ASSERT_EQ(form->targetR.at(x, y), 3 * i);
    }
    form->targetG.at(cx * 8 + 7, cy * 8 + 3) += 5;  // diffused in by a later cell column

    form->converter().counters.idealFrames = 2;
    form->adaptLevels();
    form->converter().counters.idealFrames = 6;
    form->overBudget = true;  // only the never-sent upper cell is written
    form->converter().counters.charsSent = 10;
    form->converter().streams().streamBytes() = 1;
    form->writeChanges();

    EXPECT_EQ(form->writtenCount, 1);
    EXPECT_EQ(form->converter().counters.charsSent, 11);
    EXPECT_EQ((*form->lastRefresh)[cy][cx], 6);
    EXPECT_EQ((*form->lastRefresh)[cy + 1][cx], 1);
    for (int i = 0; i < 64; ++i) {
        const int x = cx * 8 + i % 8, y = cy * 8 + i / 8;
        const uint8_t* shown = form->screenImage->pixel(x, y);
        ASSERT_EQ(shown[0], 11);
        ASSERT_EQ(shown[2], 33);
        ASSERT_EQ(form->shownB->at(x, y), i);
        ASSERT_EQ(form->shownG->at(x, y), 2 * i + (x % 8 == 7 && y % 8 == 3 ? 5 : 0));
        ASSERT_EQ(form->shownR->at(x, y), 3 * i);
        ASSERT_EQ(form->otherScreenImage->pixel(x, y)[0], 255);  // the other screen is not touched
        ASSERT_EQ(form->otherShownB->at(x, y), 0);
        // The passed-over cell keeps what the screen showed.
        ASSERT_EQ(form->screenImage->pixel(x, y + 8)[0], 255);
        ASSERT_EQ(form->shownB->at(x, y + 8), 0);
    }
}

// A sound block is put in before a record half when the stream stands at a
// multiple of 16384, and a half that ends at 2034 in its 2048-byte block is
// followed by 14 filler bytes carrying the last cell value.
TEST_F(PassTest, SoundBlockBeforeAndFillerAfterRecordHalves) {
    uint8_t colours[64];
    for (int i = 0; i < 64; ++i) colours[i] = static_cast<uint8_t>(i % 16);
    (*form->lastRefresh)[0][0] = -100;
    (*form->lastRefresh)[1][0] = -100;
    append(0, 0, 1, colours);
    colours[62] = 0x0B;
    append(0, 1, 2, colours);
    EXPECT_EQ(form->lastCellValue, 0x0B);
    form->converter().counters.idealFrames = 2;
    form->adaptLevels();
    form->converter().streams().streamBytes() = 16384 - 18 - 14;
    form->writeChanges();

    const uint8_t* b = form->frameBuffer.data();
    ASSERT_EQ(form->frameBufferLen, 18 + 14 + 2048 + 3 * 18);
    EXPECT_EQ(b[0], 0x80);
    for (int i = 18; i < 32; ++i) EXPECT_EQ(b[i], 0x0B) << i;
    EXPECT_EQ(b[32 + 2048], 1);  // the second cell's pass-0 half, after the sound block
    EXPECT_EQ(b[32 + 2048 + 18], 0xC0);
    EXPECT_EQ(b[32 + 2048 + 36], 0x41);
    EXPECT_EQ(form->converter().streams().streamBytes(), 16384 + 2048 + 54);
}

}  // namespace
}  // namespace zxreel::test
