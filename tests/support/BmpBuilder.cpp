#include "tests/support/BmpBuilder.h"

#include <cstddef>

namespace zxreel::test {

namespace {

void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// Pixel index: 0 (red) in the left half, 1 (blue) in the right half.
int indexAt(int x, int w) { return x < w / 2 ? 0 : 1; }

std::vector<uint8_t> header(int w, int h, bool topDown, int bpp, int compression, int paletteSize, size_t pixelBytes) {
    std::vector<uint8_t> b;
    const uint32_t offset = 14 + 40 + 4 * paletteSize;
    b.push_back('B');
    b.push_back('M');
    put32(b, static_cast<uint32_t>(offset + pixelBytes));
    put32(b, 0);
    put32(b, offset);
    put32(b, 40);
    put32(b, static_cast<uint32_t>(w));
    put32(b, static_cast<uint32_t>(topDown ? -h : h));
    put16(b, 1);
    put16(b, static_cast<uint32_t>(bpp));
    put32(b, static_cast<uint32_t>(compression));
    put32(b, static_cast<uint32_t>(pixelBytes));
    put32(b, 2835);
    put32(b, 2835);
    put32(b, static_cast<uint32_t>(paletteSize));
    put32(b, 0);
    for (int i = 0; i < paletteSize; ++i) {
        // Palette entries are blue, green, red, 0: entry 0 red, entry 1 blue.
        const uint8_t bl = i == 1 ? 255 : 0, rd = i == 0 ? 255 : 0;
        b.insert(b.end(), {bl, 0, rd, 0});
    }
    return b;
}

}  // namespace

std::vector<uint8_t> makeTwoColourBmp(BmpKind kind, int w, int h, bool topDown) {
    std::vector<uint8_t> pixels;
    int bpp = 24, compression = 0, paletteSize = 0;
    switch (kind) {
        case BmpKind::Rle8:
        case BmpKind::Rle4: {
            bpp = kind == BmpKind::Rle8 ? 8 : 4;
            compression = kind == BmpKind::Rle8 ? 1 : 2;
            paletteSize = 2;
            for (int i = 0; i < h; ++i) {
                // Two runs per row: red then blue.
                const int left = w / 2, right = w - w / 2;
                pixels.push_back(static_cast<uint8_t>(left));
                pixels.push_back(kind == BmpKind::Rle8 ? 0 : 0x00);
                pixels.push_back(static_cast<uint8_t>(right));
                pixels.push_back(kind == BmpKind::Rle8 ? 1 : 0x11);
                pixels.push_back(0);
                pixels.push_back(i == h - 1 ? 1 : 0);  // end of line, or end of bitmap
            }
            topDown = false;  // compressed pictures are always stored bottom-up
            break;
        }
        default: {
            bpp = kind == BmpKind::Bits1 ? 1 : kind == BmpKind::Bits4 ? 4 : kind == BmpKind::Bits8 ? 8
                : kind == BmpKind::Bits16 ? 16 : kind == BmpKind::Bits32 ? 32 : 24;
            paletteSize = bpp <= 8 ? (1 << bpp) : 0;
            if (paletteSize > 2) paletteSize = 2;
            const int stride = ((w * bpp + 31) / 32) * 4;
            for (int i = 0; i < h; ++i) {
                std::vector<uint8_t> row(static_cast<size_t>(stride), 0);
                for (int x = 0; x < w; ++x) {
                    const int idx = indexAt(x, w);
                    switch (bpp) {
                        case 1: row[x / 8] |= static_cast<uint8_t>(idx << (7 - x % 8)); break;
                        case 4: row[x / 2] |= static_cast<uint8_t>(idx << (x % 2 ? 0 : 4)); break;
                        case 8: row[x] = static_cast<uint8_t>(idx); break;
                        case 16: {  // 5-5-5: red 0x7C00, blue 0x001F
                            const uint16_t v = idx ? 0x001F : 0x7C00;
                            row[2 * x] = static_cast<uint8_t>(v);
                            row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
                            break;
                        }
                        default: {
                            uint8_t* p = &row[static_cast<size_t>(x) * (bpp / 8)];
                            p[0] = idx ? 255 : 0;
                            p[1] = 0;
                            p[2] = idx ? 0 : 255;
                            if (bpp == 32) p[3] = 255;
                        }
                    }
                }
                pixels.insert(pixels.end(), row.begin(), row.end());
            }
        }
    }
    std::vector<uint8_t> b = header(w, h, topDown, bpp, compression, paletteSize, pixels.size());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

std::vector<uint8_t> makeBmpHeaderOnly(int w, int h) { return header(w, h, false, 24, 0, 0, 0); }

}  // namespace zxreel::test
