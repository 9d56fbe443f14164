// When the decoded pictures are shown: the byte rule of 16-colour mode on a
// stream whose record positions are known, the fixed rate of attribute
// mode, the clocks of the GIF and the video, and the timed outputs of
// zxreel-play read back.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numeric>
#include <sstream>

#include "decoder/PlayFolder.h"
#include "decoder/PlayTimes.h"
#include "tests/decoder/DecoderTestUtil.h"
#include "tests/decoder/ReadOutputs.h"
#include "tests/support/TestSupport.h"

using namespace zxreel;
using namespace zxreel::test;

namespace {

// `n` distinct cells from cell index `from` on (column = index % 32).
std::vector<std::pair<int, int>> cells(int n, int from) {
    std::vector<std::pair<int, int>> v;
    for (int i = from; i < from + n; ++i) v.emplace_back(i % 32, i / 32);
    return v;
}

// Four frames whose last record halves end at known offsets: the first two
// in the first data block, the third on the 113th half of a block (filler
// follows it), the fourth after the sound block at 16384.
struct KnownStream {
    std::vector<uint8_t> bytes, sound;
    std::vector<int64_t> ends;
};
KnownStream knownStream() {
    Col16Writer w;
    auto data = [](size_t i, int) { return Col16Writer::flat(static_cast<int>(i % 15) + 1); };
    w.frame(cells(1, 0), data);    // halves 1, 2
    w.frame(cells(1, 1), data);    // halves 3, 4
    w.frame(cells(111, 2), data);  // halves 5 .. 226: two data blocks exactly
    w.frame(cells(300, 113), data);  // 565 halves fill blocks 3 .. 7, a sound block, 35 halves
    KnownStream s;
    s.bytes = w.finish();
    s.sound = w.sound;
    s.ends = {2048 + 2 * 18, 2048 + 4 * 18, 2 * 2048 + 2034, 16384 + 2048 + 35 * 18};
    return s;
}

void writeFolder(const TempDir& dir, const KnownStream& s) {
    std::ofstream(dir / "bytes", std::ios::binary)
        .write(reinterpret_cast<const char*>(s.bytes.data()), static_cast<std::streamsize>(s.bytes.size()));
    std::ofstream(dir / "attrs", std::ios::binary);
    std::ofstream(dir / "stands", std::ios::binary);
    std::string err;
    ASSERT_TRUE(writeStreamSettings(dir.path(), settingsFor(true, 0, 31, 0, 23), err)) << err;
}

}  // namespace

TEST(PictureTimes, ByteRuleOnAStreamWithKnownRecordPositions) {
    const KnownStream s = knownStream();
    ASSERT_EQ(s.bytes.size(), 19063u);
    const StreamSettings settings = settingsFor(true, 0, 31, 0, 23);
    const StreamBuffers buffers{s.bytes, {}, {}};
    std::vector<int64_t> ends;
    const DecodeResult r = decodeStreams(buffers, settings, DecodeTables{}, [&](const DecodedFrame& f) {
        ends.push_back(f.end);
        EXPECT_EQ(pictureTime(f, settings), static_cast<double>(f.end) / 140000) << f.index;
        EXPECT_EQ(pictureTime(f, settings, 10), pictureTime(f, settings)) << "the film rate plays no part";
        return true;
    });
    ASSERT_TRUE(r.ok) << r.error.text();
    EXPECT_EQ(ends, s.ends);
    EXPECT_EQ(playTime(buffers, settings, r.frames), 19063.0 / 140000);

    // Attribute mode: a fixed rate from 0.
    DecodedFrame f;
    f.index = 3;
    f.end = 999;
    const StreamSettings attr = settingsFor(false, 0, 31, 0, 23);
    EXPECT_EQ(pictureTime(f, attr), 3.0 / 25);
    EXPECT_EQ(pictureTime(f, attr, 12.5), 3.0 / 12.5);
    EXPECT_EQ(playTime(buffers, attr, 4, 12.5), 4.0 / 12.5);
}

TEST(PictureTimes, OnACoarserClock) {
    struct Case {
        const char* what;
        std::vector<double> times;
        double end;
        int perSecond, minTicks;
        std::vector<ClockedPicture> shown;
        int64_t endTick;
    };
    const Case cases[] = {
        {"a steady rate", {0, 0.04, 0.08}, 0.12, 100, 2, {{0, 0}, {1, 4}, {2, 8}}, 12},
        {"black before a late first picture", {0.05, 0.09}, 0.2, 100, 2, {{kBlackScreen, 0}, {0, 5}, {1, 9}}, 20},
        {"a thirtieth of a second: the rounding does not add up",
         {0, 1 / 30.0, 2 / 30.0, 3 / 30.0}, 4 / 30.0, 100, 2, {{0, 0}, {1, 3}, {2, 7}, {3, 10}}, 13},
        {"pictures closer than the shortest delay give way to the next, which keeps the start",
         {0.10, 0.105, 0.11, 0.30}, 0.5, 100, 2, {{kBlackScreen, 0}, {2, 10}, {3, 30}}, 50},
        {"a last picture too short starts earlier", {0.10, 0.49}, 0.50, 100, 2,
         {{kBlackScreen, 0}, {0, 10}, {1, 48}}, 50},
        {"or takes the place of the one before", {0.10, 0.12}, 0.13, 100, 2, {{kBlackScreen, 0}, {1, 10}}, 13},
        {"milliseconds, one tick at least", {0.0149, 0.0151, 0.0438}, 0.234, 1000, 1,
         {{kBlackScreen, 0}, {1, 15}, {2, 44}}, 234},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ClockedPictures got = putOnClock(c.times, c.end, c.perSecond, c.minTicks);
        ASSERT_EQ(got.shown.size(), c.shown.size());
        for (size_t k = 0; k < c.shown.size(); ++k) {
            EXPECT_EQ(got.shown[k].picture, c.shown[k].picture) << k;
            EXPECT_EQ(got.shown[k].start, c.shown[k].start) << k;
            const int64_t next = k + 1 < got.shown.size() ? got.shown[k + 1].start : got.end;
            EXPECT_GE(next - got.shown[k].start, c.minTicks) << k;
        }
        EXPECT_EQ(got.end, c.endTick);
        EXPECT_EQ(got.shown.front().start, 0);
    }
    EXPECT_TRUE(putOnClock({}, 1.0, 100, 2).shown.empty());
}

TEST(PictureTimes, SoundForTheVideoHoldsEachByte) {
    const std::vector<uint8_t> sound = {128, 255, 0, 130, 128, 128, 129};
    const std::vector<int16_t> v = soundForVideo(sound);
    // 7 bytes at 17500 Hz last 17.64 samples at 44100 Hz.
    ASSERT_EQ(v.size(), 18u);
    const std::vector<int16_t> expected = {0,   0,   0,   32512, 32512, 32512, -32768, -32768, 512,
                                           512, 512, 0,   0,     0,     0,     0,      256,    256};
    EXPECT_EQ(v, expected);
    EXPECT_TRUE(soundForVideo({}).empty());
}

TEST(PlayOutputs, TimedByTheSoundInTheTableTheGifAndTheVideo) {
    TempDir dir;
    const KnownStream s = knownStream();
    writeFolder(dir, s);
    PlayOptions opt;
    opt.dir = dir.path();
    opt.scale = 1;
    opt.sheetMax = 4;
    std::ostringstream out, err;
    ASSERT_EQ(runPlay(opt, out, err), 0) << err.str();
    EXPECT_NE(out.str().find("video: "), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("not made"), std::string::npos) << out.str();

    const std::vector<TimesRow> rows = readTimesTable(dir / kTimesFileName);
    ASSERT_EQ(rows.size(), 5u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i].frame, static_cast<int64_t>(i));
        EXPECT_EQ(rows[i].offset, s.ends[i]);
        EXPECT_NEAR(rows[i].seconds, static_cast<double>(s.ends[i]) / 140000, 1e-6);
    }
    EXPECT_EQ(rows[4].frame, -1);
    EXPECT_EQ(rows[4].offset, 19063);
    EXPECT_NEAR(rows[4].seconds, 19063.0 / 140000, 1e-6);

    // Pictures at 1.5, 1.5, 4.4 and 13.6 hundredths, the whole 13.6: the
    // first takes the black screen's place at 0, the last starts 2 before
    // the end.
    EXPECT_EQ(gifDelays(dir / kGifFileName), (std::vector<int>{2, 2, 8, 2}));

    // The video: black at 0, the pictures at their milliseconds (the first
    // two share one), the last held until the two sound blocks have played.
    const Tracks t = readTracks(dir / kVideoFileName);
    EXPECT_EQ(t.videoMs, (std::vector<int64_t>{0, 15, 44, 136}));
    ASSERT_TRUE(t.hasSound);
    EXPECT_NEAR(t.videoEnd, 4096.0 / 17500, 0.001);
    EXPECT_NEAR(t.soundEnd, t.videoEnd, 0.1);
}

TEST(PlayOutputs, AttributeModeAtTheRateAsked) {
    TempDir dir;
    // Three frames of a one-cell window, each sending the cell as pixel data.
    const std::vector<uint8_t> bytes = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255}, attrs = {6, 6, 6};
    std::ofstream(dir / "bytes", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::ofstream(dir / "attrs", std::ios::binary)
        .write(reinterpret_cast<const char*>(attrs.data()), static_cast<std::streamsize>(attrs.size()));
    std::ofstream(dir / "stands", std::ios::binary);
    std::string err;
    ASSERT_TRUE(writeStreamSettings(dir.path(), settingsFor(false, 0, 0, 0, 0), err)) << err;

    PlayOptions opt;
    opt.dir = dir.path();
    opt.scale = 1;
    opt.fps = 12.5;
    std::ostringstream out, errs;
    ASSERT_EQ(runPlay(opt, out, errs), 0) << errs.str();
    const std::vector<TimesRow> rows = readTimesTable(dir / kTimesFileName);
    ASSERT_EQ(rows.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(rows[i].seconds, i / 12.5, 1e-9);
    EXPECT_NEAR(rows[3].seconds, 3 / 12.5, 1e-9);
    EXPECT_EQ(gifDelays(dir / kGifFileName), (std::vector<int>{8, 8, 8}));
    const Tracks t = readTracks(dir / kVideoFileName);
    EXPECT_EQ(t.videoMs, (std::vector<int64_t>{0, 80, 160}));
    EXPECT_NEAR(t.videoEnd, 0.24, 0.001);
    EXPECT_FALSE(t.hasSound) << "attribute-mode streams carry no sound between frames";
}
