// 16-colour mode: the frame's change list, the budget that steers the three
// error levels, and the two passes that write the listed cells.
#include "col16/ChangeList.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "app/MainForm.h"
#include "app/NumberParse.h"
#include "col16/CellKernels16.h"
#include "col16/Records.h"

namespace zxreel {

namespace {
constexpr int32_t kTaken = std::numeric_limits<int32_t>::max();
constexpr int64_t kNeverSent = -100;
}  // namespace

BudgetStep budgetStep(double ratio, int32_t changeCount, int32_t maxChrs) {
    BudgetStep s{false, LevelChange::None};
    s.overBudget = ratio > 2.0 && changeCount > maxChrs;
    if (ratio > 1.0 || (ratio > -1.0 && changeCount > maxChrs)) s.levels = LevelChange::Double;
    else if ((ratio <= 0.0 && changeCount < maxChrs) || ratio <= -1.0) s.levels = LevelChange::Halve;
    return s;
}

int32_t doubledLevel(int32_t level, std::optional<double> fieldNumber, int32_t lastFieldValue) {
    int64_t v = static_cast<int64_t>(level) * 2;
    if (v == 0) v = 1;
    const double cap = fieldNumber ? *fieldNumber : static_cast<double>(lastFieldValue);
    if (static_cast<double>(v) > cap) v = truncToInt32(cap);
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

void MainForm::appendChange(int cx, int cy) {
    recordOffset[changeCount] = recordFill;
    recordError[changeCount] = cellError;
    ++changeCount;
    packCellRecord(cx, cy, cellColour, recordBuffer.data() + recordFill);
    recordFill += kRecordBytes;
    // The last value packed is the left pixel of row 7, column 6; once the
    // cell is on the list that is what the stream's filler bytes carry.
    lastCellValue = cellColour[62];
    // The target planes now hold what the shown planes receive if the cell is
    // written: its adjusted colour (plus whatever later cells diffuse into it).
    setCellTargets(cx, cy, cellB, cellG, cellR, targetB, targetG, targetR);
}

void setCellTargets(int cx, int cy, const uint8_t* B, const uint8_t* G, const uint8_t* R, Plane& targetB,
                    Plane& targetG, Plane& targetR) {
    for (int py = 0; py < 8; ++py) {
        int32_t* tb = &targetB.at(cx * 8, cy * 8 + py);
        int32_t* tg = &targetG.at(cx * 8, cy * 8 + py);
        int32_t* tr = &targetR.at(cx * 8, cy * 8 + py);
        for (int px = 0; px < 8; ++px) {
            const int i = py * 8 + px;
            tb[px] = B[i];
            tg[px] = G[i];
            tr[px] = R[i];
        }
    }
}

void MainForm::adaptLevels() {
    std::copy_n(recordError.begin(), changeCount, recordErrorCopy.begin());
    overBudget = false;
    // No budget in the first three frames of a run, and none without a
    // positive per-frame budget: the levels then stay as they are and every
    // offered cell is written.
    if (idealFrames <= 2 || maxChrs <= 0) return;

    // The cells sent so far against the budget of the frames converted so
    // far, in frame budgets; this frame is not counted yet.
    const int64_t surplus = charsSent + standardsSent - static_cast<int64_t>(maxChrs) * idealFrames;
    budgetRatio = static_cast<double>(surplus) / static_cast<double>(maxChrs);

    const BudgetStep step = budgetStep(budgetRatio, changeCount, maxChrs);
    if (step.overBudget) {
        overBudget = true;
        Memo1.add("SKIPPED!");
    }
    if (step.levels == LevelChange::Double) {
        // Each field is read again now: the user may have typed since the
        // last parse.
        stdErrorLevel = doubledLevel(stdErrorLevel, parseNumber(text(Edit::edStErrorLevel)), stdErrorLevelField);
        badErrorLevel = doubledLevel(badErrorLevel, parseNumber(text(Edit::edBadErrorLevel)), badErrorLevelField);
        goodErrorLevel = doubledLevel(goodErrorLevel, parseNumber(text(Edit::edGoodErrorLevel)), goodErrorLevelField);
    } else if (step.levels == LevelChange::Halve) {
        // No floor: a level of 1 becomes 0, and the next doubling makes it 1.
        stdErrorLevel /= 2;
        badErrorLevel /= 2;
        goodErrorLevel /= 2;
    }
}

void MainForm::writeChanges() {
    const int32_t n = changeCount;
    // Both passes take the entries by ascending error, equal errors in the
    // order they were appended.
    for (int32_t i = 0; i < n; ++i) writeOrder[i] = i;
    std::sort(writeOrder.begin(), writeOrder.begin() + n, [this](int32_t a, int32_t b) {
        return recordErrorCopy[a] != recordErrorCopy[b] ? recordErrorCopy[a] < recordErrorCopy[b] : a < b;
    });
    // Entries of error 0 are taken first; the ones among the first
    // n - 2 * maxChrs selections are passed over, which tops the non-zero
    // entries up to two budgets' worth. Without a budget all are written.
    const bool unlimited = maxChrs <= 0;
    const int64_t passedOverZeros = static_cast<int64_t>(n) - 2 * static_cast<int64_t>(maxChrs);

    for (int pass = 0; pass < 2; ++pass) {
        std::copy_n(recordErrorCopy.begin(), n, recordError.begin());
        firstInPass = true;
        for (int32_t k = 1; k <= n; ++k) {
            const int32_t entry = writeOrder[k - 1];
            const int32_t error = recordError[entry];
            recordError[entry] = kTaken;
            const uint8_t* rec = recordBuffer.data() + recordOffset[entry];
            const int row = rec[0], column = rec[1];

            bool write = (*lastRefresh)[row][column] == kNeverSent;
            if (!overBudget) write = write || error != 0 || unlimited || passedOverZeros < k;
            if (!write) continue;

            soundBlockRule();
            putRecordHalf(entry, pass);
            if (pass == 1) {
                // The screen being drawn now shows the cell.
                ++charsSent;
                ++writtenCount;
                (*lastRefresh)[row][column] = idealFrames;
                for (int py = 0; py < 8; ++py) {
                    const int y = row * 8 + py;
                    std::memcpy(screenImage->row(y) + column * 24, resultImage.row(y) + column * 24, 24);
                    for (int px = 0; px < 8; ++px) {
                        const int x = column * 8 + px;
                        shownB->at(x, y) = targetB.at(x, y);
                        shownG->at(x, y) = targetG.at(x, y);
                        shownR->at(x, y) = targetR.at(x, y);
                    }
                }
            }
            fillerRule();
        }
    }
}

}  // namespace zxreel
