// 16-colour mode: error-diffusion quantisation of one cell and its change
// error against what the screen being drawn last received.
#include "col16/Quantiser.h"

#include <cstring>

#include "col16/CellKernels16.h"
#include "image/Simd.h"

namespace zxreel {

namespace {

// The change error: what the cell shows now (its adjusted colour, before any
// diffused error) against what the screen last received; and the cell
// arrays, which take the adjusted colours.
int64_t cellChange(const uint8_t* adjusted, const int32_t* seenB, const int32_t* seenG, const int32_t* seenR,
                   uint8_t* B, uint8_t* G, uint8_t* R) {
    int64_t sum = 0;
    for (int py = 0; py < 8; ++py) {
        const uint8_t* px3 = adjusted + py * kRowBytes;
        const int o = py * kPlaneSize;
        for (int px = 0; px < 8; ++px) {
            const int32_t b = px3[3 * px], g = px3[3 * px + 1], r = px3[3 * px + 2];
            const int32_t dB = seenB[o + px] - b, dG = seenG[o + px] - g, dR = seenR[o + px] - r;
            sum += static_cast<int64_t>(dB) * dB + static_cast<int64_t>(dG) * dG + static_cast<int64_t>(dR) * dR;
            const int i = py * 8 + px;
            B[i] = static_cast<uint8_t>(b);
            G[i] = static_cast<uint8_t>(g);
            R[i] = static_cast<uint8_t>(r);
        }
    }
    return sum;
}

// The cell's adjusted colours, channel by channel.
void splitCell(const uint8_t* adjusted, uint8_t* B, uint8_t* G, uint8_t* R) {
    for (int py = 0; py < 8; ++py) {
        const uint8_t* px3 = adjusted + py * kRowBytes;
        for (int px = 0; px < 8; ++px) {
            const int i = py * 8 + px;
            B[i] = px3[3 * px];
            G[i] = px3[3 * px + 1];
            R[i] = px3[3 * px + 2];
        }
    }
}

// The change sum of adjusted colours kept channel by channel.
int64_t keptCellChange(const uint8_t* B, const uint8_t* G, const uint8_t* R, const int32_t* seenB,
                       const int32_t* seenG, const int32_t* seenR) {
    int64_t sum = 0;
    for (int py = 0; py < 8; ++py) {
        const int o = py * kPlaneSize;
        for (int px = 0; px < 8; ++px) {
            const int i = py * 8 + px;
            const int32_t dB = seenB[o + px] - B[i], dG = seenG[o + px] - G[i], dR = seenR[o + px] - R[i];
            sum += static_cast<int64_t>(dB) * dB + static_cast<int64_t>(dG) * dG + static_cast<int64_t>(dR) * dR;
        }
    }
    return sum;
}

#if ZXREEL_X86
ZXREEL_TARGET_AVX2 void splitCellAvx2(const uint8_t* adjusted, uint8_t* B, uint8_t* G, uint8_t* R) {
    for (int py = 0; py < 8; ++py) {
        __m128i b8, g8, r8;
        splitBgrRow8(adjusted + py * kRowBytes, b8, g8, r8);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(B + py * 8), b8);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(G + py * 8), g8);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(R + py * 8), r8);
    }
}

ZXREEL_TARGET_AVX2 int64_t keptCellChangeAvx2(const uint8_t* B, const uint8_t* G, const uint8_t* R,
                                              const int32_t* seenB, const int32_t* seenG, const int32_t* seenR) {
    __m256i acc = _mm256_setzero_si256();  // four 64-bit sums
    const uint8_t* ch[3] = {B, G, R};
    for (int py = 0; py < 8; ++py) {
        const int o = py * kPlaneSize;
        const int32_t* seen[3] = {seenB + o, seenG + o, seenR + o};
        for (int k = 0; k < 3; ++k) {
            const __m128i c8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(ch[k] + py * 8));
            const __m256i d = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(seen[k])),
                                               _mm256_cvtepu8_epi32(c8));
            const __m256i odd = _mm256_srli_epi64(d, 32);
            acc = _mm256_add_epi64(acc, _mm256_add_epi64(_mm256_mul_epi32(d, d), _mm256_mul_epi32(odd, odd)));
        }
    }
    alignas(32) int64_t part[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(part), acc);
    return part[0] + part[1] + part[2] + part[3];
}
#endif

#if ZXREEL_X86
// The same eight pixels at a time.
ZXREEL_TARGET_AVX2 int64_t cellChangeAvx2(const uint8_t* adjusted, const int32_t* seenB, const int32_t* seenG,
                                          const int32_t* seenR, uint8_t* B, uint8_t* G, uint8_t* R) {
    __m256i acc = _mm256_setzero_si256();  // four 64-bit sums
    for (int py = 0; py < 8; ++py) {
        const uint8_t* px3 = adjusted + py * kRowBytes;
        __m128i b8, g8, r8;
        splitBgrRow8(px3, b8, g8, r8);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(B + py * 8), b8);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(G + py * 8), g8);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(R + py * 8), r8);
        const int o = py * kPlaneSize;
        const __m128i ch8[3] = {b8, g8, r8};
        const int32_t* seen[3] = {seenB + o, seenG + o, seenR + o};
        for (int k = 0; k < 3; ++k) {
            const __m256i d = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(seen[k])),
                                               _mm256_cvtepu8_epi32(ch8[k]));
            // Squares in 64 bits: even lanes, then odd lanes moved down.
            const __m256i odd = _mm256_srli_epi64(d, 32);
            acc = _mm256_add_epi64(acc, _mm256_add_epi64(_mm256_mul_epi32(d, d), _mm256_mul_epi32(odd, odd)));
        }
    }
    alignas(32) int64_t part[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(part), acc);
    return part[0] + part[1] + part[2] + part[3];
}

// The cell's colour indices drawn into resultImage.
ZXREEL_TARGET_AVX2 void drawColoursAvx2(const uint8_t* colours, uint8_t* result) {
    alignas(16) uint8_t tb[16], tg[16], tr[16];
    for (int c = 0; c < 16; ++c) {
        tb[c] = static_cast<uint8_t>(paletteB[c]);
        tg[c] = static_cast<uint8_t>(paletteG[c]);
        tr[c] = static_cast<uint8_t>(paletteR[c]);
    }
    const __m128i vb = _mm_load_si128(reinterpret_cast<const __m128i*>(tb));
    const __m128i vg = _mm_load_si128(reinterpret_cast<const __m128i*>(tg));
    const __m128i vr = _mm_load_si128(reinterpret_cast<const __m128i*>(tr));
    for (int py = 0; py < 8; ++py) {
        const __m128i idx = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(colours + py * 8));
        const __m128i b8 = _mm_shuffle_epi8(vb, idx), g8 = _mm_shuffle_epi8(vg, idx), r8 = _mm_shuffle_epi8(vr, idx);
        joinBgrRow8(b8, g8, r8, result + py * kRowBytes);
    }
}

// ---- The quantiser with the three channels side by side -----------------------
// Each pixel's target is one vector (blue, green, red, 0). The cell's targets
// and the error it passes on are kept in a local window: column 0 is the
// pixel column left of the cell, 1..8 the cell, 9 the column to the right;
// rows 0..7 the cell, 8 the row below. The cell's own targets are read
// first; the columns and the row around it only collect this cell's shares,
// which are added to the planes at the end. The planes end exactly as if
// every share had been added where it falls at once: no pixel of the cell
// gets a share after it has been quantised.
struct alignas(16) Palette4 {
    int32_t v[4];
};
struct QuantTables {
    Palette4 level[64];  // palette levels of quantLut's entry (blue, green, red, 0)
    uint8_t colour[64];  // quantLut
    constexpr QuantTables() : level{}, colour{} {
        for (int i = 0; i < 64; ++i) {
            const int c = quantLut[i];
            level[i] = {{paletteB[c], paletteG[c], paletteR[c], 0}};
            colour[i] = static_cast<uint8_t>(c);
        }
    }
};
constexpr QuantTables kQuant;

struct Window {
    __m128i t[9][10];
};

// Transposes 4 values of each plane into 4 pixel vectors and back.
inline void gather4(const int32_t* b, const int32_t* g, const int32_t* r, __m128i* out) {
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    const __m128i vg = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g));
    const __m128i vr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r));
    const __m128i z = _mm_setzero_si128();
    const __m128i bgLo = _mm_unpacklo_epi32(vb, vg), bgHi = _mm_unpackhi_epi32(vb, vg);
    const __m128i rzLo = _mm_unpacklo_epi32(vr, z), rzHi = _mm_unpackhi_epi32(vr, z);
    out[0] = _mm_unpacklo_epi64(bgLo, rzLo);
    out[1] = _mm_unpackhi_epi64(bgLo, rzLo);
    out[2] = _mm_unpacklo_epi64(bgHi, rzHi);
    out[3] = _mm_unpackhi_epi64(bgHi, rzHi);
}

inline void scatter4(const __m128i* in, int32_t* b, int32_t* g, int32_t* r) {
    // in[k] = (b_k, g_k, r_k, 0)
    const __m128i t0 = _mm_unpacklo_epi32(in[0], in[1]);  // b0 b1 g0 g1
    const __m128i t1 = _mm_unpacklo_epi32(in[2], in[3]);  // b2 b3 g2 g3
    const __m128i t2 = _mm_unpackhi_epi32(in[0], in[1]);  // r0 r1 0 0
    const __m128i t3 = _mm_unpackhi_epi32(in[2], in[3]);  // r2 r3 0 0
    _mm_storeu_si128(reinterpret_cast<__m128i*>(b), _mm_unpacklo_epi64(t0, t1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(g), _mm_unpackhi_epi64(t0, t1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r), _mm_unpacklo_epi64(t2, t3));
}

inline void addToPlanes(__m128i v, int32_t* b, int32_t* g, int32_t* r) {
    alignas(16) int32_t x[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(x), v);
    *b += x[0];
    *g += x[1];
    *r += x[2];
}

// One pixel: quantise the target t (its right share from the pixel before
// already added), store the colour index, return the error shares.
struct Shares {
    __m128i right, below, side;  // side: below left and below right (equal)
};

inline Shares quantisePixel(__m128i t, uint8_t& colour) {
    // Clamped to 0..255 by the two saturating packs; the bytes give the levels.
    const __m128i t8 = _mm_packus_epi16(_mm_packs_epi32(t, t), _mm_setzero_si128());
    const uint32_t u = static_cast<uint32_t>(_mm_cvtsi128_si32(t8));
    // The levels are the top two bits of the blue, green and red bytes (bits
    // 6-7, 14-15, 22-23); quantLut's index is green * 16 + red * 4 + blue,
    // taken here times 16, the size of a table entry.
    const uint32_t offset = ((u >> 2) & 0x30u) | ((u >> 16) & 0xC0u) | ((u >> 6) & 0x300u);
    const uint32_t idx = offset >> 4;
    colour = kQuant.colour[idx];
    const __m128i z = _mm_setzero_si128();
    const __m128i clamped = _mm_unpacklo_epi16(_mm_unpacklo_epi8(t8, z), z);
    const __m128i e = _mm_sub_epi32(
        clamped, _mm_load_si128(reinterpret_cast<const __m128i*>(reinterpret_cast<const char*>(kQuant.level) + offset)));
    // Division toward zero: a negative error gets divisor - 1 added first.
    const __m128i sign = _mm_srai_epi32(e, 31);
    return {_mm_srai_epi32(_mm_sub_epi32(e, sign), 1),
            _mm_srai_epi32(_mm_add_epi32(e, _mm_and_si128(sign, _mm_set1_epi32(3))), 2),
            _mm_srai_epi32(_mm_add_epi32(e, _mm_and_si128(sign, _mm_set1_epi32(7))), 3)};
}

// The running state of one pixel row: the right share for the next pixel and
// the shares collected for the two window columns ahead in the row below.
struct RowState {
    __m128i carry, next0, next1;
};

inline void stepRow(Window& w, int r, int c, RowState& s, uint8_t* colours) {
    const __m128i t = _mm_add_epi32(w.t[r][c + 1], s.carry);
    w.t[r][c + 1] = t;  // the pixel's final target
    const Shares sh = quantisePixel(t, colours[r * 8 + c]);
    s.carry = sh.right;
    // Below left (window column c) is complete now; below (c + 1) and below
    // right (c + 2) wait for the next pixels' shares.
    w.t[r + 1][c] = _mm_add_epi32(w.t[r + 1][c], _mm_add_epi32(s.next0, sh.side));
    s.next0 = _mm_add_epi32(s.next1, sh.below);
    s.next1 = sh.side;
}

inline void endRow(Window& w, int r, RowState& s) {
    w.t[r][9] = _mm_add_epi32(w.t[r][9], s.carry);
    w.t[r + 1][8] = _mm_add_epi32(w.t[r + 1][8], s.next0);
    w.t[r + 1][9] = _mm_add_epi32(w.t[r + 1][9], s.next1);
}

void quantiseTargetsSse2(Plane& tB, Plane& tG, Plane& tR, int x0, int y0, uint8_t* colours) {
    Window w;
    const __m128i z = _mm_setzero_si128();
    for (int r = 0; r < 8; ++r) {
        w.t[r][0] = z;
        w.t[r][9] = z;
        gather4(&tB.v[y0 + r + 1][x0 + 1], &tG.v[y0 + r + 1][x0 + 1], &tR.v[y0 + r + 1][x0 + 1], &w.t[r][1]);
        gather4(&tB.v[y0 + r + 1][x0 + 5], &tG.v[y0 + r + 1][x0 + 5], &tR.v[y0 + r + 1][x0 + 5], &w.t[r][5]);
    }
    for (int c = 0; c < 10; ++c) w.t[8][c] = z;

    // Four rows at a time, each two pixels behind the one above: a pixel
    // needs the shares of the three pixels above it, so the chains of right
    // shares of the four rows can run side by side.
    for (int r = 0; r < 8; r += 4) {
        RowState row[4] = {{z, z, z}, {z, z, z}, {z, z, z}, {z, z, z}};
        for (int step = 0; step < 8 + 6; ++step)
            for (int k = 0; k < 4; ++k) {
                const int c = step - 2 * k;
                if (c < 0 || c > 7) continue;
                stepRow(w, r + k, c, row[k], colours);
                if (c == 7) endRow(w, r + k, row[k]);
            }
    }

    for (int r = 0; r < 8; ++r) {
        scatter4(&w.t[r][1], &tB.v[y0 + r + 1][x0 + 1], &tG.v[y0 + r + 1][x0 + 1], &tR.v[y0 + r + 1][x0 + 1]);
        scatter4(&w.t[r][5], &tB.v[y0 + r + 1][x0 + 5], &tG.v[y0 + r + 1][x0 + 5], &tR.v[y0 + r + 1][x0 + 5]);
    }
    for (int r = 0; r < 9; ++r)
        addToPlanes(w.t[r][9], &tB.v[y0 + r + 1][x0 + 9], &tG.v[y0 + r + 1][x0 + 9], &tR.v[y0 + r + 1][x0 + 9]);
    for (int r = 1; r < 9; ++r)
        addToPlanes(w.t[r][0], &tB.v[y0 + r + 1][x0], &tG.v[y0 + r + 1][x0], &tR.v[y0 + r + 1][x0]);
    for (int c = 1; c < 9; ++c)
        addToPlanes(w.t[8][c], &tB.v[y0 + 9][x0 + c], &tG.v[y0 + 9][x0 + c], &tR.v[y0 + 9][x0 + c]);
}
#endif

// ---- The quantiser pixel by pixel, as the rules read ----------------------------
inline void diffuse(Plane& target, int x, int y, int32_t e) {
    const ErrorShares s = errorShares(e);
    target.at(x + 1, y) += s.right;
    target.at(x, y + 1) += s.below;
    target.at(x - 1, y + 1) += s.belowLeft;
    target.at(x + 1, y + 1) += s.belowRight;
}

void quantiseTargetsPlain(Plane& tB, Plane& tG, Plane& tR, int x0, int y0, uint8_t* colours) {
    for (int py = 0; py < 8; ++py)
        for (int px = 0; px < 8; ++px) {
            const int x = x0 + px, y = y0 + py;
            const int32_t b = clampChannel(tB.at(x, y)), g = clampChannel(tG.at(x, y)), r = clampChannel(tR.at(x, y));
            const uint8_t c = nearestColour(b, g, r);
            colours[py * 8 + px] = c;
            diffuse(tB, x, y, b - paletteB[c]);
            diffuse(tG, x, y, g - paletteG[c]);
            diffuse(tR, x, y, r - paletteR[c]);
        }
}

void quantiseTargets(Plane& tB, Plane& tG, Plane& tR, int x0, int y0, uint8_t* colours) {
#if ZXREEL_X86
    if (cpuHasSse2()) return quantiseTargetsSse2(tB, tG, tR, x0, y0, colours);
#endif
    quantiseTargetsPlain(tB, tG, tR, x0, y0, colours);
}

void drawColours(const uint8_t* colours, uint8_t* result) {
#if ZXREEL_X86
    if (cpuHasAvx2()) return drawColoursAvx2(colours, result);
#endif
    for (int py = 0; py < 8; ++py) {
        uint8_t* px3 = result + py * kRowBytes;
        for (int px = 0; px < 8; ++px) {
            const uint8_t c = colours[py * 8 + px];
            px3[3 * px] = static_cast<uint8_t>(paletteB[c]);
            px3[3 * px + 1] = static_cast<uint8_t>(paletteG[c]);
            px3[3 * px + 2] = static_cast<uint8_t>(paletteR[c]);
        }
    }
}

}  // namespace

int64_t quantiseCellTo(int cx, int cy, Picture& result, Plane& targetB, Plane& targetG, Plane& targetR,
                       const Plane& shownB, const Plane& shownG, const Plane& shownR, uint8_t* B, uint8_t* G,
                       uint8_t* R, uint8_t* colours) {
    const int x0 = cx * 8, y0 = cy * 8;
    uint8_t* pixels = result.pixel(x0, y0);
    const int32_t* seenB = &shownB.v[y0 + 1][x0 + 1];
    const int32_t* seenG = &shownG.v[y0 + 1][x0 + 1];
    const int32_t* seenR = &shownR.v[y0 + 1][x0 + 1];
#if ZXREEL_X86
    const int64_t sum = cpuHasAvx2() ? cellChangeAvx2(pixels, seenB, seenG, seenR, B, G, R)
                                     : cellChange(pixels, seenB, seenG, seenR, B, G, R);
#else
    const int64_t sum = cellChange(pixels, seenB, seenG, seenR, B, G, R);
#endif
    quantiseTargets(targetB, targetG, targetR, x0, y0, colours);
    drawColours(colours, pixels);
    return sum;
}

void diffuseCellTo(int cx, int cy, Picture& result, Plane& targetB, Plane& targetG, Plane& targetR, uint8_t* B,
                   uint8_t* G, uint8_t* R, uint8_t* colours) {
    const int x0 = cx * 8, y0 = cy * 8;
    uint8_t* pixels = result.pixel(x0, y0);
#if ZXREEL_X86
    if (cpuHasAvx2()) splitCellAvx2(pixels, B, G, R);
    else splitCell(pixels, B, G, R);
#else
    splitCell(pixels, B, G, R);
#endif
    quantiseTargets(targetB, targetG, targetR, x0, y0, colours);
    drawColours(colours, pixels);
}

int64_t cellChangeSum(int cx, int cy, const uint8_t* B, const uint8_t* G, const uint8_t* R, const Plane& shownB,
                      const Plane& shownG, const Plane& shownR) {
    const int x0 = cx * 8, y0 = cy * 8;
    const int32_t* seenB = &shownB.v[y0 + 1][x0 + 1];
    const int32_t* seenG = &shownG.v[y0 + 1][x0 + 1];
    const int32_t* seenR = &shownR.v[y0 + 1][x0 + 1];
#if ZXREEL_X86
    if (cpuHasAvx2()) return keptCellChangeAvx2(B, G, R, seenB, seenG, seenR);
#endif
    return keptCellChange(B, G, R, seenB, seenG, seenR);
}

}  // namespace zxreel
