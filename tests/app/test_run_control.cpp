// Start-up, previews, Start, the timer ticks and Stop, as the window drives them.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/TestSupport.h"

using namespace zxreel;
using namespace zxreel::test;

namespace {
std::vector<QImage> grey(int n) {
    std::vector<QImage> v;
    for (int i = 0; i < n; ++i) v.push_back(solidImage(256, 192, QColor(20 * i, 100, 200 - 20 * i)));
    return v;
}
}  // namespace

TEST(RunControl, StartUpMakesOnePreviewAndFillsTheSoundField) {
    TempDir dir;
    const std::string film = dir.str() + "/f";
    writeFrames(film, grey(3));
    auto form = startForm(dir.path(), film, false);
    EXPECT_EQ(form->image2Version, 1u);  // exactly one frame converted
    EXPECT_EQ(form->text(Edit::edWAV), film + ".wav");
    EXPECT_FALSE(form->btApplyPath.enabled);
    EXPECT_TRUE(form->btStart.enabled);
    EXPECT_FALSE(form->btStop.enabled);
    EXPECT_FALSE(form->Timer1.enabled);
    EXPECT_FALSE(form->busy);
    EXPECT_EQ(form->lbFrame.caption, "frames=1(frame #0)");
}

TEST(RunControl, FieldChangesPreviewOnlyWhileIdle) {
    TempDir dir;
    const std::string film = dir.str() + "/f";
    writeFrames(film, grey(3));
    auto form = startForm(dir.path(), film, false);
    form->setText(Edit::edSat1, "1.4");
    EXPECT_EQ(form->image2Version, 2u);
    form->setText(Edit::edFrmb, "1");
    EXPECT_EQ(form->image2Version, 3u);
    form->setText(Edit::edMaxChrs, "100");  // read at the next frame, no event
    form->cbVIsualClick(true);
    EXPECT_EQ(form->image2Version, 3u);
    form->rgBrightClick(0);
    form->cb16Click(true);
    EXPECT_EQ(form->image2Version, 5u);

    form->btStartClick();
    EXPECT_TRUE(form->running());
    EXPECT_EQ(form->image2Version, 5u);  // Start converts nothing by itself
    form->setText(Edit::edSat1, "1.2");
    form->setText(Edit::edPath, film);
    form->keyDown(Edit::edPath, 13);  // Apply during a run: no preview
    EXPECT_EQ(form->image2Version, 5u);
    EXPECT_EQ(form->saturation, 1.2);
    form->Timer1Timer();
    EXPECT_EQ(form->image2Version, 6u);
    form->btStartClick();
    EXPECT_FALSE(form->running());
}

TEST(RunControl, PathFieldsEnableApplyAndEnterApplies) {
    TempDir dir;
    auto form = startForm(dir.path(), dir.str() + "/none", false);
    form->setText(Edit::edWAV, "/tmp/other.wav");
    EXPECT_TRUE(form->btApplyPath.enabled);
    form->keyDown(Edit::edWAV, 65);
    EXPECT_TRUE(form->btApplyPath.enabled);
    form->keyDown(Edit::edWAV, 13);  // Apply puts the film's own sound name back
    EXPECT_FALSE(form->btApplyPath.enabled);
    EXPECT_EQ(form->text(Edit::edWAV), dir.str() + "/none.wav");
}

TEST(RunControl, RunsStopAtTheRangeEndOrAMissingFrame) {
    TempDir dir;
    const std::string film = dir.str() + "/f";
    writeFrames(film, grey(5));
    struct Case { const char* first; const char* last; const char* step; int ticks; int64_t frames; int32_t endFrame; };
    const Case cases[] = {
        {"0", "99999", "1", 6, 5, 5},  // frame 5 is missing
        {"0", "2", "1", 3, 3, 3},      // stops past the last frame
        {"1", "99999", "2", 3, 2, 5},  // 1, 3, then 5 is missing
        {"3", "99999", "-1", 5, 4, -1},  // 3, 2, 1, 0, then "000-1" does not exist
        {"4", "1", "1", 1, 1, 5},      // first above last: one frame
        {"9", "99999", "1", 1, 0, 9},  // missing first frame
    };
    for (const Case& c : cases) {
        auto form = startForm(dir.path(), film, false,
                              {{Edit::edFrmb, c.first}, {Edit::edFrme, c.last}, {Edit::edFrmStep, c.step}});
        const int ticks = runToEnd(*form);
        EXPECT_EQ(ticks, c.ticks) << c.first << ".." << c.last << " step " << c.step;
        EXPECT_EQ(form->outputFrames, c.frames) << c.first << ".." << c.last << " step " << c.step;
        EXPECT_EQ(form->currentFrame, c.endFrame) << c.first << ".." << c.last << " step " << c.step;
        EXPECT_FALSE(form->running());
        EXPECT_FALSE(form->busy);
    }
}

TEST(RunControl, FrameStepZeroRepeatsUntilStop) {
    TempDir dir;
    const std::string film = dir.str() + "/f";
    writeFrames(film, grey(2));
    auto form = startForm(dir.path(), film, false, {{Edit::edFrmStep, "0"}});
    form->btStartClick();
    for (int i = 0; i < 20; ++i) form->Timer1Timer();
    EXPECT_TRUE(form->running());
    EXPECT_EQ(form->currentFrame, 0);
    EXPECT_EQ(form->outputFrames, 20);
    form->btStartClick();
    EXPECT_FALSE(form->running());
}

TEST(RunControl, FrameNumbersNearTheTopOfTheRangeDoNotOverflow) {
    TempDir dir;
    const std::string film = dir.str() + "/f";
    for (const char* n : {"2147483646", "2147483647"}) solidImage(8, 8, Qt::red).save(QString::fromStdString(film + n + ".bmp"), "BMP");
    auto form = startForm(dir.path(), film, false, {{Edit::edFrmb, "2147483646"}, {Edit::edFrme, "2147483647"}});
    EXPECT_EQ(runToEnd(*form), 2);
    EXPECT_EQ(form->outputFrames, 2);
}

TEST(RunControl, BusyTickReturnsAtOnce) {
    TempDir dir;
    const std::string film = dir.str() + "/f";
    writeFrames(film, grey(2));
    auto form = startForm(dir.path(), film, false);
    form->btStartClick();
    form->busy = true;
    form->Timer1Timer();
    EXPECT_EQ(form->outputFrames, 0);
    form->busy = false;
    form->Timer1Timer();
    EXPECT_EQ(form->outputFrames, 1);
}

TEST(RunControl, UnreadableFrameStopsTheRunCleanly) {
    TempDir dir;
    const std::string film = dir.str() + "/f";
    writeFrames(film, grey(3));
    { std::ofstream(film + "0001.bmp", std::ios::binary | std::ios::trunc) << "this is not a picture"; }
    auto form = startForm(dir.path(), film, false);
    EXPECT_FALSE(form->failed);
    runToEnd(*form);
    EXPECT_TRUE(form->failed);
    EXPECT_FALSE(form->running());
    EXPECT_FALSE(form->busy);
    EXPECT_EQ(form->outputFrames, 1);
    ASSERT_FALSE(form->Memo1.lines.empty());
    EXPECT_NE(form->Memo1.lines.back().find(film + "0001.bmp"), std::string::npos);
    ASSERT_FALSE(form->notices.empty());
    EXPECT_EQ(form->notices.back().kind, Notice::Error);

    // A preview of the broken frame stops as cleanly, and the next good one clears the failure.
    form->setText(Edit::edFrmb, "1");
    EXPECT_TRUE(form->failed);
    EXPECT_FALSE(form->busy);
    form->setText(Edit::edFrmb, "2");
    EXPECT_FALSE(form->failed);
}
