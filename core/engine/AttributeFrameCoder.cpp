#include "engine/AttributeFrameCoder.h"

#include "attrmode/AttributeChoice.h"
#include "attrmode/AttributeSearch.h"
#include "engine/FramesAhead.h"

namespace zxreel {

AttributeFrameCoder::AttributeFrameCoder() {
    for (auto& row : startPair_) row.fill(-1);
}

StandardMatch AttributeFrameCoder::MatchCache::find(uint64_t pattern, const AttributeCoder& coder) {
    Entry& e = entries[(pattern * 0x9E3779B97F4A7C15ull) >> 54];
    const uint32_t generation = coder.standardsGeneration();
    if (e.generation == generation && e.pattern == pattern) return {e.distance, e.index};
    const StandardMatch m = coder.nearestStandard(pattern);
    e = {pattern, generation, static_cast<uint8_t>(m.distance), static_cast<uint8_t>(m.index)};
    return m;
}

void AttributeFrameCoder::beginFrame(const FrameSettings& frame) { coder_.beginFrame(frame); }

void AttributeFrameCoder::takeAhead(FrameJob& job) { coder_.attributes = job.ahead->attributes; }

// Every cell's colours adjusted and its attribute chosen. The cells are
// independent of each other.
void AttributeFrameCoder::firstPass(FrameJob& job, int cx, int top, int bottom, int worker, CellPath path) {
    FrameBuffers& b = job.buffers;
    CellArrays16& a = arrays_[worker];
    const uint8_t brightFrom = job.frame.brightFrom(), brightTo = job.frame.brightTo();
    for (int cy = top; cy <= bottom; ++cy) {
        adjustCellTo(job.adjust, b.source, b.result, b.targetB, b.targetG, b.targetR, cx, cy, a.B, a.G, a.R);
        if (path == CellPath::Plain) {
            coder_.attributes[cy][cx] = chooseAttributeOf(a.B, a.G, a.R, brightFrom, brightTo);
        } else {
            int8_t& start = startPair_[cy][cx];
            const int pair = bestAttributePair(a.B, a.G, a.R, brightFrom, brightTo, start);
            if (pair >= 0) start = static_cast<int8_t>(pair);
            coder_.attributes[cy][cx] = attributeOfPair(pair);
        }
    }
}

// The pixel decision and the standards match of every cell. Each depends on
// the cell alone (its attribute and its own pixels of the result picture and
// the screen, which only its own sending changes).
void AttributeFrameCoder::secondPass(FrameJob& job, int cx, int top, int bottom, int worker, CellPath path,
                                     ColumnGate*) {
    ScreenModel& s = job.screen;
    const CodingSettings& set = job.settings;
    MatchCache& cache = matchCaches_[worker];
    for (int cy = top; cy <= bottom; ++cy) {
        uint8_t* result = job.buffers.result.pixel(cx * 8, cy * 8);
        const uint8_t* screen = s.screen().pixel(cx * 8, cy * 8);
        const uint8_t attr = coder_.attributes[cy][cx];
        if (path == CellPath::Plain)
            cells_[cy][cx] = renderAttrCell(attr, result, screen, set.ditherLow, set.ditherHigh, set.standardizeLevel,
                                            coder_.standards(),
                                            [&](uint64_t pattern) { return coder_.nearestStandard(pattern); });
        else
            cells_[cy][cx] = renderAttrCell(attr, result, screen, set.ditherLow, set.ditherHigh, set.standardizeLevel,
                                            coder_.standards(),
                                            [&](uint64_t pattern) { return cache.find(pattern, coder_); });
    }
}

// Each cell's refresh decision and sending, in the window's order.
void AttributeFrameCoder::sendCells(FrameJob& job, PhaseTimer& timer) {
    const CellWindow& w = job.settings.window;
    for (int cx = w.left; cx <= w.right; ++cx)
        for (int cy = w.top; cy <= w.bottom; ++cy) {
            if (cx == w.right && cy == w.bottom) timer.switchTo(job.times.sendAndWrite);
            coder_.decideAndSend(cx, cy, cells_[cy][cx], job.screen, job.settings, job.out, job.counters,
                                 &job.buffers);
        }
}

FrameOutcome AttributeFrameCoder::endFrame(FrameJob& job) {
    coder_.closeFrameRun(job.out);
    FrameOutcome end;
    end.shown = true;
    end.streamEnd = job.out.streamBytes();
    return end;
}

bool AttributeFrameCoder::finishFrame(FrameJob& job) {
    ++job.counters.framesConverted;
    ++job.counters.outputFrames;
    return false;
}

}  // namespace zxreel
