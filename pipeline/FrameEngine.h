#pragma once
// What the frame driver keeps besides the form's own state to convert a
// frame quickly: the worker threads, per-thread cell arrays, the pair each
// cell's attribute search starts with, and the per-cell results of attribute
// mode's second pass, computed for all cells before the cells are decided
// in order. None of it changes what a frame writes.
#include <array>
#include <atomic>
#include <cstdint>

#include "attrmode/CellKernels.h"
#include "pipeline/Picture.h"
#include "pipeline/WorkerPool.h"

namespace zxreel {

class MainForm;

class FrameEngine {
public:
    // threads: how many threads share the parallel phases (1 or 2; 0 picks
    // what the machine has).
    explicit FrameEngine(int threads = 0);

    WorkerPool pool;

    // Whether to use the helper. On a machine where other programs keep the
    // processors busy, the helper gets a processor only now and then, and
    // frames can take longer with it than without. So the engine times the
    // parallel part of the frames, now and then tries the other way for a
    // few frames, and keeps whichever was clearly faster; the longer a way
    // holds, the less often the other is tried.
    class HelperChoice {
    public:
        explicit HelperChoice(bool available) : available_(available) {}
        bool useHelper() const { return available_ && (mode_ == 1) != trying_; }
        void frameTimed(double seconds);

    private:
        static constexpr int kCompared = 16;  // frames timed on each side
        static constexpr int kWarmUp = 2;     // frames after a switch not counted
        static constexpr int kShortestStretch = 64, kLongestStretch = 4096;
        bool available_;
        int mode_ = 1;          // the way that holds: 0 alone, 1 with the helper
        bool trying_ = false;   // trying the other way
        int stretch_ = kCompared, left_ = kCompared;
        int counted_ = 0;
        double held_ = 0, tried_ = 0;  // recent time of the way that holds, time of the try
    };
    HelperChoice helperChoice;

    // Cell arrays, one set per thread.
    struct alignas(64) CellArrays {
        uint8_t B[64], G[64], R[64], colours[64];
    };
    std::array<CellArrays, 2> arrays{};
    CellArrays lastCell{};  // the arrays as the last cell of the window left them

    // The pair (index into kAttrPairs) each cell's attribute search tries
    // first: the cell's choice in the previous frame, -1 before the first.
    CellGrid<int8_t> startPair;

    // A cell's pixel decision and standards match, ready for its refresh
    // decision.
    struct CellResult {
        uint8_t pattern[8];   // cellPattern after the match
        uint8_t dithered[8];  // the dithered pattern the match looked at
        int32_t changeError;
        int32_t matchDistance;
        int32_t matchIndex;
        bool matchFlag;
    };
    CellGrid<CellResult> results{};

    PackedStandards packed;

    // A cell of 16-colour mode's second pass: quantised, flat colour tried,
    // decided, and when it is sent, its record made and its targets reset.
    struct Cell16 {
        int32_t cellError, flatError, flatColour;
        bool flatChosen, flatDiffers, sent;
        int64_t age;
        uint8_t lastValue;  // colour index 62, the filler value once the cell is on the list
        uint8_t record[34];
    };
    CellGrid<Cell16> results16{};

    // 16-colour mode's cells are worked on column by column by both threads
    // at once, a column staying two cells behind the one on its left (error
    // flows right and down, and back into the left column's next cells).
    // Cells finished in each window column of the frame:
    std::array<std::atomic<int>, kCellColumns> columnDone{};
    // A thread waiting for a column sets its flag, so that the column's
    // thread wakes it; otherwise finishing a cell costs no system call.
    std::array<std::atomic<bool>, kCellColumns> columnWaited{};
    // Waits until `column` has finished `cells` cells.
    void waitForColumn(int column, int cells);
    void finishCell(int column, int cells);

    // The nearest standard of patterns seen before, one table per thread:
    // dithered patterns repeat a lot (flat areas, gradients, cells that did
    // not change). An entry is valid for the standards of its generation.
    struct MatchCache {
        static constexpr int kSize = 1024;
        struct Entry {
            uint64_t pattern;
            uint32_t generation;
            uint8_t distance, index;
        };
        std::array<Entry, kSize> entries{};
        StandardMatch find(uint64_t pattern, uint32_t generation, const PackedStandards& standards);
    };
    std::array<MatchCache, 2> matchCaches{};
    uint32_t standardsGeneration = 1;
    // Packs the standards for this frame; a change of set starts a new
    // generation of the caches.
    void updateStandards(const StandardSet& standards);
};

// The form's engine, made at the first use.
FrameEngine& frameEngineOf(MainForm& form);

}  // namespace zxreel
