// Extreme field texts through whole runs: no crash, no undefined behaviour
// (the sanitizer build runs this too), and the window stays inside the grid.
#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

using namespace zxreel;
using namespace zxreel::test;

TEST(ExtremeFields, RunsInBothModesStayDefined) {
    TempDir dir;
    const std::string film = dir.str() + "/f";
    writeFrames(film, {solidImage(256, 192, QColor(10, 200, 90)), solidImage(256, 192, QColor(250, 20, 120)),
                       solidImage(256, 192, QColor(0, 0, 0))});
    const std::string longText(100000, '7');
    const char* texts[] = {"1e308", "-1e308", "1e400", "nan", "-inf", "2147483648", "-2147483649", "1e-400", "-0",
                           "$FFFFFFFF", "0x80000000", "99999999999999999999"};
    const Field settings[] = {Field::Saturation, Field::Brightness, Field::Contrast, Field::StandardLevel, Field::StandardErrorLevel,
                             Field::BadErrorLevel, Field::GoodErrorLevel, Field::BadDelay, Field::GoodDelay,
                             Field::PixelsDelay, Field::Dither, Field::OffsetRed, Field::OffsetGreen, Field::OffsetBlue, Field::CellBudget,
                             Field::WindowLeft, Field::WindowRight, Field::WindowTop, Field::WindowBottom};
    std::vector<std::string> all(std::begin(texts), std::end(texts));
    all.push_back(longText);
    for (bool mode16 : {false, true})
        for (const std::string& t : all) {
            std::vector<std::pair<Field, std::string>> preset;
            for (Field e : settings) preset.emplace_back(e, t);
            preset.emplace_back(Field::LastFrame, "2");
            auto form = startWindowModel(dir.path(), film, mode16, preset);
            runToEnd(*form);
            EXPECT_FALSE(form->failed()) << t.substr(0, 20);
            EXPECT_LE(0, form->settings().window.left);
            EXPECT_LE(form->settings().window.left, form->settings().window.right);
            EXPECT_LE(form->settings().window.right, 31);
            EXPECT_LE(0, form->settings().window.top);
            EXPECT_LE(form->settings().window.top, form->settings().window.bottom);
            EXPECT_LE(form->settings().window.bottom, 23);
            EXPECT_EQ(readFile(dir / "bytes").back(), 255);
        }
}

TEST(ExtremeFields, NegativeWindowBoundsAreRejected) {
    auto form = std::make_unique<WindowModel>();
    for (Field e : {Field::WindowLeft, Field::WindowRight, Field::WindowTop, Field::WindowBottom}) form->field(e).text = "-3";
    form->parseSettingsFields();
    EXPECT_EQ(form->settings().window.left, 0);
    EXPECT_EQ(form->settings().window.right, 31);
    EXPECT_EQ(form->settings().window.top, 0);
    EXPECT_EQ(form->settings().window.bottom, 23);
    for (Field e : {Field::WindowLeft, Field::WindowRight, Field::WindowTop, Field::WindowBottom}) EXPECT_TRUE(form->field(e).rejected);
}
