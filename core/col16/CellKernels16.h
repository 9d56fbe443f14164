#pragma once
// The per-cell steps of 16-colour mode's second pass as kernels with their
// inputs and outputs spelled out, so that the frame driver can run them on
// any thread.
#include <cstdint>

#include "coding/ScreenModel.h"
#include "coding/Settings.h"
#include "format/StreamFormat.h"
#include "image/Picture.h"

namespace zxreel {

// Quantises cell (cx, cy): reads its adjusted colours from `result` and its
// targets, diffuses the error into the target planes, writes the colour
// indices to `colours` (64, row-major), the adjusted colours to B, G, R and
// the quantised colours to `result`. Returns the unscaled change sum against
// the shown planes.
int64_t quantiseCellTo(int cx, int cy, Picture& result, Plane& targetB, Plane& targetG, Plane& targetR,
                       const Plane& shownB, const Plane& shownG, const Plane& shownR, uint8_t* B, uint8_t* G,
                       uint8_t* R, uint8_t* colours);

// quantiseCellTo in two halves, for a frame whose screen-independent part is
// done ahead: the quantisation alone (the same writes, no change sum), and
// the change sum of the cell's adjusted colours B, G, R against the shown
// planes (what quantiseCellTo returns).
void diffuseCellTo(int cx, int cy, Picture& result, Plane& targetB, Plane& targetG, Plane& targetR, uint8_t* B,
                   uint8_t* G, uint8_t* R, uint8_t* colours);
int64_t cellChangeSum(int cx, int cy, const uint8_t* B, const uint8_t* G, const uint8_t* R, const Plane& shownB,
                      const Plane& shownG, const Plane& shownR);

// Paints the cell (cx, cy) of `result` and all of `colours` in one colour;
// returns whether any pixel of `screen` differs from it.
bool paintFlatColour(int cx, int cy, int colour, Picture& result, const Picture& screen, uint8_t* colours);
// The same in two halves: the painting, and whether the screen differs.
void paintFlatCell(int cx, int cy, int colour, Picture& result, uint8_t* colours);
bool flatCellDiffers(int cx, int cy, int colour, const Picture& screen);

// Sets the cell's targets to its adjusted colours (what the shown planes
// receive when the cell is written).
void setCellTargets(int cx, int cy, const uint8_t* B, const uint8_t* G, const uint8_t* R, Plane& targetB,
                    Plane& targetG, Plane& targetR);

// Writes the 34-byte record of the cell (cx, cy) with colour indices
// `colour` (row-major) to `out`.
void packCellRecord(int cx, int cy, const uint8_t* colour, uint8_t* out);

// The working arrays of one cell.
struct alignas(64) CellArrays16 {
    uint8_t B[64], G[64], R[64], colours[64];
};

// A cell of the second pass: quantised, its flat colour tried, its refresh
// decided and, when it is sent, its record made and its targets reset.
struct Col16Cell {
    int32_t cellError;   // the scaled change against what the screen being drawn last received
    int32_t flatError;   // the flat colour's error (kNoFlatError when none qualified)
    int32_t flatColour;  // the flat colour, when one was taken
    bool flatChosen, flatDiffers, sent;
    int64_t age;         // frames since the screen being drawn last received the cell
    uint8_t lastValue;   // the last value the cell's coding produced (the filler byte)
    uint8_t record[kRecordBytes];
};

// A cell whose screen-independent part was done ahead of its frame
// (engine/FramesAhead.h): quantised, its flat colour tried, its record packed
// and its targets set back to its adjusted colours.
struct PreparedCell16 {
    uint8_t B[64], G[64], R[64];   // its adjusted colours
    uint8_t record[kRecordBytes];  // its record, packed from its final colours
    int32_t flatError;             // the flat colour's error (kNoFlatError when none qualified)
    int8_t flatColour;             // the flat colour taken, -1 when none
    uint8_t lastPacked;            // the last value its record packing produced
};

// Prepares cell (cx, cy) of `work` with the arrays `a` (the cells before it
// in the window's order prepared, every window cell adjusted).
void prepareCol16Cell(int cx, int cy, FrameBuffers& work, int32_t standardizeLevel, CellArrays16& a,
                      PreparedCell16& out);
// The rest of a prepared cell's coding: its change against the screen being
// drawn, whether that shows its flat colour, and its refresh decision. The
// same cell as codeCol16Cell gives.
Col16Cell finishPreparedCell(int cx, int cy, const PreparedCell16& cell, const ScreenModel& screen,
                             const CodingSettings& settings, int64_t framesConverted);

// Codes cell (cx, cy) of the screen model's result picture with the arrays
// `a`. The levels, stamps, screen and shown planes it reads do not change
// during a frame's cell pass.
Col16Cell codeCol16Cell(int cx, int cy, ScreenModel& screen, const CodingSettings& settings, int64_t framesConverted,
                        CellArrays16& a);

}  // namespace zxreel
