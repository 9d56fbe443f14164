#include "engine/Col16FrameCoder.h"

#include <algorithm>

#include "engine/FramesAhead.h"
#include "format/StreamFormat.h"

namespace zxreel {

Col16FrameCoder::Col16FrameCoder(CodingSettings& settings, const LevelCapHook& levelCap, const NoticeSink& notices)
    : settings_(settings), levelCap_(levelCap), notices_(notices) {}

void Col16FrameCoder::beginFrame(const FrameSettings&) { coder_.beginFrame(); }

// Every cell's colours adjusted; the colours are chosen in the second pass.
void Col16FrameCoder::firstPass(FrameJob& job, int cx, int top, int bottom, int worker, CellPath) {
    FrameBuffers& b = job.buffers;
    CellArrays16& a = arrays_[worker];
    for (int cy = top; cy <= bottom; ++cy)
        adjustCellTo(job.adjust, b.source, b.result, b.targetB, b.targetG, b.targetR, cx, cy, a.B, a.G, a.R);
}

// Every cell quantised, its flat colour tried and its refresh decided. With a
// gate, a cell waits until the column on its left has finished the cell
// beside it and the one below that: then every share of error it receives
// has arrived, and the shares it passes back into that column land after the
// cells there are done, as in a pass cell by cell.
void Col16FrameCoder::secondPass(FrameJob& job, int cx, int top, int bottom, int worker, CellPath, ColumnGate* gate) {
    if (job.ahead) {
        // Quantised ahead: what is left depends on the cell alone.
        for (int cy = top; cy <= bottom; ++cy)
            cells_[cy][cx] = finishPreparedCell(cx, cy, job.ahead->cells16[cy][cx], job.screen, job.settings,
                                                job.counters.framesConverted);
        return;
    }
    const CellWindow& w = job.settings.window;
    const int rows = w.rows(), column = cx - w.left;
    CellArrays16& a = arrays_[worker];
    for (int j = top - w.top; j <= bottom - w.top; ++j) {
        const int cy = w.top + j;
        if (gate && column > 0) gate->waitFor(column - 1, std::min(j + 2, rows));
        cells_[cy][cx] = codeCol16Cell(cx, cy, job.screen, job.settings, job.counters.framesConverted, a);
        if (gate) gate->finished(column, j + 1);
    }
}

// The change list in the window's order.
void Col16FrameCoder::sendCells(FrameJob& job, PhaseTimer& timer) {
    const CellWindow& w = job.settings.window;
    timer.switchTo(job.times.sendAndWrite);
    for (int cx = w.left; cx <= w.right; ++cx)
        for (int cy = w.top; cy <= w.bottom; ++cy)
            if (cells_[cy][cx].sent) coder_.append(cells_[cy][cx]);
    coder_.setLastCellValue(cells_[w.bottom][w.right].lastValue);
}

FrameOutcome Col16FrameCoder::endFrame(FrameJob& job) {
    coder_.adaptLevels(settings_.levels, settings_.levelFields, job.frame.cellBudget, job.counters, levelCap_, notices_);
    coder_.writeChanges(job.frame.cellBudget, job.screen, job.out, job.counters, &job.buffers,
                        job.runChunks != nullptr);
    if (job.runChunks) {
        // The written cells' pictures and colours onto the screen model, in
        // parts on the driver's threads (each cell is its own).
        constexpr int kCellsAPart = 32;
        const int n = coder_.writtenCount(), parts = (n + kCellsAPart - 1) / kCellsAPart;
        (*job.runChunks)(parts, [&](int part, int) {
            coder_.showWritten(part * kCellsAPart, std::min(n, (part + 1) * kCellsAPart), job.screen, &job.buffers);
        });
    }
    FrameOutcome end;
    end.shown = coder_.writtenCount() > 0;
    end.overBudget = coder_.overBudget();
    end.streamEnd = job.out.streamBytes();
    // The player has the whole picture at the end of its last record half
    // (the filler after it not counted).
    if (end.shown) end.streamEnd = endOfRecordHalf(end.streamEnd);
    return end;
}

bool Col16FrameCoder::finishFrame(FrameJob& job) { return coder_.finishFrame(job.screen, job.counters); }

}  // namespace zxreel
