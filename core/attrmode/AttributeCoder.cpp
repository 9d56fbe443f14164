#include "attrmode/AttributeCoder.h"

#include "coding/Refresh.h"

namespace zxreel {

AttributeCoder::AttributeCoder() : packed_(packStandards(standards_)) {}

void AttributeCoder::setTables(const CodeTable& codeTable, const QImage& standardsPicture) {
    codeTable_ = codeTable;
    decodeStandards(standardsPicture, standards_);
    packed_ = packStandards(standards_);
    ++generation_;
    standardUse.fill(0);
}

void AttributeCoder::setStandards(const StandardSet& standards) {
    standards_ = standards;
    packed_ = packStandards(standards_);
    ++generation_;
}

void AttributeCoder::beginFrame(const FrameSettings& frame) {
    blackAndWhite_ = frame.blackAndWhite();
    skipLimit_ = frame.skipLimit();
    skipRun_ = 0;
}

void AttributeCoder::decideAndSend(int cx, int cy, const AttrCell& cell, ScreenModel& screen,
                                   const CodingSettings& settings, StreamWriter& out, RunCounters& counters,
                                   const FrameBuffers* work) {
    const int64_t stamp = screen.stamps()[cy][cx];
    RefreshInput in = refreshThresholds(settings);
    in.lastRefresh = stamp;
    in.age = counters.framesConverted - stamp;
    in.error = cell.changeError;
    in.replaced = cell.standardTaken;
    in.replacementDistance = cell.matchDistance;
    in.boundedRun = true;
    in.skipRun = skipRun_;
    in.skipLimit = skipLimit_;
    if (!refreshNeeded(in)) {
        ++skipRun_;
        return;
    }
    // The screen now shows the cell as it was rendered (with a taken
    // standard's rendering).
    screen.stamps()[cy][cx] = counters.framesConverted;
    screen.showCell(cx, cy, work ? work->result : screen.result);
    emitCell(cy, cx, cell, out, counters);
}

void AttributeCoder::emitCell(int row, int column, const AttrCell& cell, StreamWriter& out, RunCounters& counters) {
    if (cell.standardTaken) {
        ++standardUse[cell.matchIndex];
        // Standard character 0 always goes out in plain black and white.
        if (cell.matchIndex == 0) attributes[row][column] = kStandardZeroAttribute;
        if (!(blackAndWhite_ && cell.matchIndex == 0)) {
            out.putStandByte(static_cast<uint8_t>(cell.matchIndex));
            ++counters.standardsSent;
        }
    } else {
        for (int p = 0; p < 4; ++p) out.putStreamByte(patternCode(cell.pattern[2 * p], cell.pattern[2 * p + 1], codeTable_));
        ++counters.pixelCellsSent;
    }

    if (blackAndWhite_) {
        // One code tells both the run before the cell and the kind of cell.
        ++skipRunHistogram[skipRun_];
        int code = skipRun_;
        if (cell.standardTaken) code += cell.matchIndex == 0 ? kBlackWhiteBlankBase : kBlackWhiteStandardBase;
        out.putAttrByte(static_cast<uint8_t>(code));
    } else {
        if (skipRun_ > 0) {
            ++skipRunHistogram[skipRun_];
            out.putAttrByte(static_cast<uint8_t>(kSkipCodeBase + skipRun_));
        }
        out.putAttrByte(attributeCode(attributes[row][column], cell.standardTaken));
    }
    skipRun_ = 0;
}

void AttributeCoder::closeFrameRun(StreamWriter& out) {
    if (skipRun_ <= 0) return;
    ++skipRunHistogram[skipRun_];
    out.putAttrByte(blackAndWhite_ ? kBlackWhiteFrameEnd : static_cast<uint8_t>(kSkipCodeBase + skipRun_));
    skipRun_ = 0;
}

}  // namespace zxreel
