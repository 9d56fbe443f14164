#pragma once
// Attribute mode as the run's coder: the attribute coder, with the caches
// that make its passes fast (the pair each cell's attribute search starts
// with, and the nearest standard of patterns seen before). The caches never
// change what a frame writes: the plain path is the measure.
#include <array>
#include <cstdint>

#include "attrmode/AttributeCoder.h"
#include "attrmode/CellKernels.h"
#include "col16/CellKernels16.h"
#include "engine/FrameCoder.h"
#include "image/Picture.h"

namespace zxreel {

class AttributeFrameCoder final : public FrameCoder {
public:
    AttributeFrameCoder();

    AttributeCoder& coder() { return coder_; }
    const AttributeCoder& coder() const { return coder_; }

    CellOrder secondPassOrder() const override { return CellOrder::Independent; }
    void beginFrame(const FrameSettings& frame) override;
    void takeAhead(FrameJob& job) override;
    void firstPass(FrameJob& job, int cx, int top, int bottom, int worker, CellPath path) override;
    void secondPass(FrameJob& job, int cx, int top, int bottom, int worker, CellPath path, ColumnGate* gate) override;
    void sendCells(FrameJob& job, PhaseTimer& timer) override;
    FrameOutcome endFrame(FrameJob& job) override;
    bool finishFrame(FrameJob& job) override;
    std::optional<int32_t> cellBudget(const FrameSettings&) const override { return std::nullopt; }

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
        StandardMatch find(uint64_t pattern, const AttributeCoder& coder);
    };

private:
    AttributeCoder coder_;
    std::array<CellArrays16, kWorkers> arrays_{};  // one set per thread
    // The pair (index into kAttrPairs) each cell's attribute search tries
    // first: the cell's choice in the previous frame, -1 before the first.
    CellGrid<int8_t> startPair_;
    CellGrid<AttrCell> cells_{};
    std::array<MatchCache, kWorkers> matchCaches_{};
};

}  // namespace zxreel
