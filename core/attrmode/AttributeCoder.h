#pragma once
// The attribute-mode coder: its tables (pattern codes, standard characters),
// the attribute of every window cell in the frame, the run of skipped cells,
// and what a sent cell and a frame's last skip run leave in the streams.
//
// A frame: the first pass sets `attributes` for every window cell; the
// second pass renders each cell (renderAttrCell) and hands it to
// decideAndSend in window order; closeFrameRun ends the frame.
#include <QImage>
#include <array>
#include <cstdint>

#include "attrmode/CellKernels.h"
#include "attrmode/Standards.h"
#include "attrmode/Tables.h"
#include "coding/RunState.h"
#include "coding/ScreenModel.h"
#include "coding/Settings.h"
#include "streams/StreamWriter.h"

namespace zxreel {

class AttributeCoder {
public:
    AttributeCoder();

    // ---- Tables, set at start-up ---------------------------------------------
    void setTables(const CodeTable& codeTable, const QImage& standardsPicture);
    // Another standard set (the use counts stay).
    void setStandards(const StandardSet& standards);
    const CodeTable& codeTable() const { return codeTable_; }
    const StandardSet& standards() const { return standards_; }
    // The standards packed for the match, and a number that changes whenever
    // they change (match caches keep it with their entries).
    const PackedStandards& packedStandards() const { return packed_; }
    uint32_t standardsGeneration() const { return generation_; }
    StandardMatch nearestStandard(uint64_t pattern) const { return nearestPackedStandard(pattern, packed_); }

    // How often each standard was sent, since the tables were set.
    std::array<int64_t, 256> standardUse{};
    // Runs of skipped cells by length, since it was last cleared (at Start).
    std::array<int64_t, 256> skipRunHistogram{};

    // The attribute chosen for each window cell in the frame's first pass.
    CellGrid<uint8_t> attributes{};

    // ---- One frame --------------------------------------------------------------
    void beginFrame(const FrameSettings& frame);
    // The refresh decision of cell (cx, cy) and, when it is sent, the screen
    // model's update and its codes in the streams. The cell's rendering is
    // taken from `work` (by default the screen model's own buffers).
    void decideAndSend(int cx, int cy, const AttrCell& cell, ScreenModel& screen, const CodingSettings& settings,
                       StreamWriter& out, RunCounters& counters, const FrameBuffers* work = nullptr);
    // The skip run still open at the end of the frame's cell pass.
    void closeFrameRun(StreamWriter& out);

    int32_t skipRun() const { return skipRun_; }

    // The codes of a sent cell (its refresh stamp and screen already brought
    // up to date): `stands`, pattern codes and the "attrs" codes.
    void emitCell(int row, int column, const AttrCell& cell, StreamWriter& out, RunCounters& counters);

private:
    CodeTable codeTable_{};
    StandardSet standards_{};
    PackedStandards packed_;
    uint32_t generation_ = 1;
    bool blackAndWhite_ = false;
    int32_t skipLimit_ = 0;
    int32_t skipRun_ = 0;
};

}  // namespace zxreel
