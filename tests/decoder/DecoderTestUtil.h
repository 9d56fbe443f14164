#pragma once
// Helpers for the decoder tests: small tables, settings, hand-written
// 16-colour streams with their framing, and decoding into snapshots.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "decoder/DecodeStreams.h"
#include "image/ColourTables.h"

namespace zxreel::test {

// One-to-one for blockCounts 0..254 (code n draws blockCounts n); every
// larger blockCounts shares code 255.
inline std::array<uint8_t, 625> smallCodeTable() {
    std::array<uint8_t, 625> t{};
    for (int n = 0; n < 625; ++n) t[n] = static_cast<uint8_t>(n < 255 ? n : 255);
    return t;
}

// Standard character i has the pixel rows i, i + 1, ..., i + 7.
inline std::array<CellRows, 256> testStandards() {
    std::array<CellRows, 256> s{};
    for (int i = 0; i < 256; ++i)
        for (int r = 0; r < 8; ++r) s[i][r] = static_cast<uint8_t>(i + r);
    return s;
}

inline DecodeTables testTables() { return makeDecodeTables(smallCodeTable(), testStandards()); }

inline StreamSettings settingsFor(bool mode16, int left, int right, int top, int bottom,
                                  BrightSetting bright = BrightSetting::Auto) {
    StreamSettings s;
    s.mode16 = mode16;
    s.windowLeft = left;
    s.windowRight = right;
    s.windowTop = top;
    s.windowBottom = bottom;
    s.bright = bright;
    return s;
}

// Everything a decoding produced, frame by frame.
struct Decoded {
    DecodeResult result;
    std::vector<Picture> shown, next;
    std::vector<AttrScreen> cells;
    std::vector<int> sent;
};

inline Decoded decodeAll(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& attrs,
                         const std::vector<uint8_t>& stands, const StreamSettings& settings,
                         const DecodeTables& tables = testTables()) {
    Decoded d;
    d.result = decodeStreams(StreamBuffers{bytes, attrs, stands}, settings, tables, [&](const DecodedFrame& f) {
        EXPECT_EQ(f.index, static_cast<int64_t>(d.shown.size()));
        d.shown.push_back(*f.shown);
        if (f.nextScreen) d.next.push_back(*f.nextScreen);
        if (f.cells) d.cells.push_back(*f.cells);
        d.sent.push_back(f.cellsSent);
        return true;
    });
    return d;
}

// The colour index a decoded pixel shows (-1 when it is no display colour).
inline int colourAt(const Picture& p, int x, int y) {
    const uint8_t* px = p.pixel(x, y);
    for (int i = 0; i < 16; ++i)
        if (i != 8 && px[0] == paletteB[i] && px[1] == paletteG[i] && px[2] == paletteR[i]) return i;
    return -1;
}

// A packed 16-colour byte: left and right colour index.
inline uint8_t packPixels(int left, int right) {
    return static_cast<uint8_t>((left & 7) | (right & 7) << 3 | (left >> 3 & 1) << 6 | (right >> 3 & 1) << 7);
}

// Writes 16-colour "bytes" as the converter frames it: a sound block
// wherever a record half or the end marker is due at a multiple of 16384,
// and 14 filler bytes after a record half that ends at 2034 of a 2048-byte
// block. The sound bytes count up, so that their order can be checked.
class Col16Writer {
public:
    std::vector<uint8_t> out, sound;
    uint8_t filler = 0x5A;

    // A record half with a raw header byte.
    void rawHalf(uint8_t header, uint8_t column, const std::array<uint8_t, 16>& data) {
        soundRule();
        out.push_back(header);
        out.push_back(column);
        out.insert(out.end(), data.begin(), data.end());
        if (out.size() % 2048 == 2034) out.insert(out.end(), 14, filler);
    }
    void half(int row, int column, int pass, bool first, const std::array<uint8_t, 16>& data) {
        rawHalf(static_cast<uint8_t>(row + 64 * pass + (first ? 128 : 0)), static_cast<uint8_t>(column), data);
    }
    // A whole frame: both passes over the cells (column, row), the data of a
    // half given by `data(cellIndex, pass)`.
    void frame(const std::vector<std::pair<int, int>>& cells,
               const std::function<std::array<uint8_t, 16>(size_t, int)>& data) {
        for (int pass = 0; pass < 2; ++pass)
            for (size_t i = 0; i < cells.size(); ++i)
                half(cells[i].second, cells[i].first, pass, i == 0, data(i, pass));
    }
    // Every half of a cell in one colour.
    static std::array<uint8_t, 16> flat(int colour) {
        std::array<uint8_t, 16> d;
        d.fill(packPixels(colour, colour));
        return d;
    }
    std::vector<uint8_t> finish() {
        soundRule();
        out.push_back(255);
        return out;
    }

private:
    void soundRule() {
        if (out.size() % 16384 != 0) return;
        for (int i = 0; i < 2048; ++i) {
            const auto b = static_cast<uint8_t>(sound.size() * 7 + 3);
            sound.push_back(b);
            out.push_back(b);
        }
    }
};

}  // namespace zxreel::test
