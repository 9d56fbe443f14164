#pragma once
// A bare window model for driving the 16-colour steps one at a time.
#include <gtest/gtest.h>

#include <memory>

#include "app/WindowModel.h"

namespace zxreel::test {

class Col16Test : public ::testing::Test {
protected:
    std::unique_ptr<WindowModel> form = std::make_unique<WindowModel>();

    // Sets the target planes of a whole cell (all 64 pixels).
    void setCellTarget(int cx, int cy, int32_t b, int32_t g, int32_t r) {
        for (int py = 0; py < 8; ++py)
            for (int px = 0; px < 8; ++px) setTarget(cx * 8 + px, cy * 8 + py, b, g, r);
    }
    void setTarget(int x, int y, int32_t b, int32_t g, int32_t r) {
        form->targetB.at(x, y) = b;
        form->targetG.at(x, y) = g;
        form->targetR.at(x, y) = r;
    }
    static void fillCell(Picture& pic, int cx, int cy, uint8_t b, uint8_t g, uint8_t r) {
        for (int py = 0; py < 8; ++py)
            for (int px = 0; px < 8; ++px) {
                uint8_t* p = pic.pixel(cx * 8 + px, cy * 8 + py);
                p[0] = b;
                p[1] = g;
                p[2] = r;
            }
    }
    void setCellShown(int cx, int cy, int32_t b, int32_t g, int32_t r) {
        for (int py = 0; py < 8; ++py)
            for (int px = 0; px < 8; ++px) {
                form->shownB->at(cx * 8 + px, cy * 8 + py) = b;
                form->shownG->at(cx * 8 + px, cy * 8 + py) = g;
                form->shownR->at(cx * 8 + px, cy * 8 + py) = r;
            }
    }
    // Puts a cell on the change list with the given error and colour indices.
    void append(int cx, int cy, int32_t error, const uint8_t* colours = nullptr) {
        form->cellError = error;
        for (int i = 0; i < 64; ++i) form->cellColour[i] = colours ? colours[i] : 0;
        form->appendChange(cx, cy);
    }
};

}  // namespace zxreel::test
