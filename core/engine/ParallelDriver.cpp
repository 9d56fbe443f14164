#include "engine/ParallelDriver.h"

#include <algorithm>
#include <array>
#include <chrono>

namespace zxreel {

static_assert(WorkerPool::kMaxThreads <= FrameCoder::kWorkers, "every thread of the pool has its scratch");

ParallelDriver::ParallelDriver(int threads)
    : pool_((threads > 0 ? std::min(threads, WorkerPool::kMaxThreads) : WorkerPool::usefulThreads()) - 1),
      threadChoice_(pool_.threads()) {
    runChunks_ = [this](int chunks, const std::function<void(int, int)>& fn) {
        auto call = [&fn](int chunk, int worker) { fn(chunk, worker); };
        pool_.run(chunks, call, WorkerPool::Order::FromBothEnds, threadChoice_.threads());
    };
}

ParallelDriver::ThreadChoice::ThreadChoice(int most) {
    most = std::max(1, most);
    countN_ = 0;
    for (int c = 1; c < most && countN_ + 1 < static_cast<int>(counts_.size()); c *= 2) counts_[countN_++] = c;
    counts_[countN_++] = most;
    // Four threads first (or as many as there are): most of what more can
    // give on a quiet machine, little to lose on a busy one; the tries find
    // out which count is the fastest here.
    held_ = tried_ = std::min(2, countN_ - 1);
    nextTry_ = countN_ - 1;  // the first try is one thread
}

void ParallelDriver::ThreadChoice::frameTimed(double seconds) {
    if (countN_ < 2) return;
    if (!trying_) {
        // The last frames of the stretch are the ones compared with the try.
        if (left_ <= kCompared) heldTime_ += seconds;
        if (--left_ > 0) return;
        // Every other count in turn (neighbours alone can hide a better one
        // further off when the machine is busy).
        nextTry_ = (nextTry_ + 1) % countN_;
        if (nextTry_ == held_) nextTry_ = (nextTry_ + 1) % countN_;
        tried_ = nextTry_;
        trying_ = true;
        left_ = kWarmUp + kCompared;
        triedTime_ = 0;
        return;
    }
    if (left_ <= kCompared) triedTime_ += seconds;
    if (--left_ > 0) return;
    trying_ = false;
    if (triedTime_ < 0.92 * heldTime_) {
        held_ = tried_;
        stretch_ = kShortestStretch;
    } else {
        stretch_ = std::min(2 * stretch_, kLongestStretch);
    }
    left_ = std::max(stretch_, kCompared);
    heldTime_ = 0;
}

// Independent cells are shared between the threads in bands of whole rows,
// as many bands as threads: the coders keep a byte or so a cell in grids of
// rows, so that threads on neighbouring columns would keep taking cache lines
// from each other, and a band's pictures and planes are read and written
// together. The bands start on even rows (two rows of such a grid fill a
// cache line).
// When a second-pass cell waits for the column on its left (the coder says
// so), all the threads take whole columns from the left and the gate keeps
// the order. What is sent goes out cell by cell in the window's order.
void ParallelDriver::runPasses(FrameJob& job, FrameCoder& coder, PhaseTimer& timer) {
    const CellWindow& w = job.settings.window;
    // A frame is timed from its passes to the next frame's: the whole frame,
    // its loading and its sequential part included, where helpers that
    // keep processors busy would cost too. Longer gaps are not a run's
    // frames (previews): not timed.
    const auto now = std::chrono::steady_clock::now();
    if (timedFrom_) {
        const double seconds = std::chrono::duration<double>(now - *timedFrom_).count();
        if (seconds < 0.05) threadChoice_.frameTimed(seconds);
    }
    timedFrom_ = now;
    const int use = threadChoice_.threads();
    // A band of rows for each thread, starting on even rows.
    const int rows = w.rows();
    const int wanted = std::max(1, std::min(use, (rows + 1) / 2));
    int bands = 0;
    std::array<int, kCellRows + 1> bandTop{};
    for (int b = 0; b < wanted; ++b) {
        int top = w.top + rows * b / wanted;
        if (b > 0) top = std::min(w.bottom + 1, (top + 1) & ~1);
        if (b > 0 && top <= bandTop[bands - 1]) continue;
        bandTop[bands++] = top;
    }
    bandTop[bands] = w.bottom + 1;
    if (job.ahead) {
        // The first pass was made ahead; the cells of the second are
        // independent then.
        coder.takeAhead(job);
    } else {
        auto first = [&](int band, int worker) {
            for (int cx = w.left; cx <= w.right; ++cx)
                coder.firstPass(job, cx, bandTop[band], bandTop[band + 1] - 1, worker, CellPath::Cached);
        };
        pool_.run(bands, first, WorkerPool::Order::FromBothEnds, bands);
    }
    timer.switchTo(job.times.secondPass);

    if (job.ahead || coder.secondPassOrder() == FrameCoder::CellOrder::Independent) {
        auto second = [&](int band, int worker) {
            for (int cx = w.left; cx <= w.right; ++cx)
                coder.secondPass(job, cx, bandTop[band], bandTop[band + 1] - 1, worker, CellPath::Cached, nullptr);
        };
        pool_.run(bands, second, WorkerPool::Order::FromBothEnds, bands);
    } else {
        gate_.reset(w.columns());
        auto second = [&](int chunk, int worker) {
            coder.secondPass(job, w.left + chunk, w.top, w.bottom, worker, CellPath::Cached, &gate_);
        };
        // More than two threads on the wavefront only wait for each other
        // (each cell hands its error to the next column's cells).
        pool_.run(w.columns(), second, WorkerPool::Order::Ascending, std::min(use, 2));
    }
    coder.sendCells(job, timer);
}

}  // namespace zxreel
