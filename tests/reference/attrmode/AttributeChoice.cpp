// Attribute choice of one cell into attrMap.
#include "attrmode/AttributeChoice.h"

#include "app/MainForm.h"

namespace zxreel {

namespace {

constexpr int countAllowedPairs() {
    int n = 0;
    for (int b = 0; b <= 1; ++b)
        for (int p = 8 * b; p <= 8 * b + 6; ++p)
            for (int q = p + 1; q <= 8 * b + 7; ++q)
                if (!pairExcluded(p, q)) ++n;
    return n;
}
static_assert(countAllowedPairs() == 2 * kPairsPerLevel, "twelve allowed pairs per bright level");

// The five colours a pair can show: pure paper, pure ink, the mix, the
// paper side and the ink side.
struct Candidates {
    int32_t b[5], g[5], r[5];
};

constexpr void fillComponent(int32_t (&out)[5], const int32_t* palette, const int32_t* half, int p, int q) {
    const int32_t mix = half[p] + half[q];
    out[0] = palette[p];
    out[1] = palette[q];
    out[2] = mix;
    out[3] = (palette[p] + mix) / 2;
    out[4] = (palette[q] + mix) / 2;
}

constexpr std::array<Candidates, 2 * kPairsPerLevel> makeCandidates() {
    std::array<Candidates, 2 * kPairsPerLevel> c{};
    for (int i = 0; i < 2 * kPairsPerLevel; ++i) {
        const int p = kAttrPairs[i].paper, q = kAttrPairs[i].ink;
        fillComponent(c[i].b, paletteB, halfB, p, q);
        fillComponent(c[i].g, paletteG, halfG, p, q);
        fillComponent(c[i].r, paletteR, halfR, p, q);
    }
    return c;
}
constexpr std::array<Candidates, 2 * kPairsPerLevel> kCandidates = makeCandidates();

// Smallest squared distance of one pixel to the five colours.
inline int32_t nearest(const Candidates& c, int32_t B, int32_t G, int32_t R) {
    int32_t best = 0;
    for (int k = 0; k < 5; ++k) {
        const int32_t db = c.b[k] - B, dg = c.g[k] - G, dr = c.r[k] - R;
        const int32_t d = db * db + dg * dg + dr * dr;
        if (k == 0 || d < best) best = d;
    }
    return best;
}

}  // namespace

int32_t attributePairSum(const uint8_t* B, const uint8_t* G, const uint8_t* R, AttrPair pair) {
    for (int i = 0; i < 2 * kPairsPerLevel; ++i)
        if (kAttrPairs[i].paper == pair.paper && kAttrPairs[i].ink == pair.ink) {
            int32_t sum = 0;
            for (int k = 0; k < 64; ++k) sum += nearest(kCandidates[i], B[k], G[k], R[k]);
            return sum;
        }
    return -1;  // not an allowed pair
}

uint8_t chooseAttributeOf(const uint8_t* B, const uint8_t* G, const uint8_t* R, uint8_t brightFrom,
                          uint8_t brightTo) {
    int32_t bestSum = 2147483647;
    int bestPaper = 0, bestInk = 7;
    // Only the levels 0 and 1 exist.
    const int last = brightTo > 1 ? 1 : brightTo;
    for (int level = brightFrom; level <= last; ++level) {
        for (int i = level * kPairsPerLevel; i < (level + 1) * kPairsPerLevel; ++i) {
            const Candidates& c = kCandidates[i];
            // Pixels are taken column by column; once the running sum is above
            // the best total the pair cannot win any more.
            int32_t sum = 0;
            for (int col = 0; col < 8 && sum <= bestSum; ++col)
                for (int k = col; k < 64; k += 8) {
                    sum += nearest(c, B[k], G[k], R[k]);
                    if (sum > bestSum) break;
                }
            if (sum < bestSum) {
                bestSum = sum;
                bestPaper = kAttrPairs[i].paper;
                bestInk = kAttrPairs[i].ink;
            }
        }
    }
    return static_cast<uint8_t>(bestPaper * 8 + (bestInk & 7));
}

void MainForm::chooseAttribute(int cx, int cy) {
    attrMap[cy][cx] = chooseAttributeOf(cellB, cellG, cellR, brightFrom, brightTo);
}

}  // namespace zxreel
