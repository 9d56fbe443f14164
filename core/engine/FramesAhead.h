#pragma once
// Frames made ahead of the run. The part of a frame's coding that depends on
// nothing the player's screens hold is done for the next frames of a run on
// threads of their own, one whole frame a thread, while the converter works
// on the frame in hand: the frame file is read, the colours adjusted and, in
// attribute mode, every cell's attribute chosen; in 16-colour mode the error
// diffused, the flat colours chosen and the cell records packed. What is
// left for the frame in hand (engine/Converter.cpp) measures the cells
// against the screens, decides and sends.
//
// A frame made ahead is taken only when it is the frame asked for, from the
// file asked for, made with the same settings, and that file has not changed
// since it was read; otherwise the frame is converted as always. Either way
// the streams are the same to the byte.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "coding/ScreenModel.h"
#include "coding/Settings.h"
#include "col16/CellKernels16.h"
#include "engine/FrameSource.h"
#include "format/StreamFormat.h"
#include "image/ColourAdjust.h"

namespace zxreel {

// What a frame's screen-independent part is made with, beside its file.
struct AheadSettings {
    bool mode16 = false;
    AdjustParams adjust;
    CellWindow window;
    uint8_t brightFrom = 0, brightTo = 0;  // attribute mode
    int32_t standardizeLevel = 0;          // 16-colour mode: the flat colours' threshold
    bool operator==(const AheadSettings&) const = default;
};

struct AheadFrame {
    // The frame's pictures and planes after its screen-independent part.
    FrameBuffers buffers;
    CellGrid<uint8_t> attributes{};  // attribute mode: each window cell's attribute
    CellGrid<int8_t> startPair;      // attribute mode: where each cell's search starts (a cache)
    CellGrid<PreparedCell16> cells16;  // 16-colour mode

    AheadFrame() {
        buffers.result.fill(255, 255, 255);
        for (auto& row : startPair) row.fill(-1);
    }
};

// The screen-independent part of a frame whose source picture is in
// `frame.buffers.source`, for every window cell, on the calling thread.
// `scratch` is the cell arrays of this thread.
void prepareFrameAhead(AheadFrame& frame, const AheadSettings& settings, CellArrays16& scratch);

class FramesAhead {
public:
    // `threads`: the threads that make frames ahead (at least 1).
    explicit FramesAhead(int threads);
    ~FramesAhead();
    FramesAhead(const FramesAhead&) = delete;
    FramesAhead& operator=(const FramesAhead&) = delete;

    // How many frames may be asked for at once.
    int depth() const { return static_cast<int>(slots_.size()) - 1; }

    // Frame n, made ahead from `file` with `settings`, when there is such a
    // frame, it was read well and its file has not changed since; nullptr
    // otherwise. Waits for a frame still being made. The frame is the
    // caller's until the next take or release.
    AheadFrame* take(int32_t n, const AheadSettings& settings, const std::string& file);
    // The frame taken last goes back.
    void release();
    // Frames first, first + step, ... (depth() of them; those outside the
    // frame numbers left out) to be made ahead with `settings`, each from
    // its file as frameFileName names it. Whatever was asked for before and
    // is not among them is dropped.
    void ask(int32_t first, int32_t step, const AheadSettings& settings, const std::string& filmPath,
             const std::string& digitCount);
    // Everything asked for is dropped (the frame taken stays the caller's).
    void dropAll();

private:
    struct Slot {
        enum State { Free, Queued, Working, Ready, Taken } state = Free;
        bool dropped = false;  // Working: the result is not wanted
        uint64_t order = 0;    // Queued: made in this order
        int32_t frame = 0;
        AheadSettings settings;
        std::string file;
        FileStamp stamp;
        bool loaded = false;
        std::unique_ptr<AheadFrame> data = std::make_unique<AheadFrame>();
    };
    void work();
    void drop(Slot& s);
    // Under the lock: the queued slot made first, if any.
    Slot* firstQueued();
    // Makes a queued slot, with `lock` (held) let go meanwhile.
    void make(Slot& s, std::unique_lock<std::mutex>& lock, std::vector<uint8_t>& buffer, CellArrays16& scratch);
    // Under the lock: the slot is made (or, dropped meanwhile, free again).
    void finishMaking(Slot& s, bool loaded, const FileStamp& stamp);

    std::mutex mutex_;
    std::condition_variable queued_, ready_;
    std::vector<Slot> slots_;
    Slot* taken_ = nullptr;
    uint64_t nextOrder_ = 0;
    std::vector<uint8_t> callerBuffer_;  // for a frame the caller makes itself
    CellArrays16 callerScratch_{};
    bool quit_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace zxreel
