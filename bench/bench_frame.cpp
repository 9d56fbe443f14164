// Benchmarks of the frame conversion on a full-screen window (0..31, 0..23)
// over frames of the sample film: each phase on its own (one thread), the
// driver's whole frame as a run does it (all threads, frames loaded from
// their files), and the one-frame preview a field change triggers.
//
// Phases:   BM_LoadFrame (BM_LoadFrameGeneral: through the general image
//           reader), BM_ColourAdjust, BM_AttributeChoice (/0/x each
//           search starts at the first pair, /1/x at the pair of the previous
//           frame; x the widest vector code: 0 baseline, 1 AVX2, 2 AVX-512),
//           BM_PixelDecision, BM_StandardsMatch (/0 full scans, /1 through
//           the cache of the previous frame's patterns), BM_Quantiser (with the
//           flat-colour test), BM_ChangeList (append, budget, both passes)
// Frames:   BM_WholeFrameAttr/<bright 0 off, 1 on, 2 auto, 3 b/w>, BM_WholeFrame16,
//           BM_WholeFrameOneThread/<2 attribute mode auto, 16 16-colour mode>
// Preview:  BM_Preview/<0 attribute mode, 1 16-colour mode>
// Times are wall-clock; "frames/s" counts frames per second of wall time.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "app/MainForm.h"
#include "attrmode/AttributeSearch.h"
#include "attrmode/CellKernels.h"
#include "pipeline/ColourAdjust.h"
#include "pipeline/FrameDecode.h"
#include "pipeline/FrameEngine.h"
#include "pipeline/Simd.h"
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

// A form on the sample film with a full-screen window, after start-up, with
// frame 37 loaded and the frame settings and colour factors in place.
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
void forEachCell(Fn fn) {
    for (int cx = 0; cx < 32; ++cx)
        for (int cy = 0; cy < 24; ++cy) fn(cx, cy);
}

void frameCounter(benchmark::State& st) {
    st.SetItemsProcessed(st.iterations());
    st.counters["frames/s"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}

void BM_LoadFrame(benchmark::State& st) {
    auto f = makeForm(false);
    const std::string name = f->frameFileName(37);
    std::string why;
    for (auto _ : st) benchmark::DoNotOptimize(f->loadFrame(name, why));
    frameCounter(st);
}
BENCHMARK(BM_LoadFrame)->UseRealTime();

// The same file through the general image reader, which every picture the
// direct reader declines goes through.
void BM_LoadFrameGeneral(benchmark::State& st) {
    auto f = makeForm(false);
    std::ifstream in(f->frameFileName(37), std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string why;
    for (auto _ : st) benchmark::DoNotOptimize(decodeFramePicture(file.data(), file.size(), f->sourceImage, why));
    frameCounter(st);
}
BENCHMARK(BM_LoadFrameGeneral)->UseRealTime();

void BM_ColourAdjust(benchmark::State& st) {
    auto f = makeForm(false);
    const AdjustParams p = makeAdjustParams(f->contrastFactor, f->brightnessTerm, f->saturationFactor, f->offsetB,
                                            f->offsetG, f->offsetR);
    for (auto _ : st)
        forEachCell([&](int cx, int cy) {
            adjustCellTo(p, f->sourceImage, f->resultImage, f->targetB, f->targetG, f->targetR, cx, cy, f->cellB,
                         f->cellG, f->cellR);
        });
    frameCounter(st);
}
BENCHMARK(BM_ColourAdjust)->UseRealTime();

// The adjusted cells of a frame, ready for the attribute search.
struct AdjustedCells {
    uint8_t B[24][32][64], G[24][32][64], R[24][32][64];
};

void BM_AttributeChoice(benchmark::State& st) {
    auto f = makeForm(false);
    auto cells = std::make_unique<AdjustedCells>();
    forEachCell([&](int cx, int cy) {
        f->adjustCell(cx, cy);
        std::memcpy(cells->B[cy][cx], f->cellB, 64);
        std::memcpy(cells->G[cy][cx], f->cellG, 64);
        std::memcpy(cells->R[cy][cx], f->cellR, 64);
    });
    // /1: each search starts at the pair the cell had in the previous frame
    // (frame 36), as in a run.
    CellGrid<int> start{};
    for (auto& row : start) row.fill(-1);
    if (st.range(0) == 1) {
        auto prev = makeForm(false);
        std::string why;
        prev->loadFrame(prev->frameFileName(36), why);
        forEachCell([&](int cx, int cy) {
            prev->adjustCell(cx, cy);
            start[cy][cx] = bestAttributePair(prev->cellB, prev->cellG, prev->cellR, 0, 1);
        });
    }
    limitSimd(static_cast<SimdLevel>(st.range(1)));
    for (auto _ : st)
        forEachCell([&](int cx, int cy) {
            benchmark::DoNotOptimize(
                bestAttributePair(cells->B[cy][cx], cells->G[cy][cx], cells->R[cy][cx], 0, 1, start[cy][cx]));
        });
    limitSimd(SimdLevel::Avx512);
    frameCounter(st);
}
// Second argument: the widest vector code used (0 x86-64 baseline, 1 AVX2,
// 2 AVX-512, as far as the processor has them).
BENCHMARK(BM_AttributeChoice)->ArgsProduct({{0, 1}, {0, 1, 2}})->UseRealTime();

// resultImage with the adjusted frame and attrMap with its attributes.
std::unique_ptr<MainForm> adjustedAttrForm() {
    auto f = makeForm(false);
    forEachCell([&](int cx, int cy) {
        f->adjustCell(cx, cy);
        f->chooseAttribute(cx, cy);
    });
    return f;
}

void BM_PixelDecision(benchmark::State& st) {
    auto f = adjustedAttrForm();
    const Picture adjusted = f->resultImage;
    uint8_t pattern[8];
    for (auto _ : st) {
        // Every cell's decision reads its adjusted pixels and overwrites them;
        // the copy back (one memcpy of the picture) is part of the time.
        f->resultImage = adjusted;
        forEachCell([&](int cx, int cy) {
            benchmark::DoNotOptimize(ditherCell(f->attrMap[cy][cx], f->resultImage.pixel(cx * 8, cy * 8),
                                                f->screenImage->pixel(cx * 8, cy * 8), f->ditherLow, f->ditherHigh,
                                                pattern));
        });
    }
    frameCounter(st);
}
BENCHMARK(BM_PixelDecision)->UseRealTime();

// The dithered patterns of a frame's cells.
CellGrid<std::array<uint8_t, 8>> ditheredPatterns(int frame) {
    auto f = makeForm(false);
    std::string why;
    f->loadFrame(f->frameFileName(frame), why);
    forEachCell([&](int cx, int cy) {
        f->adjustCell(cx, cy);
        f->chooseAttribute(cx, cy);
    });
    CellGrid<std::array<uint8_t, 8>> patterns{};
    forEachCell([&](int cx, int cy) {
        ditherCell(f->attrMap[cy][cx], f->resultImage.pixel(cx * 8, cy * 8), f->screenImage->pixel(cx * 8, cy * 8),
                   f->ditherLow, f->ditherHigh, patterns[cy][cx].data());
    });
    return patterns;
}

// /0: the nearest character of every cell by a full scan; /1 as a run finds
// it, through the match cache holding the previous frame's patterns. Both
// draw the characters taken (not needed at distance 0, where the run skips it).
void BM_StandardsMatch(benchmark::State& st) {
    auto f = adjustedAttrForm();
    const auto patterns = ditheredPatterns(37);
    const PackedStandards packed = packStandards(f->standards);
    auto warm = std::make_unique<FrameEngine::MatchCache>();
    if (st.range(0) == 1) {
        const auto previous = ditheredPatterns(36);
        forEachCell([&](int cx, int cy) { warm->find(packPattern(previous[cy][cx].data()), 1, packed); });
    }
    auto cache = std::make_unique<FrameEngine::MatchCache>();
    for (auto _ : st) {
        *cache = *warm;
        forEachCell([&](int cx, int cy) {
            const uint64_t pattern = packPattern(patterns[cy][cx].data());
            const StandardMatch m = st.range(0) == 1 ? cache->find(pattern, 1, packed)
                                                     : nearestPackedStandard(pattern, packed);
            if (m.distance < f->standardizeLevel && (m.distance > 0 || st.range(0) == 0))
                benchmark::DoNotOptimize(drawPattern(f->attrMap[cy][cx], f->standards[m.index].data(),
                                                     f->resultImage.pixel(cx * 8, cy * 8),
                                                     f->screenImage->pixel(cx * 8, cy * 8)));
        });
    }
    frameCounter(st);
}
BENCHMARK(BM_StandardsMatch)->Arg(0)->Arg(1)->UseRealTime();

// 16-colour mode: the quantiser and the flat-colour test over the frame, on
// freshly adjusted pictures and planes (restored outside the timing).
void BM_Quantiser(benchmark::State& st) {
    auto f = makeForm(true);
    forEachCell([&](int cx, int cy) { f->adjustCell(cx, cy); });
    const Picture adjusted = f->resultImage;
    auto targets = std::make_unique<std::array<Plane, 3>>();
    (*targets)[0] = f->targetB;
    (*targets)[1] = f->targetG;
    (*targets)[2] = f->targetR;
    for (auto _ : st) {
        st.PauseTiming();
        f->resultImage = adjusted;
        f->targetB = (*targets)[0];
        f->targetG = (*targets)[1];
        f->targetR = (*targets)[2];
        st.ResumeTiming();
        forEachCell([&](int cx, int cy) {
            f->quantiseCell(cx, cy);
            f->findFlatColour(cx, cy);
        });
    }
    frameCounter(st);
}
BENCHMARK(BM_Quantiser)->UseRealTime();

// 16-colour mode after the cell loop: every cell on the change list, the
// budget step and both passes writing the records.
void BM_ChangeList(benchmark::State& st) {
    auto f = makeForm(true);
    f->openfiles();
    f->init();
    forEachCell([&](int cx, int cy) { f->adjustCell(cx, cy); });
    forEachCell([&](int cx, int cy) {
        f->quantiseCell(cx, cy);
        f->findFlatColour(cx, cy);
    });
    for (auto _ : st) {
        f->changeCount = 0;
        f->recordFill = 0;
        f->frameBufferLen = 0;
        forEachCell([&](int cx, int cy) { f->appendChange(cx, cy); });
        f->adaptLevels();
        f->writeChanges();
    }
    f->closefiles();
    frameCounter(st);
}
BENCHMARK(BM_ChangeList)->UseRealTime();

// Whole frames through the driver, frames loaded from their files, as a run
// does; `threads` 0 uses what the machine has.
void wholeFrames(benchmark::State& st, bool mode16, int bright, int threads = 0) {
    auto f = makeForm(mode16, bright);
    if (threads > 0) f->frameEngine = std::make_shared<FrameEngine>(threads);
    f->btStartClick();
    int frame = 0;
    for (auto _ : st) {
        f->currentFrame = frame;
        f->view();
        frame = (frame + 1) % kSampleFrames;
    }
    f->btStartClick();
    frameCounter(st);
}
void BM_WholeFrameAttr(benchmark::State& st) { wholeFrames(st, false, static_cast<int>(st.range(0))); }
BENCHMARK(BM_WholeFrameAttr)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->UseRealTime();
void BM_WholeFrame16(benchmark::State& st) { wholeFrames(st, true, 2); }
BENCHMARK(BM_WholeFrame16)->UseRealTime();
// The same on one thread, for comparison: /<bright or 16> as above.
void BM_WholeFrameOneThread(benchmark::State& st) {
    const int arg = static_cast<int>(st.range(0));
    wholeFrames(st, arg == 16, arg == 16 ? 2 : arg, 1);
}
BENCHMARK(BM_WholeFrameOneThread)->Arg(2)->Arg(16)->UseRealTime();

// A field change in the window: one-frame preview (open the streams, reset
// the run, convert the frame, close the streams), which redraws both views.
void BM_Preview(benchmark::State& st) {
    auto f = makeForm(st.range(0) == 1);
    f->currentFrame = 37;
    for (auto _ : st) {
        f->preview();
        benchmark::DoNotOptimize(f->image4Version);
    }
    st.counters["previews/s"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Preview)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
