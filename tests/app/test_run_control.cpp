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
    auto form = startWindowModel(dir.path(), film, false);
    EXPECT_EQ(form->converter().sourcePreview().version, 1u);  // exactly one frame converted
    EXPECT_EQ(form->text(Field::SoundFile), film + ".wav");
    EXPECT_FALSE(form->applyButton.enabled);
    EXPECT_TRUE(form->startButton.enabled);
    EXPECT_FALSE(form->stopButton.enabled);
    EXPECT_FALSE(form->timer.enabled);
    EXPECT_FALSE(form->busy);
    EXPECT_EQ(form->frameLabel.caption, "frames=1(frame #0)");
}

TEST(RunControl, FieldChangesPreviewOnlyWhileIdle) {
    TempDir dir;
    const std::string film = dir.str() + "/f";
    writeFrames(film, grey(3));
    auto form = startWindowModel(dir.path(), film, false);
    form->setText(Field::Saturation, "1.4");
    EXPECT_EQ(form->converter().sourcePreview().version, 2u);
    form->setText(Field::FirstFrame, "1");
    EXPECT_EQ(form->converter().sourcePreview().version, 3u);
    form->setText(Field::CellBudget, "100");  // read at the next frame, no event
    form->previewsClicked(true);
    EXPECT_EQ(form->converter().sourcePreview().version, 3u);
    form->brightClicked(0);
    form->mode16Clicked(true);
    EXPECT_EQ(form->converter().sourcePreview().version, 5u);

    form->startOrStop();
    EXPECT_TRUE(form->running());
    EXPECT_EQ(form->converter().sourcePreview().version, 5u);  // Start converts nothing by itself
    form->setText(Field::Saturation, "1.2");
    form->setText(Field::FilmPath, film);
    form->keyDown(Field::FilmPath, 13);  // Apply during a run: no preview
    EXPECT_EQ(form->converter().sourcePreview().version, 5u);
    EXPECT_EQ(form->settings().saturation, 1.2);
    form->tick();
    EXPECT_EQ(form->converter().sourcePreview().version, 6u);
    form->startOrStop();
    EXPECT_FALSE(form->running());
}

TEST(RunControl, PathFieldsEnableApplyAndEnterApplies) {
    TempDir dir;
    auto form = startWindowModel(dir.path(), dir.str() + "/none", false);
    form->setText(Field::SoundFile, "/tmp/other.wav");
    EXPECT_TRUE(form->applyButton.enabled);
    form->keyDown(Field::SoundFile, 65);
    EXPECT_TRUE(form->applyButton.enabled);
    form->keyDown(Field::SoundFile, 13);  // Apply puts the film's own sound name back
    EXPECT_FALSE(form->applyButton.enabled);
    EXPECT_EQ(form->text(Field::SoundFile), dir.str() + "/none.wav");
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
        auto form = startWindowModel(dir.path(), film, false,
                              {{Field::FirstFrame, c.first}, {Field::LastFrame, c.last}, {Field::FrameStep, c.step}});
        const int ticks = runToEnd(*form);
        EXPECT_EQ(ticks, c.ticks) << c.first << ".." << c.last << " step " << c.step;
        EXPECT_EQ(form->converter().counters.outputFrames, c.frames) << c.first << ".." << c.last << " step " << c.step;
        EXPECT_EQ(form->converter().currentFrame, c.endFrame) << c.first << ".." << c.last << " step " << c.step;
        EXPECT_FALSE(form->running());
        EXPECT_FALSE(form->busy);
    }
}

TEST(RunControl, FrameStepZeroRepeatsUntilStop) {
    TempDir dir;
    const std::string film = dir.str() + "/f";
    writeFrames(film, grey(2));
    auto form = startWindowModel(dir.path(), film, false, {{Field::FrameStep, "0"}});
    form->startOrStop();
    for (int i = 0; i < 20; ++i) form->tick();
    EXPECT_TRUE(form->running());
    EXPECT_EQ(form->converter().currentFrame, 0);
    EXPECT_EQ(form->converter().counters.outputFrames, 20);
    form->startOrStop();
    EXPECT_FALSE(form->running());
}

TEST(RunControl, FrameNumbersNearTheTopOfTheRangeDoNotOverflow) {
    TempDir dir;
    const std::string film = dir.str() + "/f";
    for (const char* n : {"2147483646", "2147483647"}) solidImage(8, 8, Qt::red).save(QString::fromStdString(film + n + ".bmp"), "BMP");
    auto form = startWindowModel(dir.path(), film, false, {{Field::FirstFrame, "2147483646"}, {Field::LastFrame, "2147483647"}});
    EXPECT_EQ(runToEnd(*form), 2);
    EXPECT_EQ(form->converter().counters.outputFrames, 2);
}

TEST(RunControl, BusyTickReturnsAtOnce) {
    TempDir dir;
    const std::string film = dir.str() + "/f";
    writeFrames(film, grey(2));
    auto form = startWindowModel(dir.path(), film, false);
    form->startOrStop();
    form->busy = true;
    form->tick();
    EXPECT_EQ(form->converter().counters.outputFrames, 0);
    form->busy = false;
    form->tick();
    EXPECT_EQ(form->converter().counters.outputFrames, 1);
}

TEST(RunControl, UnreadableFrameStopsTheRunCleanly) {
    TempDir dir;
    const std::string film = dir.str() + "/f";
    writeFrames(film, grey(3));
    { std::ofstream(film + "0001.bmp", std::ios::binary | std::ios::trunc) << "this is not a picture"; }
    auto form = startWindowModel(dir.path(), film, false);
    EXPECT_FALSE(form->failed());
    runToEnd(*form);
    EXPECT_TRUE(form->failed());
    EXPECT_FALSE(form->running());
    EXPECT_FALSE(form->busy);
    EXPECT_EQ(form->converter().counters.outputFrames, 1);
    ASSERT_FALSE(form->reportPane.lines.empty());
    EXPECT_NE(form->reportPane.lines.back().find(film + "0001.bmp"), std::string::npos);
    ASSERT_FALSE(form->notices.empty());
    EXPECT_EQ(form->notices.back().kind, Notice::Error);

    // A preview of the broken frame stops as cleanly, and the next good one clears the failure.
    form->setText(Field::FirstFrame, "1");
    EXPECT_TRUE(form->failed());
    EXPECT_FALSE(form->busy);
    form->setText(Field::FirstFrame, "2");
    EXPECT_FALSE(form->failed());
}
