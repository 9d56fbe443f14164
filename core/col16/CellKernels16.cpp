#include "col16/CellKernels16.h"

#include <cstring>

#include "coding/Refresh.h"
#include "col16/FlatColour.h"
#include "col16/Quantiser.h"

namespace zxreel {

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

void packCellRecord(int cx, int cy, const uint8_t* colour, uint8_t* out) {
    out[0] = static_cast<uint8_t>(cy);
    out[1] = static_cast<uint8_t>(cx);
    uint8_t* p = out + 2;
    for (int j = 0; j < 4; ++j)
        for (int r = 0; r < 8; ++r) *p++ = packPixelPair(colour[r * 8 + 2 * j], colour[r * 8 + 2 * j + 1]);
}

namespace {
void decideRefresh(Col16Cell& c, int cx, int cy, const ScreenModel& screen, const CodingSettings& settings,
                   int64_t framesConverted) {
    RefreshInput in = refreshThresholds(settings);
    in.lastRefresh = screen.stamps()[cy][cx];
    in.age = c.age = framesConverted - in.lastRefresh;
    in.error = c.cellError;
    in.replaced = c.flatDiffers;
    in.replacementDistance = c.flatError;
    c.sent = refreshNeeded(in);
}
}  // namespace

Col16Cell codeCol16Cell(int cx, int cy, ScreenModel& screen, const CodingSettings& settings, int64_t framesConverted,
                        CellArrays16& a) {
    Col16Cell c;
    c.cellError = scaleCellError(quantiseCellTo(cx, cy, screen.result, screen.targetB, screen.targetG,
                                                screen.targetR, screen.shownB(), screen.shownG(), screen.shownR(),
                                                a.B, a.G, a.R, a.colours));
    // Until the cell goes on the change list, its error is the last value the
    // cell's coding has produced.
    c.lastValue = static_cast<uint8_t>(c.cellError & 0xFF);
    const FlatChoice flat = chooseFlatColour(a.B, a.G, a.R, settings.standardizeLevel);
    c.flatError = flat.error;
    c.flatChosen = flat.colour >= 0;
    c.flatColour = 0;
    c.flatDiffers = false;
    if (c.flatChosen) {
        c.flatColour = flat.colour;
        c.flatDiffers = paintFlatColour(cx, cy, flat.colour, screen.result, screen.screen(), a.colours);
    }
    decideRefresh(c, cx, cy, screen, settings, framesConverted);
    if (c.sent) {
        packCellRecord(cx, cy, a.colours, c.record);
        // The target planes now hold what the shown planes receive if the
        // cell is written: its adjusted colour (plus whatever later cells
        // diffuse into it).
        setCellTargets(cx, cy, a.B, a.G, a.R, screen.targetB, screen.targetG, screen.targetR);
        // The last value packed is the left pixel of row 7, column 6; once
        // the cell is on the list that is what the stream's filler carries.
        c.lastValue = a.colours[62];
    }
    return c;
}

void prepareCol16Cell(int cx, int cy, FrameBuffers& work, int32_t standardizeLevel, CellArrays16& a,
                      PreparedCell16& out) {
    diffuseCellTo(cx, cy, work.result, work.targetB, work.targetG, work.targetR, out.B, out.G, out.R, a.colours);
    const FlatChoice flat = chooseFlatColour(out.B, out.G, out.R, standardizeLevel);
    out.flatError = flat.error;
    out.flatColour = static_cast<int8_t>(flat.colour >= 0 ? flat.colour : -1);
    if (flat.colour >= 0) paintFlatCell(cx, cy, flat.colour, work.result, a.colours);
    packCellRecord(cx, cy, a.colours, out.record);
    out.lastPacked = a.colours[62];
    // Every cell's targets go back to its adjusted colours, as a sent cell's
    // do: those of a cell that is not sent are never read again.
    setCellTargets(cx, cy, out.B, out.G, out.R, work.targetB, work.targetG, work.targetR);
}

Col16Cell finishPreparedCell(int cx, int cy, const PreparedCell16& cell, const ScreenModel& screen,
                             const CodingSettings& settings, int64_t framesConverted) {
    Col16Cell c;
    c.cellError = scaleCellError(
        cellChangeSum(cx, cy, cell.B, cell.G, cell.R, screen.shownB(), screen.shownG(), screen.shownR()));
    c.lastValue = static_cast<uint8_t>(c.cellError & 0xFF);
    c.flatError = cell.flatError;
    c.flatChosen = cell.flatColour >= 0;
    c.flatColour = c.flatChosen ? cell.flatColour : 0;
    c.flatDiffers = c.flatChosen && flatCellDiffers(cx, cy, cell.flatColour, screen.screen());
    decideRefresh(c, cx, cy, screen, settings, framesConverted);
    if (c.sent) {
        std::memcpy(c.record, cell.record, kRecordBytes);
        c.lastValue = cell.lastPacked;
    }
    return c;
}

}  // namespace zxreel
