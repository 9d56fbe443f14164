#pragma once
// The 16-colour coder: the frame's change list (the cells the refresh
// decision sends, with their errors and records), the budget step that
// doubles or halves the three error levels so that the cells offered per
// frame follow the budget, the two passes that write the listed cells as
// record halves, and the exchange of the two screens the player draws into
// in turn.
//
// A frame: beginFrame; append for every sent cell in window order;
// adaptLevels; writeChanges; finishFrame.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "coding/Notices.h"
#include "coding/RunState.h"
#include "coding/ScreenModel.h"
#include "coding/Settings.h"
#include "col16/CellKernels16.h"
#include "streams/StreamWriter.h"

namespace zxreel {

enum class ErrorLevel { Standard, Bad, Good };

// The number in the field of an error level as it reads now, if it holds
// one: a doubled level is capped by it. Without an answer, the value last
// taken from that field is the cap.
using LevelCapHook = std::function<std::optional<double>(ErrorLevel)>;

class Col16Coder {
public:
    // Room for every cell of the screen, and more.
    static constexpr int kMaxEntries = 2001;
    static constexpr int kRecordBufferBytes = 32768;

    void beginFrame();
    // Puts a sent cell on the change list.
    void append(const Col16Cell& cell);
    // The last value the frame's cell pass produced: the filler byte.
    void setLastCellValue(uint8_t v) { lastCellValue_ = v; }

    // The budget step, after the last cell of the window. `levels` are
    // changed in place; `fields` holds the levels as last taken from their
    // fields.
    void adaptLevels(ErrorLevels& levels, const ErrorLevels& fields, int32_t cellBudget, const RunCounters& counters,
                     const LevelCapHook& capHook, const NoticeSink& notices);
    // The two passes: every entry written is put into "bytes" as two record
    // halves, and the screen model learns that the screen being drawn now
    // shows it: the cells' pictures and targets are taken from `work` (by
    // default the screen model's own buffers).
    // With `showLater` the screen model is told the cells' pictures and
    // colours only by showWritten, which may run on any thread, in parts.
    void writeChanges(int32_t cellBudget, ScreenModel& screen, StreamWriter& out, RunCounters& counters,
                      const FrameBuffers* work = nullptr, bool showLater = false);
    // After writeChanges with `showLater`: the written cells first..last - 1
    // (of writtenCount()) shown on the screen being drawn, from `work` (by
    // default the screen model's own buffers).
    void showWritten(int first, int last, ScreenModel& screen, const FrameBuffers* work = nullptr) const;
    // End of the frame: when anything was written, the next frame draws into
    // the other screen. Returns whether the screens were exchanged.
    bool finishFrame(ScreenModel& screen, RunCounters& counters);

    int32_t changeCount() const { return changeCount_; }
    int32_t writtenCount() const { return writtenCount_; }
    double budgetRatio() const { return budgetRatio_; }
    bool overBudget() const { return overBudget_; }
    uint8_t lastCellValue() const { return lastCellValue_; }
    // Entry i's record and its error as appended.
    const uint8_t* record(int i) const { return recordBuffer_.data() + recordOffset_[i]; }
    int32_t recordError(int i) const { return recordErrorCopy_[i]; }

    // One record half, as the passes write it.
    void putRecordHalf(int entry, int pass, StreamWriter& out);

private:
    std::array<uint8_t, kRecordBufferBytes> recordBuffer_{};
    std::array<int32_t, kMaxEntries> recordOffset_{}, recordError_{}, recordErrorCopy_{};
    std::array<int32_t, kMaxEntries> writeOrder_{};  // entries in the order both passes take them
    std::array<int32_t, kMaxEntries> written_{};     // the entries written, in order
    int32_t changeCount_ = 0, recordFill_ = 0, writtenCount_ = 0;
    double budgetRatio_ = 0;
    bool overBudget_ = false;
    bool firstInPass_ = false;
    uint8_t lastCellValue_ = 0;
};

}  // namespace zxreel
