#pragma once
// The cell passes shared between the pool's threads, with the coder's caches, which
// make them fast. None of it changes what a frame writes: the serial driver
// is the measure.
#include <array>
#include <chrono>
#include <functional>
#include <optional>

#include "engine/CellPasses.h"
#include "engine/WorkerPool.h"

namespace zxreel {

class ParallelDriver {
public:
    // threads: how many threads share the parallel phases (1 to
    // WorkerPool::kMaxThreads; 0 picks what the machine has).
    explicit ParallelDriver(int threads = 0);

    // Both passes and the sending (only the second pass and the sending for
    // a frame made ahead, job.ahead). `timer` runs for the first pass (the
    // RunTimes::firstPass) and is left on RunTimes::sendAndWrite.
    void runPasses(FrameJob& job, FrameCoder& coder, PhaseTimer& timer);

    // How many threads to use. On a machine where other programs keep the
    // processors busy, a helper gets a processor only now and then, and
    // frames can take longer with more threads than with fewer; small
    // windows gain little from many. So the driver times the frames (from
    // one frame's passes to the next's), now and then tries another count
    // (1, 2, 4, 8, ... and the most, each in turn, one first) and keeps
    // whichever was clearly faster; the longer a count holds, the less often
    // another is tried. It starts with four.
    class ThreadChoice {
    public:
        explicit ThreadChoice(int most);
        int threads() const { return counts_[trying_ ? tried_ : held_]; }
        void frameTimed(double seconds);

    private:
        static constexpr int kCompared = 16;  // frames timed on each side
        static constexpr int kWarmUp = 2;     // frames after a switch not counted
        static constexpr int kShortestStretch = 64, kLongestStretch = 4096;
        std::array<int, 8> counts_{};
        int countN_ = 1;
        int held_ = 0, tried_ = 0;  // indices into counts_
        bool trying_ = false;
        int nextTry_ = 0;           // the count tried last (tries go round all of them)
        int stretch_ = kCompared, left_ = kCompared;
        double heldTime_ = 0, triedTime_ = 0;
    };

    int threads() const { return pool_.threads(); }
    // Independent chunks of work at the end of a frame, on as many threads
    // as the passes use now.
    const ChunkRunner& chunkRunner() const { return runChunks_; }

private:
    WorkerPool pool_;
    ThreadChoice threadChoice_;
    std::optional<std::chrono::steady_clock::time_point> timedFrom_;  // the last frame's start
    ColumnGate gate_;
    ChunkRunner runChunks_;
};

}  // namespace zxreel
