// The frame driver's machinery: the worker pool, the match cache, and that
// sharing a frame's cells between threads changes nothing that is written.
#include <gtest/gtest.h>

#include <atomic>
#include <random>

#include "engine/ParallelDriver.h"
#include "tests/support/TestSupport.h"

using namespace zxreel;
using namespace zxreel::test;

TEST(WorkerPool, EveryChunkRunsOnceJobAfterJob) {
    for (int helpers : {0, 1}) {
        WorkerPool pool(helpers);
        std::mt19937 rng(1);
        std::vector<std::atomic<int>> runs(64);
        for (int job = 0; job < 3000; ++job) {
            // Sizes include empty jobs and single chunks; some chunks take a
            // while so that the helper is still busy when the next job comes.
            const int chunks = static_cast<int>(rng() % 65);
            for (auto& r : runs) r = 0;
            std::atomic<int> badWorker{0};
            auto fn = [&](int chunk, int worker) {
                if (worker != 0 && worker != helpers) ++badWorker;
                if (chunk % 17 == 3) std::this_thread::yield();
                ++runs[chunk];
            };
            pool.run(chunks, fn);
            for (int c = 0; c < 64; ++c)
                ASSERT_EQ(runs[c].load(), c < chunks ? 1 : 0) << "job " << job << " chunk " << c;
            ASSERT_EQ(badWorker.load(), 0);
        }
    }
}

TEST(FrameEngine, MatchCacheFollowsAChangedStandardSet) {
    FrameEngine engine(1);
    StandardSet set{};
    for (int e = 0; e < 256; ++e) set[e].fill(static_cast<uint8_t>(e));
    engine.updateStandards(set);
    const uint8_t pattern[8] = {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F};
    auto& cache = engine.matchCaches[0];
    StandardMatch m = cache.find(packPattern(pattern), engine.standardsGeneration, engine.packed);
    EXPECT_EQ(m.index, 0x0F);
    EXPECT_EQ(m.distance, 0);
    // The same set again keeps the cache; a different one must not be
    // answered from it.
    const uint32_t generation = engine.standardsGeneration;
    engine.updateStandards(set);
    EXPECT_EQ(engine.standardsGeneration, generation);
    set[0x0F].fill(0xFF);
    engine.updateStandards(set);
    m = cache.find(packPattern(pattern), engine.standardsGeneration, engine.packed);
    // Now the nearest are the characters one bit away in every row; 0x07
    // is the first of them.
    EXPECT_EQ(m.index, 0x07);
    EXPECT_EQ(m.distance, 8);
}

namespace {

struct RunResult {
    std::vector<uint8_t> bytes, attrs, stands, bits;
    Picture screen, otherScreen, result;
    std::vector<int64_t> stamps;
};

RunResult convert(int threads, bool mode16, const std::vector<std::pair<Field, std::string>>& texts) {
    TempDir dir;
    auto form = std::make_unique<WindowModel>();
    form->frameEngine = std::make_shared<FrameEngine>(threads);
    form->setWorkDir(dir.path());
    form->presetText(Field::FilmPath, std::string(ZXREEL_BINARY_DIR) + "/sample/film/frame");
    form->presetText(Field::LastFrame, "11");
    for (const auto& [e, t] : texts) form->presetText(e, t);
    form->mode16Box.checked = mode16;
    form->startUp();
    runToEnd(*form);
    RunResult r;
    r.bytes = readFile(dir / "bytes");
    r.attrs = readFile(dir / "attrs");
    r.stands = readFile(dir / "stands");
    r.bits = readFile(dir / "bits");
    r.screen = *form->screenImage;
    r.otherScreen = *form->otherScreenImage;
    r.result = form->resultImage;
    for (const auto& row : *form->lastRefresh) r.stamps.insert(r.stamps.end(), row.begin(), row.end());
    return r;
}

}  // namespace

TEST(FrameEngine, OneThreadOrTwoWriteTheSame) {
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
    for (const Case& c : cases) {
        const RunResult one = convert(1, c.mode16, c.texts), two = convert(2, c.mode16, c.texts);
        EXPECT_FALSE(one.bytes.empty()) << c.what;
        EXPECT_EQ(one.bytes, two.bytes) << c.what;
        EXPECT_EQ(one.attrs, two.attrs) << c.what;
        EXPECT_EQ(one.stands, two.stands) << c.what;
        EXPECT_EQ(one.bits, two.bits) << c.what;
        EXPECT_TRUE(one.screen == two.screen) << c.what;
        EXPECT_TRUE(one.otherScreen == two.otherScreen) << c.what;
        EXPECT_TRUE(one.result == two.result) << c.what;
        EXPECT_EQ(one.stamps, two.stamps) << c.what;
    }
}

TEST(FrameEngine, HelperIsKeptOnlyWhileItMakesFramesFaster) {
    // Frames cost `withHelper` or `alone` seconds; over many frames the
    // engine must spend nearly all of them the cheaper way, and still try
    // the other way now and then.
    struct Case {
        double withHelper, alone;
        bool helperWins;
    };
    for (const Case c : {Case{1.0, 2.0, true}, Case{2.0, 1.0, false}, Case{1.0, 1.05, true}}) {
        FrameEngine::HelperChoice choice(true);
        int withHelper = 0, tries = 0;
        bool last = choice.useHelper();
        for (int frame = 0; frame < 20000; ++frame) {
            const bool helper = choice.useHelper();
            withHelper += helper;
            tries += helper != last;
            last = helper;
            choice.frameTimed(helper ? c.withHelper : c.alone);
        }
        if (c.helperWins) EXPECT_GT(withHelper, 19000) << c.withHelper << " / " << c.alone;
        else EXPECT_LT(withHelper, 1000) << c.withHelper << " / " << c.alone;
        EXPECT_GT(tries, 4) << "the other way is tried again now and then";
    }
    FrameEngine::HelperChoice none(false);
    EXPECT_FALSE(none.useHelper());
}
