#include "pipeline/FrameEngine.h"

#include <algorithm>
#include <memory>
#include <thread>

#include "app/MainForm.h"
#include "pipeline/Simd.h"

namespace zxreel {

FrameEngine::FrameEngine(int threads)
    : pool((threads > 0 ? threads : WorkerPool::usefulThreads()) - 1), helperChoice(pool.threads() > 1) {
    for (auto& row : startPair) row.fill(-1);
}

StandardMatch FrameEngine::MatchCache::find(uint64_t pattern, uint32_t generation,
                                             const PackedStandards& standards) {
    Entry& e = entries[(pattern * 0x9E3779B97F4A7C15ull) >> 54];
    if (e.generation == generation && e.pattern == pattern) return {e.distance, e.index};
    const StandardMatch m = nearestPackedStandard(pattern, standards);
    e = {pattern, generation, static_cast<uint8_t>(m.distance), static_cast<uint8_t>(m.index)};
    return m;
}

void FrameEngine::updateStandards(const StandardSet& standards) {
    const PackedStandards now = packStandards(standards);
    if (now.rows != packed.rows) {
        packed = now;
        ++standardsGeneration;
    }
}

void FrameEngine::HelperChoice::frameTimed(double seconds) {
    if (!available_) return;
    if (!trying_) {
        // The last frames of the stretch are the ones compared with the try.
        if (left_ <= kCompared) held_ += seconds;
        if (--left_ > 0) return;
        trying_ = true;
        left_ = kWarmUp + kCompared;
        tried_ = 0;
        return;
    }
    if (left_ <= kCompared) tried_ += seconds;
    if (--left_ > 0) return;
    trying_ = false;
    if (tried_ < 0.92 * held_) {
        mode_ = 1 - mode_;
        stretch_ = kShortestStretch;
    } else {
        stretch_ = std::min(2 * stretch_, kLongestStretch);
    }
    left_ = std::max(stretch_, kCompared);
    held_ = 0;
}

void FrameEngine::waitForColumn(int column, int cells) {
    std::atomic<int>& done = columnDone[column];
    // Usually the other thread is a cell or two away: a short spin.
    for (int spins = 0; spins < 256; ++spins) {
        if (done.load(std::memory_order_acquire) >= cells) return;
#if ZXREEL_X86
        _mm_pause();
#endif
    }
    // Otherwise sleep until it has finished a cell (it may have lost its core).
    for (;;) {
        columnWaited[column].store(true, std::memory_order_seq_cst);
        const int now = done.load(std::memory_order_seq_cst);
        if (now >= cells) break;
        done.wait(now, std::memory_order_acquire);
    }
    columnWaited[column].store(false, std::memory_order_relaxed);
}

void FrameEngine::finishCell(int column, int cells) {
    columnDone[column].store(cells, std::memory_order_seq_cst);
    if (columnWaited[column].load(std::memory_order_seq_cst)) columnDone[column].notify_all();
}

FrameEngine& frameEngineOf(MainForm& form) {
    if (!form.frameEngine) form.frameEngine = std::make_shared<FrameEngine>();
    return *form.frameEngine;
}

}  // namespace zxreel
