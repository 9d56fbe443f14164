// Parsing of the settings fields and reading of the frame settings.
#include <cmath>

#include "app/MainForm.h"
#include "app/NumberParse.h"

namespace zxreel {

namespace {

// "number": the variable keeps its value when the text is not a number.
void parseFloat(EditField& f, double& var) {
    if (auto v = parseNumber(f.text)) {
        var = *v;
        f.rejected = false;
    } else {
        f.rejected = true;
    }
}

// "whole number": truncated toward zero, saturated to 32 bits.
bool parseWhole(EditField& f, int32_t& var) {
    if (auto v = parseNumber(f.text)) {
        var = truncToInt32(*v);
        f.rejected = false;
        return true;
    }
    f.rejected = true;
    return false;
}

// "whole number, accepted when lo <= v <= hi", tested before truncation.
void parseBound(EditField& f, int32_t& var, double lo, double hi) {
    auto v = parseNumber(f.text);
    if (v && *v >= lo && *v <= hi) {
        var = truncToInt32(*v);
        f.rejected = false;
    } else {
        f.rejected = true;
    }
}

}  // namespace

void MainForm::edSat1Change_pp() {
    parseFloat(edit(Edit::edSat1), saturation);
    parseFloat(edit(Edit::edBri1), brightness);
    parseFloat(edit(Edit::edCon1), contrast);
    parseWhole(edit(Edit::edStandartize), standardizeLevel);
    if (parseWhole(edit(Edit::edStErrorLevel), stdErrorLevel)) stdErrorLevelField = stdErrorLevel;
    if (parseWhole(edit(Edit::edBadErrorLevel), badErrorLevel)) badErrorLevelField = badErrorLevel;
    if (parseWhole(edit(Edit::edGoodErrorLevel), goodErrorLevel)) goodErrorLevelField = goodErrorLevel;
    parseWhole(edit(Edit::edBadDelay), badDelay);
    parseWhole(edit(Edit::edGoodDelay), goodDelay);
    parseWhole(edit(Edit::edPixelsDelay), pixelsDelay);
    {
        EditField& f = edit(Edit::edDith);
        if (auto d = parseNumber(f.text)) {
            ditherHigh = clampByte(*d * 128 + 128);
            ditherLow = static_cast<uint8_t>(255 - ditherHigh);
            f.rejected = false;
        } else {
            f.rejected = true;
        }
    }
    // Each bound is tested against the other bound's current value: left and
    // top against the values before this parse, right and bottom against the
    // left and top just parsed. (x < 32 for a whole number means x < 32.0.)
    parseBound(edit(Edit::edXmin), windowLeft, 0, windowRight);
    parseBound(edit(Edit::edXmax), windowRight, windowLeft, std::nextafter(32.0, 0.0));
    parseBound(edit(Edit::edYmin), windowTop, 0, windowBottom);
    parseBound(edit(Edit::edYmax), windowBottom, windowTop, std::nextafter(24.0, 0.0));
}

void MainForm::edFrmStepChange_pp() {
    parseWhole(edit(Edit::edFrmb), firstFrame);
    parseWhole(edit(Edit::edFrme), lastFrame);
    parseWhole(edit(Edit::edFrmStep), frameStep);
}

void MainForm::readFrameSettings() {
    mode16 = cb16.checked;
    offsetB = parseIntegerOrZero(text(Edit::EditB));
    offsetR = parseIntegerOrZero(text(Edit::EditR));
    offsetG = parseIntegerOrZero(text(Edit::EditG));
    maxChrs = parseIntegerOrZero(text(Edit::edMaxChrs));
    switch (rgBright.itemIndex) {
        case 0: brightFrom = 0; brightTo = 0; skipLimit = 36; break;
        case 1: brightFrom = 1; brightTo = 1; skipLimit = 36; break;
        case 3: brightFrom = 1; brightTo = 0; skipLimit = 84; break;
        default: brightFrom = 0; brightTo = 1; skipLimit = 36; break;
    }
}

}  // namespace zxreel
