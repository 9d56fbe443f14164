#pragma once
// Small helpers for the attribute-mode tests: a bare form, cells of pictures,
// and capturing what a piece of coding writes to the streams.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/WindowModel.h"
#include "tests/support/TestSupport.h"

namespace zxreel::test {

// A form without start-up: tables empty, settings zero, pictures white.
inline std::unique_ptr<WindowModel> bareForm() {
    auto f = std::make_unique<WindowModel>();
    f->buildPopCount();
    return f;
}

inline void fillCell(Picture& p, int cx, int cy, uint8_t b, uint8_t g, uint8_t r) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t* px = p.pixel(cx * 8 + x, cy * 8 + y);
            px[0] = b;
            px[1] = g;
            px[2] = r;
        }
}

// True when every pixel of the cell has the colour.
inline bool cellIs(const Picture& p, int cx, int cy, uint8_t b, uint8_t g, uint8_t r) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint8_t* px = p.pixel(cx * 8 + x, cy * 8 + y);
            if (px[0] != b || px[1] != g || px[2] != r) return false;
        }
    return true;
}

// Opens the streams in a fresh folder; `finish` closes them and reads
// "attrs" and "stands" back.
class StreamCapture {
public:
    explicit StreamCapture(WindowModel& form) : form_(form) {
        form_.setWorkDir(dir_.path());
        form_.openfiles();
    }
    void finish() {
        form_.closefiles();
        attrs = readFile(dir_ / "attrs");
        stands = readFile(dir_ / "stands");
    }
    std::vector<uint8_t> attrs, stands;

private:
    WindowModel& form_;
    TempDir dir_;
};

}  // namespace zxreel::test
