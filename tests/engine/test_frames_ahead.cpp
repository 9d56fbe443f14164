// Frames made ahead of the run: a run on several threads takes a frame made
// ahead only when it is still the frame its turn asks for, and writes what
// the serial driver writes, through steps, jumps, settings changed between
// frames, frame files replaced while the run goes on, and the film's end.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/Converter.h"
#include "engine/FramesAhead.h"
#include "image/PictureFile.h"
#include "tests/support/TestSupport.h"

namespace zxreel::test {

namespace {

constexpr int kFilmFrames = 16;

void writeFilm(const std::string& prefix) {
    std::vector<QImage> frames;
    for (int i = 0; i < kFilmFrames; ++i) frames.push_back(makeTestFrame(i));
    writeFrames(prefix, frames);
}

struct Step {
    int32_t frame;
    // Done before the frame is converted: a change of the film or of the
    // settings, with the run going on.
    std::function<void(Converter&, const std::string& prefix)> before;
};

// The window's cells of a picture (what a frame renders), the rest white.
Picture windowOf(const Picture& p, const CellWindow& w) {
    Picture out;
    out.fill(255, 255, 255);
    for (int y = w.top * 8; y < (w.bottom + 1) * 8; ++y)
        for (int x = w.left * 8; x < (w.right + 1) * 8; ++x)
            for (int k = 0; k < 3; ++k) out.pixel(x, y)[k] = p.pixel(x, y)[k];
    return out;
}

struct RunResult {
    std::vector<uint8_t> bytes, stands, attrs;
    std::vector<Picture> results, screens;  // after each step: the window's rendering, the screen
    std::vector<bool> found;
};

RunResult run(ConverterOptions options, bool mode16, const std::vector<Step>& steps, const std::string& prefix) {
    writeFilm(prefix);
    Converter converter(".", options);
    CodingSettings& s = converter.settings;
    s.filmPath = prefix;
    s.contrast = s.saturation = 1;
    s.levels = {1000, 5000, 2000};
    s.badDelay = 1;
    s.goodDelay = 3;
    s.pixelsDelay = 5;
    s.standardizeLevel = 500;
    s.window = {0, 31, 0, 23};
    converter.openStreams(true);
    converter.resetRun(0);
    FrameSettings f;
    f.mode16 = mode16;
    f.cellBudget = 120;
    f.digitCount = "4";
    RunResult r;
    for (const Step& step : steps) {
        if (step.before) step.before(converter, prefix);
        converter.currentFrame = step.frame;
        converter.convertFrame(f);
        EXPECT_FALSE(converter.failed()) << converter.failure();
        r.found.push_back(converter.frameFound());
        r.results.push_back(windowOf(converter.frameBuffers().result, s.window));
        r.screens.push_back(converter.screenModel().screen());
    }
    converter.closeStreams({});
    r.bytes = converter.streams().memoryBytes();
    r.stands = converter.streams().memoryStands();
    r.attrs = converter.streams().memoryAttrs();
    return r;
}

}  // namespace

TEST(FramesAhead, ARunOnSeveralThreadsWritesWhatTheSerialRunWrites) {
    TempDir dir;
    const std::string prefix = (dir / "f").string();
    auto replaceFrame = [](int n, int picture) {
        return [n, picture](Converter&, const std::string& p) {
            writeFrames(p, {makeTestFrame(picture).scaled(200, 150)}, n);
        };
    };
    std::vector<Step> steps;
    for (int n = 0; n <= 5; ++n) steps.push_back({n, nullptr});
    // Frames 7 and 8 are made ahead by now: their files change.
    steps.push_back({6, replaceFrame(7, 40)});
    steps.push_back({7, replaceFrame(8, 41)});
    // The colours are set otherwise for the frames after 8.
    steps.push_back({8, [](Converter& c, const std::string&) { c.settings.brightness = 0.2; }});
    steps.push_back({9, nullptr});
    steps.push_back({10, [](Converter& c, const std::string&) { c.settings.standardizeLevel = 40; }});
    // Every other frame, then back, and a smaller window.
    for (int n : {11, 13, 15, 3, 4, 5}) steps.push_back({n, nullptr});
    steps.push_back({6, [](Converter& c, const std::string&) { c.settings.window = {4, 20, 2, 17}; }});
    for (int n : {7, 8, 9}) steps.push_back({n, nullptr});
    // A frame deleted after it was made ahead, and the film's end.
    steps.push_back({10, [](Converter&, const std::string& p) {
                         std::filesystem::remove(frameFileName(p, "4", 11));
                     }});
    steps.push_back({11, nullptr});
    for (int n : {12, 13, 14, 15, 16}) steps.push_back({n, nullptr});

    for (bool mode16 : {false, true}) {
        const RunResult serial = run({ConverterOptions::Driver::Serial, 1}, mode16, steps, prefix);
        EXPECT_FALSE(serial.bytes.empty());
        EXPECT_FALSE(serial.found[steps.size() - 6]) << "the deleted frame";
        EXPECT_FALSE(serial.found.back()) << "the film's end";
        for (int threads : {2, 4, 8}) {
            SCOPED_TRACE(testing::Message() << (mode16 ? "16-colour mode" : "attribute mode") << " on " << threads
                                            << " thread(s)");
            const RunResult parallel = run({ConverterOptions::Driver::Parallel, threads}, mode16, steps, prefix);
            EXPECT_EQ(parallel.bytes, serial.bytes);
            EXPECT_EQ(parallel.stands, serial.stands);
            EXPECT_EQ(parallel.attrs, serial.attrs);
            EXPECT_EQ(parallel.found, serial.found);
            for (size_t i = 0; i < steps.size(); ++i) {
                EXPECT_TRUE(parallel.results[i] == serial.results[i]) << "the rendering after step " << i;
                EXPECT_TRUE(parallel.screens[i] == serial.screens[i]) << "the screen after step " << i;
            }
        }
    }
}

// The frames asked for are made on the threads; a frame is taken only for
// the frame, file and settings it was made with, and not again once taken;
// a file that is not there gives no frame.
TEST(FramesAhead, AFrameIsTakenOnlyAsItWasAskedFor) {
    TempDir dir;
    const std::string prefix = (dir / "f").string();
    writeFilm(prefix);
    AheadSettings settings;
    settings.window = {0, 31, 0, 23};
    AheadSettings other = settings;
    other.brightTo = 1;
    const std::string film = prefix;
    for (int threads : {1, 3}) {
        SCOPED_TRACE(testing::Message() << threads << " thread(s)");
        FramesAhead ahead(threads);
        ahead.ask(2, 3, settings, film, "4");  // 2, 5, 8, ...
        EXPECT_EQ(ahead.take(3, settings, frameFileName(film, "4", 3)), nullptr) << "not asked for";
        EXPECT_EQ(ahead.take(5, other, frameFileName(film, "4", 5)), nullptr) << "other settings";
        EXPECT_EQ(ahead.take(5, settings, frameFileName(film, "5", 5)), nullptr) << "another file";
        AheadFrame* five = ahead.take(5, settings, frameFileName(film, "4", 5));
        ASSERT_NE(five, nullptr);
        Picture expected;
        std::vector<uint8_t> buffer;
        std::string why;
        ASSERT_TRUE(loadPictureFile(frameFileName(film, "4", 5), buffer, expected, why)) << why;
        EXPECT_TRUE(five->buffers.source == expected);
        EXPECT_EQ(ahead.take(5, settings, frameFileName(film, "4", 5)), nullptr) << "taken once";
        // Past the film's end.
        ahead.ask(14, 2, settings, film, "4");
        EXPECT_NE(ahead.take(14, settings, frameFileName(film, "4", 14)), nullptr);
        EXPECT_EQ(ahead.take(16, settings, frameFileName(film, "4", 16)), nullptr);
        ahead.ask(2, 1, settings, film, "4");
        ahead.dropAll();
        EXPECT_EQ(ahead.take(2, settings, frameFileName(film, "4", 2)), nullptr) << "dropped";
    }
}

}  // namespace zxreel::test
