// Per-phase and whole-frame benchmarks on a full-screen window (0..31, 0..23)
// over frames of the sample film.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "app/MainForm.h"
#include "tools/SampleFilm.h"

using namespace zxreel;

namespace {

std::filesystem::path benchDir() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / "zxreel-bench";
        std::filesystem::create_directories(d);
        if (!std::filesystem::exists(d / "film0099.bmp")) writeSampleFilm((d / "film").string());
        return d;
    }();
    return dir;
}

// A form on the sample film with a full-screen window, after start-up.
std::unique_ptr<MainForm> makeForm(bool mode16, int bright = 2) {
    auto f = std::make_unique<MainForm>();
    f->workDir = benchDir() / (mode16 ? "out16" : "outattr");
    std::filesystem::create_directories(f->workDir);
    f->presetText(Edit::edPath, (benchDir() / "film").string());
    f->presetText(Edit::edXmin, "0");
    f->presetText(Edit::edXmax, "31");
    f->presetText(Edit::edYmin, "0");
    f->presetText(Edit::edYmax, "23");
    f->cb16.checked = mode16;
    f->rgBright.itemIndex = bright;
    f->FormCreate();
    f->readFrameSettings();
    std::string why;
    f->loadFrame(f->frameFileName(37), why);
    f->computeColourFactors();
    return f;
}

template <typename Fn>
void forEachCell(MainForm&, Fn fn) {
    for (int cx = 0; cx < 32; ++cx)
        for (int cy = 0; cy < 24; ++cy) fn(cx, cy);
}

void BM_ColourAdjust(benchmark::State& st) {
    auto f = makeForm(false);
    for (auto _ : st) forEachCell(*f, [&](int cx, int cy) { f->adjustCell(cx, cy); });
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_ColourAdjust);

void BM_AttributeChoice(benchmark::State& st) {
    auto f = makeForm(false);
    for (auto _ : st)
        forEachCell(*f, [&](int cx, int cy) {
            f->adjustCell(cx, cy);
            f->chooseAttribute(cx, cy);
        });
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_AttributeChoice);

void BM_PixelDecisionAndMatch(benchmark::State& st) {
    auto f = makeForm(false);
    forEachCell(*f, [&](int cx, int cy) {
        f->adjustCell(cx, cy);
        f->chooseAttribute(cx, cy);
    });
    const Picture adjusted = f->resultImage;
    for (auto _ : st) {
        f->resultImage = adjusted;
        forEachCell(*f, [&](int cx, int cy) {
            f->decidePixels(cx, cy);
            f->matchStandard(cx, cy);
        });
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_PixelDecisionAndMatch);

void BM_Quantiser(benchmark::State& st) {
    auto f = makeForm(true);
    for (auto _ : st) {
        forEachCell(*f, [&](int cx, int cy) { f->adjustCell(cx, cy); });
        forEachCell(*f, [&](int cx, int cy) {
            f->quantiseCell(cx, cy);
            f->findFlatColour(cx, cy);
        });
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_Quantiser);

// Whole frames through the driver, frames loaded from their files, as a run does.
void wholeFrames(benchmark::State& st, bool mode16, int bright) {
    auto f = makeForm(mode16, bright);
    f->btStartClick();
    int frame = 0;
    for (auto _ : st) {
        f->currentFrame = frame;
        f->view();
        frame = (frame + 1) % kSampleFrames;
    }
    f->btStartClick();
    st.SetItemsProcessed(st.iterations());
    st.counters["frames/s"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}
void BM_WholeFrameAttr(benchmark::State& st) { wholeFrames(st, false, static_cast<int>(st.range(0))); }
BENCHMARK(BM_WholeFrameAttr)->Arg(0)->Arg(1)->Arg(2)->Arg(3);
void BM_WholeFrame16(benchmark::State& st) { wholeFrames(st, true, 2); }
BENCHMARK(BM_WholeFrame16);

}  // namespace

BENCHMARK_MAIN();
