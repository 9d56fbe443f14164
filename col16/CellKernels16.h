#pragma once
// The per-cell steps of 16-colour mode's second pass as kernels with their
// inputs and outputs spelled out, so that the frame driver can run them on
// any thread. MainForm::quantiseCell, findFlatColour and appendChange are
// these kernels applied to the form's state.
#include <cstdint>

#include "pipeline/Picture.h"

namespace zxreel {

// Quantises cell (cx, cy): reads its adjusted colours from `result` and its
// targets, diffuses the error into the target planes, writes the colour
// indices to `colours` (64, row-major), the adjusted colours to B, G, R and
// the quantised colours to `result`. Returns the unscaled change sum against
// the shown planes.
int64_t quantiseCellTo(int cx, int cy, Picture& result, Plane& targetB, Plane& targetG, Plane& targetR,
                       const Plane& shownB, const Plane& shownG, const Plane& shownR, uint8_t* B, uint8_t* G,
                       uint8_t* R, uint8_t* colours);

// Paints the cell (cx, cy) of `result` and all of `colours` in one colour;
// returns whether any pixel of `screen` differs from it.
bool paintFlatColour(int cx, int cy, int colour, Picture& result, const Picture& screen, uint8_t* colours);

// Sets the cell's targets to its adjusted colours (what the shown planes
// receive when the cell is written).
void setCellTargets(int cx, int cy, const uint8_t* B, const uint8_t* G, const uint8_t* R, Plane& targetB,
                    Plane& targetG, Plane& targetR);

}  // namespace zxreel
