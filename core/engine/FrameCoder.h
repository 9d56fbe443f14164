#pragma once
// The coder of a run as the converter and the cell drivers see it: one
// implementation for attribute mode (AttributeFrameCoder.h) and one for
// 16-colour mode (Col16FrameCoder.h). The drivers decide which thread works
// on which window column and when; the coder does the work of a column of a
// pass and the parts of a frame that go in the window's order.
//
// A frame: beginFrame; firstPass for every window cell; secondPass for
// every window cell (in the order secondPassOrder allows); sendCells;
// endFrame; the converter's previews; finishFrame.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

#include "coding/RunState.h"
#include "coding/ScreenModel.h"
#include "coding/Settings.h"
#include "engine/FrameOutcome.h"
#include "image/ColourAdjust.h"
#include "streams/StreamWriter.h"

namespace zxreel {

struct AheadFrame;

// Runs fn(chunk, worker) for every chunk in [0, chunks) on the driver's
// threads, worker 0 being the calling thread, and returns when all are done.
using ChunkRunner = std::function<void(int chunks, const std::function<void(int chunk, int worker)>& fn)>;

// What the passes of one frame work on.
struct FrameJob {
    ScreenModel& screen;
    // The frame's pictures and planes: the screen model's own, or those of
    // the frame made ahead (`ahead`).
    FrameBuffers& buffers;
    const CodingSettings& settings;
    const FrameSettings& frame;
    AdjustParams adjust;
    StreamWriter& out;
    RunCounters& counters;
    RunTimes& times;
    // The frame's screen-independent part, when it was made ahead
    // (engine/FramesAhead.h): only the second pass and what follows are left.
    AheadFrame* ahead = nullptr;
    // The parallel driver's threads for the end of the frame, when it has
    // them (nullptr: everything on the calling thread).
    const ChunkRunner* runChunks = nullptr;
};

// A millisecond clock for the time totals.
int64_t clockMs();

// Adds the time from its start to one time total, then (after switchTo) to
// the next, until it stops or goes out of scope.
class PhaseTimer {
public:
    explicit PhaseTimer(int64_t& total) : total_(&total), mark_(clockMs()) {}
    ~PhaseTimer() { stop(); }
    PhaseTimer(const PhaseTimer&) = delete;
    PhaseTimer& operator=(const PhaseTimer&) = delete;
    void switchTo(int64_t& total) {
        const int64_t now = clockMs();
        if (total_) *total_ += now - mark_;
        mark_ = now;
        total_ = &total;
    }
    void stop() {
        if (total_) *total_ += clockMs() - mark_;
        total_ = nullptr;
    }

private:
    int64_t* total_;
    int64_t mark_;
};

// Progress of the window columns in a second pass where a cell waits for
// the column on its left: the cells finished in each column, and a flag a
// waiting thread sets so that the column's thread wakes it.
class ColumnGate {
public:
    // Before a pass: no column has finished a cell.
    void reset(int columns);
    // Waits until window column `column` (counted from the window's left)
    // has finished `cells` cells.
    void waitFor(int column, int cells);
    // Column `column` has finished `cells` cells.
    void finished(int column, int cells);

private:
    std::array<std::atomic<int>, kCellColumns> done_{};
    std::array<std::atomic<bool>, kCellColumns> waited_{};
};

// How a pass works a cell: the plain way, or with the coder's caches (the
// same result, faster).
enum class CellPath { Plain, Cached };

class FrameCoder {
public:
    // The threads a pass may use, each with scratch of its own.
    static constexpr int kWorkers = 16;

    virtual ~FrameCoder() = default;

    // How the cells of the second pass depend on each other.
    enum class CellOrder {
        Independent,      // each cell on its own: the columns in any order, at once
        AfterLeftColumn,  // a cell needs the cell beside it and the one below that in the column on its left
    };
    virtual CellOrder secondPassOrder() const = 0;

    // The start of a frame (before its picture is looked for).
    virtual void beginFrame(const FrameSettings& frame) = 0;
    // The frame's first pass was made ahead (job.ahead): what the coder
    // keeps of it is taken from there.
    virtual void takeAhead(FrameJob&) {}
    // First pass over the cells of window column `cx` in rows top..bottom,
    // on thread `worker`: every cell's colours adjusted, and what the coder
    // chooses before a cell is rendered. The cells are independent.
    virtual void firstPass(FrameJob& job, int cx, int top, int bottom, int worker, CellPath path) = 0;
    // Second pass over the cells of window column `cx` in rows top..bottom
    // (the whole column when the order is AfterLeftColumn), on thread
    // `worker`: every cell rendered, its replacement tried and its refresh
    // decided where that depends on the cell alone. `gate` is given by a
    // driver whose threads may work on neighbouring columns at once, when
    // the order is AfterLeftColumn. For a frame made ahead the cells are
    // independent.
    virtual void secondPass(FrameJob& job, int cx, int top, int bottom, int worker, CellPath path,
                            ColumnGate* gate) = 0;
    // The cells in the window's order: what each sends, into the streams or
    // onto the change list. Switches `timer` to RunTimes::sendAndWrite at
    // the last cell.
    virtual void sendCells(FrameJob& job, PhaseTimer& timer) = 0;
    // The end of the frame's output, after the last cell: what the frame did
    // (all but its number).
    virtual FrameOutcome endFrame(FrameJob& job) = 0;
    // The frame's last step, after the previews have been taken: the frame
    // counters and, in 16-colour mode, the exchange of the screens. Returns
    // whether the screens were exchanged.
    virtual bool finishFrame(FrameJob& job) = 0;
    // The cell budget a frame is coded to, where the mode has one.
    virtual std::optional<int32_t> cellBudget(const FrameSettings& frame) const = 0;
};

}  // namespace zxreel
