// Whole runs through each frame driver: the serial driver is the plain form
// of the passes; the parallel one, on any number of threads, must write the same
// to the byte and leave the same screens.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/SessionSupport.h"

using namespace zxreel;
using namespace zxreel::test;

namespace {

struct RunResult {
    std::vector<uint8_t> bytes, attrs, stands, bits;
    Picture screen, otherScreen, result;
    std::vector<int64_t> stamps;
};

RunResult convert(ConverterOptions options, bool mode16, const std::vector<std::pair<Field, std::string>>& texts) {
    TempDir dir;
    auto window = std::make_unique<Session>(options);
    window->setWorkDir(dir.path());
    window->presetText(Field::FilmPath, std::string(ZXREEL_BINARY_DIR) + "/sample/film/frame");
    window->presetText(Field::LastFrame, "11");
    for (const auto& [e, t] : texts) window->presetText(e, t);
    window->presetMode16(mode16);
    window->startUp();
    runToEnd(*window);
    EXPECT_FALSE(window->failed()) << window->failure();
    const ScreenModel& model = window->converter().screenModel();
    RunResult r;
    r.bytes = readFile(dir / "bytes");
    r.attrs = readFile(dir / "attrs");
    r.stands = readFile(dir / "stands");
    r.bits = readFile(dir / "bits");
    r.screen = model.screen();
    r.otherScreen = model.otherScreen();
    r.result = window->converter().frameBuffers().result;
    for (const auto& row : model.stamps()) r.stamps.insert(r.stamps.end(), row.begin(), row.end());
    return r;
}

}  // namespace

// The serial driver is the plain form of the passes; the parallel one, on
// any number of threads, must write the same to the byte and leave the same
// screens.
TEST(FrameDrivers, SerialAndParallelOnAnyThreadCountWriteTheSame) {
    struct Case {
        const char* what;
        bool mode16;
        std::vector<std::pair<Field, std::string>> texts;
    };
    const std::vector<std::pair<Field, std::string>> full = {
        {Field::WindowLeft, "0"}, {Field::WindowRight, "31"}, {Field::WindowTop, "0"}, {Field::WindowBottom, "23"}};
    const Case cases[] = {
        {"attribute mode, full screen", false, full},
        {"attribute mode, three columns",
         false,
         {{Field::WindowLeft, "5"}, {Field::WindowRight, "7"}, {Field::WindowTop, "2"}, {Field::WindowBottom, "20"}}},
        {"attribute mode, one cell",
         false,
         {{Field::WindowLeft, "9"}, {Field::WindowRight, "9"}, {Field::WindowTop, "4"}, {Field::WindowBottom, "4"}}},
        {"attribute mode, no standards", false, {{Field::StandardLevel, "0"}}},
        {"16-colour mode, full screen", true, full},
        {"16-colour mode, default window", true, {}},
    };
    using Driver = ConverterOptions::Driver;
    for (const Case& c : cases) {
        const RunResult serial = convert({Driver::Serial, 1}, c.mode16, c.texts);
        EXPECT_FALSE(serial.bytes.empty()) << c.what;
        for (int threads : {1, 2, 3, 8}) {
            const RunResult parallel = convert({Driver::Parallel, threads}, c.mode16, c.texts);
            SCOPED_TRACE(testing::Message() << c.what << ", parallel driver on " << threads << " thread(s)");
            EXPECT_EQ(parallel.bytes, serial.bytes);
            EXPECT_EQ(parallel.attrs, serial.attrs);
            EXPECT_EQ(parallel.stands, serial.stands);
            EXPECT_EQ(parallel.bits, serial.bits);
            EXPECT_TRUE(parallel.screen == serial.screen);
            EXPECT_TRUE(parallel.otherScreen == serial.otherScreen);
            EXPECT_TRUE(parallel.result == serial.result);
            EXPECT_EQ(parallel.stamps, serial.stamps);
        }
    }
}
