#include "col16/Col16Coder.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "coding/Refresh.h"
#include "col16/Budget.h"

namespace zxreel {

namespace {
constexpr int32_t kTaken = std::numeric_limits<int32_t>::max();
}

void Col16Coder::beginFrame() {
    changeCount_ = 0;
    recordFill_ = 0;
    writtenCount_ = 0;
}

void Col16Coder::append(const Col16Cell& cell) {
    recordOffset_[changeCount_] = recordFill_;
    recordError_[changeCount_] = cell.cellError;
    ++changeCount_;
    std::memcpy(recordBuffer_.data() + recordFill_, cell.record, kRecordBytes);
    recordFill_ += kRecordBytes;
}

void Col16Coder::adaptLevels(ErrorLevels& levels, const ErrorLevels& fields, int32_t cellBudget,
                             const RunCounters& counters, const LevelCapHook& capHook, const NoticeSink& notices) {
    std::copy_n(recordError_.begin(), changeCount_, recordErrorCopy_.begin());
    overBudget_ = false;
    // No budget in the first three frames of a run, and none without a
    // positive per-frame budget: the levels then stay as they are and every
    // offered cell is written.
    if (counters.framesConverted <= 2 || cellBudget <= 0) return;

    // The cells sent so far against the budget of the frames converted so
    // far, in frame budgets; this frame is not counted yet.
    const int64_t surplus =
        counters.pixelCellsSent + counters.standardsSent - static_cast<int64_t>(cellBudget) * counters.framesConverted;
    budgetRatio_ = static_cast<double>(surplus) / static_cast<double>(cellBudget);

    const BudgetStep step = budgetStep(budgetRatio_, changeCount_, cellBudget);
    if (step.overBudget) {
        overBudget_ = true;
        if (notices) notices({Notice::ReportLine, "SKIPPED!"});
    }
    if (step.levels == LevelChange::Double) {
        // Each field is read again now: the user may have typed since the
        // last parse.
        auto cap = [&](ErrorLevel which) { return capHook ? capHook(which) : std::nullopt; };
        levels.standard = doubledLevel(levels.standard, cap(ErrorLevel::Standard), fields.standard);
        levels.bad = doubledLevel(levels.bad, cap(ErrorLevel::Bad), fields.bad);
        levels.good = doubledLevel(levels.good, cap(ErrorLevel::Good), fields.good);
    } else if (step.levels == LevelChange::Halve) {
        // No floor: a level of 1 becomes 0, and the next doubling makes it 1.
        levels.standard /= 2;
        levels.bad /= 2;
        levels.good /= 2;
    }
}

void Col16Coder::putRecordHalf(int entry, int pass, StreamWriter& out) {
    const uint8_t* rec = record(entry);
    out.putStreamByte(recordHalfHeader(rec[0], pass, firstInPass_));
    firstInPass_ = false;
    out.putStreamByte(rec[1]);
    const uint8_t* left = rec + 2 + 8 * pass;    // pixel columns 2p and 2p + 1
    const uint8_t* right = rec + 18 + 8 * pass;  // pixel columns 4 + 2p and 5 + 2p
    for (int i = 0; i < 8; ++i) out.putStreamByte(left[i]);
    for (int i = 0; i < 8; ++i) out.putStreamByte(right[i]);
}

void Col16Coder::writeChanges(int32_t cellBudget, ScreenModel& screen, StreamWriter& out, RunCounters& counters,
                              const FrameBuffers* work, bool showLater) {
    const FrameBuffers& from = work ? *work : screen;
    // The screen being drawn stays the same for the whole frame.
    CellGrid<int64_t>& stamps = screen.stamps();
    const int32_t n = changeCount_;
    // Both passes take the entries by ascending error, equal errors in the
    // order they were appended.
    for (int32_t i = 0; i < n; ++i) writeOrder_[i] = i;
    std::sort(writeOrder_.begin(), writeOrder_.begin() + n, [this](int32_t a, int32_t b) {
        return recordErrorCopy_[a] != recordErrorCopy_[b] ? recordErrorCopy_[a] < recordErrorCopy_[b] : a < b;
    });
    // Entries of error 0 are taken first; the ones among the first
    // n - 2 * cellBudget selections are passed over, which tops the non-zero
    // entries up to two budgets' worth. Without a budget all are written.
    const bool unlimited = cellBudget <= 0;
    const int64_t passedOverZeros = static_cast<int64_t>(n) - 2 * static_cast<int64_t>(cellBudget);

    for (int pass = 0; pass < 2; ++pass) {
        std::copy_n(recordErrorCopy_.begin(), n, recordError_.begin());
        firstInPass_ = true;
        for (int32_t k = 1; k <= n; ++k) {
            const int32_t entry = writeOrder_[k - 1];
            const int32_t error = recordError_[entry];
            recordError_[entry] = kTaken;
            const uint8_t* rec = record(entry);
            const int row = rec[0], column = rec[1];

            bool write = stamps[row][column] == kNeverSent;
            if (!overBudget_) write = write || error != 0 || unlimited || passedOverZeros < k;
            if (!write) continue;

            out.soundBlockRule();
            putRecordHalf(entry, pass, out);
            if (pass == 1) {
                // The screen being drawn now shows the cell.
                ++counters.pixelCellsSent;
                ++writtenCount_;
                stamps[row][column] = counters.framesConverted;
                written_[writtenCount_ - 1] = entry;
                if (!showLater) showWritten(writtenCount_ - 1, writtenCount_, screen, &from);
            }
            out.fillerRule(lastCellValue_);
        }
    }
}

void Col16Coder::showWritten(int first, int last, ScreenModel& screen, const FrameBuffers* work) const {
    const FrameBuffers& from = work ? *work : screen;
    Plane &shownB = screen.shownB(), &shownG = screen.shownG(), &shownR = screen.shownR();
    for (int i = first; i < last; ++i) {
        const uint8_t* rec = record(written_[i]);
        const int row = rec[0], column = rec[1];
        // The screen being drawn now shows the cell, in the colours it was
        // adjusted to (and the error diffused into it).
        screen.showCell(column, row, from.result);
        for (int py = 0; py < 8; ++py) {
            const int x = column * 8, y = row * 8 + py;
            std::memcpy(&shownB.at(x, y), &from.targetB.v[y + 1][x + 1], 8 * sizeof(int32_t));
            std::memcpy(&shownG.at(x, y), &from.targetG.v[y + 1][x + 1], 8 * sizeof(int32_t));
            std::memcpy(&shownR.at(x, y), &from.targetR.v[y + 1][x + 1], 8 * sizeof(int32_t));
        }
    }
}

bool Col16Coder::finishFrame(ScreenModel& screen, RunCounters& counters) {
    ++counters.framesConverted;
    if (writtenCount_ == 0) return false;  // the next frame draws into the same screen again
    // Each screen's picture, stamps and shown planes travel together; the
    // next frame measures against the screen that was not drawn in this one.
    screen.swapScreens();
    ++counters.outputFrames;
    return true;
}

}  // namespace zxreel
