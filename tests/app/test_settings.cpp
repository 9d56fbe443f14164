// The settings parse as the window applies it: group parsing, rejected
// texts keeping the old value, window bounds tested against each other.
#include <gtest/gtest.h>

#include "app/MainForm.h"

using namespace zxreel;

namespace {
std::unique_ptr<MainForm> parsedForm() {
    auto f = std::make_unique<MainForm>();
    f->edSat1Change_pp();
    f->edFrmStepChange_pp();
    return f;
}
}  // namespace

TEST(Settings, InitialTextsGiveInitialValues) {
    auto f = parsedForm();
    EXPECT_EQ(f->saturation, 1.5);
    EXPECT_EQ(f->brightness, 0.0);
    EXPECT_EQ(f->contrast, 1.5);
    EXPECT_EQ(f->standardizeLevel, 500);
    EXPECT_EQ(f->stdErrorLevel, 1000);
    EXPECT_EQ(f->badErrorLevel, 5000);
    EXPECT_EQ(f->goodErrorLevel, 2000);
    EXPECT_EQ(f->badDelay, 1);
    EXPECT_EQ(f->goodDelay, 3);
    EXPECT_EQ(f->pixelsDelay, 5);
    EXPECT_EQ(f->ditherHigh, 217);
    EXPECT_EQ(f->ditherLow, 38);
    EXPECT_EQ(f->windowLeft, 2);
    EXPECT_EQ(f->windowRight, 29);
    EXPECT_EQ(f->windowTop, 2);
    EXPECT_EQ(f->windowBottom, 21);
    EXPECT_EQ(f->firstFrame, 0);
    EXPECT_EQ(f->lastFrame, 99999);
    EXPECT_EQ(f->frameStep, 1);
}

TEST(Settings, RejectedTextKeepsValueAndIsMarked) {
    struct Case { const char* text; double expected; bool rejected; };
    const Case cases[] = {
        {"", 1.5, true}, {"-", 1.5, true}, {"1e", 1.5, true}, {"1,5", 1.5, true},
        {"1.5 ", 1.5, true}, {" 2.5", 2.5, false}, {".", 0.0, false}, {"1e400", INFINITY, false},
    };
    for (const Case& c : cases) {
        auto f = parsedForm();
        f->edit(Edit::edSat1).text = c.text;
        f->edSat1Change_pp();
        EXPECT_EQ(f->saturation, c.expected) << c.text;
        EXPECT_EQ(f->edit(Edit::edSat1).rejected, c.rejected) << c.text;
    }
}

TEST(Settings, WholeNumbersTruncateAndSaturate) {
    struct Case { const char* text; int32_t expected; };
    const Case cases[] = {{"2.9", 2}, {"-2.9", -2}, {"1e12", INT32_MAX}, {"-1e12", INT32_MIN}, {"1e400", INT32_MAX}};
    for (const Case& c : cases) {
        auto f = parsedForm();
        f->edit(Edit::edStandartize).text = c.text;
        f->edit(Edit::edFrmStep).text = c.text;
        f->edSat1Change_pp();
        f->edFrmStepChange_pp();
        EXPECT_EQ(f->standardizeLevel, c.expected) << c.text;
        EXPECT_EQ(f->frameStep, c.expected) << c.text;
    }
}

TEST(Settings, DitherRule) {
    struct Case { const char* text; int high, low; };
    const Case cases[] = {{"0.7", 217, 38}, {"1", 255, 0}, {"-1", 0, 255}, {"2", 255, 0}, {"0", 128, 127}, {"-1e400", 0, 255}};
    for (const Case& c : cases) {
        auto f = parsedForm();
        f->edit(Edit::edDith).text = c.text;
        f->edSat1Change_pp();
        EXPECT_EQ(f->ditherHigh, c.high) << c.text;
        EXPECT_EQ(f->ditherLow, c.low) << c.text;
    }
}

TEST(Settings, WindowBoundsAreTestedAgainstTheOtherBound) {
    auto f = parsedForm();  // window 2..29 x 2..21
    f->edit(Edit::edXmin).text = "30";
    f->edSat1Change_pp();
    EXPECT_EQ(f->windowLeft, 2);
    EXPECT_TRUE(f->edit(Edit::edXmin).rejected);
    f->edit(Edit::edXmax).text = "31";
    f->edSat1Change_pp();  // xmin is tested first, still against 29
    EXPECT_EQ(f->windowRight, 31);
    EXPECT_EQ(f->windowLeft, 2);
    f->edSat1Change_pp();  // the next parse accepts it
    EXPECT_EQ(f->windowLeft, 30);
    EXPECT_FALSE(f->edit(Edit::edXmin).rejected);

    struct Case { Edit e; const char* text; int32_t MainForm::*var; int32_t expected; };
    const Case cases[] = {
        {Edit::edXmax, "32", &MainForm::windowRight, 29}, {Edit::edXmax, "31.9", &MainForm::windowRight, 31},
        {Edit::edYmax, "24", &MainForm::windowBottom, 21}, {Edit::edYmax, "23", &MainForm::windowBottom, 23},
        {Edit::edXmin, "-0.5", &MainForm::windowLeft, 2},  {Edit::edYmin, "-1", &MainForm::windowTop, 2},
        {Edit::edXmin, "0", &MainForm::windowLeft, 0},     {Edit::edXmax, "1", &MainForm::windowRight, 1},
    };
    for (const Case& c : cases) {
        auto g = parsedForm();
        if (c.e == Edit::edXmax && std::string(c.text) == "1") {
            g->edit(Edit::edXmin).text = "0";
        }
        g->edit(c.e).text = c.text;
        g->edSat1Change_pp();
        EXPECT_EQ(g.get()->*c.var, c.expected) << editInfo(c.e).name << "=" << c.text;
    }
}

TEST(Settings, FrameSettingsAreReadEveryFrame) {
    auto f = parsedForm();
    f->edit(Edit::EditR).text = "abc";
    f->edit(Edit::EditG).text = "$FFFFFFFF";
    f->edit(Edit::EditB).text = " 256";
    f->edit(Edit::edMaxChrs).text = "";
    struct Case { int item; uint8_t from, to, limit; };
    const Case cases[] = {{0, 0, 0, 36}, {1, 1, 1, 36}, {2, 0, 1, 36}, {3, 1, 0, 84}, {-1, 0, 1, 36}};
    for (const Case& c : cases) {
        f->rgBright.itemIndex = c.item;
        f->readFrameSettings();
        EXPECT_EQ(f->brightFrom, c.from);
        EXPECT_EQ(f->brightTo, c.to);
        EXPECT_EQ(f->skipLimit, c.limit);
        EXPECT_EQ(f->blackAndWhite(), c.item == 3);
    }
    EXPECT_EQ(f->offsetR, 0);
    EXPECT_EQ(f->offsetG, -1);
    EXPECT_EQ(f->offsetB, 256);
    EXPECT_EQ(f->maxChrs, 0);
}
