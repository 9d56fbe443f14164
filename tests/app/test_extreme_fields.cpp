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
    const Edit settings[] = {Edit::edSat1, Edit::edBri1, Edit::edCon1, Edit::edStandartize, Edit::edStErrorLevel,
                             Edit::edBadErrorLevel, Edit::edGoodErrorLevel, Edit::edBadDelay, Edit::edGoodDelay,
                             Edit::edPixelsDelay, Edit::edDith, Edit::EditR, Edit::EditG, Edit::EditB, Edit::edMaxChrs,
                             Edit::edXmin, Edit::edXmax, Edit::edYmin, Edit::edYmax};
    std::vector<std::string> all(std::begin(texts), std::end(texts));
    all.push_back(longText);
    for (bool mode16 : {false, true})
        for (const std::string& t : all) {
            std::vector<std::pair<Edit, std::string>> preset;
            for (Edit e : settings) preset.emplace_back(e, t);
            preset.emplace_back(Edit::edFrme, "2");
            auto form = startForm(dir.path(), film, mode16, preset);
            runToEnd(*form);
            EXPECT_FALSE(form->failed) << t.substr(0, 20);
            EXPECT_LE(0, form->windowLeft);
            EXPECT_LE(form->windowLeft, form->windowRight);
            EXPECT_LE(form->windowRight, 31);
            EXPECT_LE(0, form->windowTop);
            EXPECT_LE(form->windowTop, form->windowBottom);
            EXPECT_LE(form->windowBottom, 23);
            EXPECT_EQ(readFile(dir / "bytes").back(), 255);
        }
}

TEST(ExtremeFields, NegativeWindowBoundsAreRejected) {
    auto form = std::make_unique<MainForm>();
    for (Edit e : {Edit::edXmin, Edit::edXmax, Edit::edYmin, Edit::edYmax}) form->edit(e).text = "-3";
    form->edSat1Change_pp();
    EXPECT_EQ(form->windowLeft, 0);
    EXPECT_EQ(form->windowRight, 31);
    EXPECT_EQ(form->windowTop, 0);
    EXPECT_EQ(form->windowBottom, 23);
    for (Edit e : {Edit::edXmin, Edit::edXmax, Edit::edYmin, Edit::edYmax}) EXPECT_TRUE(form->edit(e).rejected);
}
