#pragma once
// What each field does, in plain words, with the values it takes: the
// window's tooltips and the reference of docs/window.md.
#include "app/Controls.h"

namespace zxreel {

// The field's help text ("" for none; every field of the table has one).
const char* fieldHelp(Field f);

// Help of the controls that are not fields.
inline constexpr const char* kMode16Help =
    "16-colour mode: error diffusion over the 16 Spectrum colours, two screens drawn in turn and a budget "
    "of cells per frame (the field below).\nOff: attribute mode, one paper and one ink colour per 8 x 8 cell, "
    "ordered dither and the 256 standard characters.";
inline constexpr const char* kPreviewsHelp =
    "Previews: show every converted frame and the byte counts during a run. Off makes long runs a little "
    "faster; the streams are the same.";
inline constexpr const char* kBrightHelp =
    "Attribute mode: which BRIGHT levels a cell may use. off: normal colours only; on: bright colours only; "
    "auto: whichever fits the cell better; b/w: black and white only, with its own compact attribute "
    "codes.";

}  // namespace zxreel
