// The shipped tables: the pattern-code table and the standards picture, the
// generator behind them, and the files in data/ that must equal its output.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "attrmode/DefaultTables.h"
#include "attrmode/Standards.h"
#include "image/ColourTables.h"
#include "tests/support/TestSupport.h"

namespace zxreel {
namespace {

const std::filesystem::path kDataDir = std::filesystem::path(ZXREEL_SOURCE_DIR) / "data";

// blockCounts of a pair of pixel rows as the coder computes it: block b holds
// bits 7 - 2b and 6 - 2b of the upper and the lower row.
int blockCountsOfRows(uint8_t upper, uint8_t lower) {
    int n = 0;
    for (int b = 0; b < 4; ++b) {
        int c = 0;
        for (int bit : {7 - 2 * b, 6 - 2 * b}) c += ((upper >> bit) & 1) + ((lower >> bit) & 1);
        n = 5 * n + c;
    }
    return n;
}

bool twoLevels(const DensityTuple& t) { return std::set<uint8_t>(t.begin(), t.end()).size() <= 2; }
bool monotone(const DensityTuple& t) { return std::is_sorted(t.begin(), t.end()) || std::is_sorted(t.rbegin(), t.rend()); }

// ---------------------------------------------------------------------------

TEST(DefaultCodeTable, ShippedFileEqualsGenerator) {
    const std::vector<uint8_t> file = test::readFile(kDataDir / "code256.dat");
    const auto table = makeDefaultCodeTable();
    ASSERT_EQ(file.size(), 625u);
    EXPECT_TRUE(std::equal(file.begin(), file.end(), table.begin())) << "data/code256.dat is out of date: run zxreel-tables data";
}

TEST(DefaultCodeTable, CodesAreTheKeptTuplesInAscendingOrder) {
    const CodeDesign d = makeDefaultCodeDesign();
    EXPECT_EQ(d.representative[0], (DensityTuple{0, 0, 0, 0}));
    EXPECT_EQ(d.representative[255], (DensityTuple{4, 4, 4, 4}));
    std::set<int> used(d.table.begin(), d.table.end());
    EXPECT_EQ(used.size(), 256u) << "every code 0..255 must be used";
    for (int code = 0; code < 256; ++code) {
        const int n = blockCountsOf(d.representative[code]);
        EXPECT_EQ(d.table[n], code) << "a code's own tuple must map to it";
        if (code > 0) {
            EXPECT_LT(blockCountsOf(d.representative[code - 1]), n) << "code " << code;
        }
    }
}

TEST(DefaultCodeTable, EveryTupleTakesANearestRepresentativeWithinOnePixel) {
    const CodeDesign d = makeDefaultCodeDesign();
    for (int n = 0; n < 625; ++n) {
        const DensityTuple t = densityTupleOf(n);
        int nearest = 99;
        for (const DensityTuple& r : d.representative) nearest = std::min(nearest, densityDistance(t, r));
        const int got = densityDistance(t, d.representative[d.table[n]]);
        EXPECT_EQ(got, nearest) << "blockCounts " << n;
        EXPECT_LE(got, 1) << "blockCounts " << n;
    }
}

TEST(DefaultCodeTable, FlatStepsBarsAndRampsAreKeptExactly) {
    const CodeDesign d = makeDefaultCodeDesign();
    for (int n = 0; n < 625; ++n) {
        const DensityTuple t = densityTupleOf(n);
        if (twoLevels(t) || monotone(t)) {
            EXPECT_EQ(d.representative[d.table[n]], t) << "blockCounts " << n;
        }
    }
    for (int code = 0; code < 256; ++code) {
        const DensityTuple& r = d.representative[code];
        if (twoLevels(r)) {
            EXPECT_EQ(d.group[code], CodeGroup::TwoLevel) << "code " << code;
        } else if (monotone(r)) {
            EXPECT_EQ(d.group[code], CodeGroup::Monotone) << "code " << code;
        } else {
            EXPECT_TRUE(d.group[code] == CodeGroup::Cover || d.group[code] == CodeGroup::Smooth) << "code " << code;
        }
    }
}

TEST(DefaultCodeTable, TupleConversionsAgreeWithTheCoder) {
    // The edge cases of the pattern code: rows -> blockCounts -> tuple.
    const struct {
        uint8_t upper, lower;
        int blockCounts;
        DensityTuple tuple;
    } cases[] = {
        {0x00, 0x00, 0, {0, 0, 0, 0}},   {0xFF, 0xFF, 624, {4, 4, 4, 4}}, {0xFF, 0x00, 312, {2, 2, 2, 2}},
        {0xC0, 0xC0, 500, {4, 0, 0, 0}}, {0x80, 0x01, 126, {1, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(blockCountsOfRows(c.upper, c.lower), c.blockCounts);
        EXPECT_EQ(densityTupleOf(c.blockCounts), c.tuple);
        EXPECT_EQ(blockCountsOf(c.tuple), c.blockCounts);
    }
    for (int n = 0; n < 625; ++n) EXPECT_EQ(blockCountsOf(densityTupleOf(n)), n);
}

TEST(DefaultCodeTable, DrawnRowsHoldTheTupleInDitherOrder) {
    // Fill order within a block: top right, bottom left, bottom right, top left.
    const struct {
        DensityTuple tuple;
        uint8_t upper, lower;
    } cases[] = {
        {{1, 0, 0, 0}, 0x40, 0x00}, {{2, 0, 0, 0}, 0x40, 0x80}, {{3, 0, 0, 0}, 0x40, 0xC0},
        {{4, 0, 0, 0}, 0xC0, 0xC0}, {{0, 0, 0, 1}, 0x01, 0x00}, {{2, 2, 2, 2}, 0x55, 0xAA},
    };
    for (const auto& c : cases) {
        const auto rows = densityTupleRows(c.tuple);
        EXPECT_EQ(rows[0], c.upper);
        EXPECT_EQ(rows[1], c.lower);
    }
    for (int n = 0; n < 625; ++n) {
        const auto rows = densityTupleRows(densityTupleOf(n));
        EXPECT_EQ(blockCountsOfRows(rows[0], rows[1]), n);
    }
}

// ---------------------------------------------------------------------------

bool isSeparator(int x, int y) { return x % 5 == 4 || y % 5 == 4; }

TEST(DefaultStandards, ShippedPicturesEqualGenerator) {
    const struct {
        const char* file;
        StandardLayout layout;
    } shipped[] = {{"256most!.bmp", StandardLayout::Colour}, {"256most!bw.bmp", StandardLayout::BlackWhite}};
    for (const auto& s : shipped) {
        SCOPED_TRACE(s.file);
        const QImage generated = makeDefaultStandardsPicture(s.layout);
        const std::filesystem::path file = kDataDir / s.file;
        const std::vector<uint8_t> bytes = test::readFile(file);
        const QByteArray encoded = encodeStandardsPictureBmp(generated);
        const std::vector<uint8_t> expected(encoded.begin(), encoded.end());
        ASSERT_GE(bytes.size(), 54u);
        EXPECT_EQ(bytes[0], 'B');
        EXPECT_EQ(bytes[1], 'M');
        EXPECT_EQ(bytes[28] | bytes[29] << 8, 24) << "bits per pixel";
        EXPECT_TRUE(bytes == expected) << "data/" << s.file << " is out of date: run zxreel-tables data";

        const QImage loaded(QString::fromStdString(file.string()));
        ASSERT_EQ(loaded.size(), QSize(80, 80));
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x) ASSERT_EQ(loaded.pixel(x, y), generated.pixel(x, y)) << x << "," << y;
    }
}

TEST(DefaultStandards, ConverterReadsTheShippedPictureAsGenerated) {
    const QImage loaded(QString::fromStdString((kDataDir / "256most!.bmp").string()));
    StandardSet standards{};
    decodeStandards(loaded, standards);
    const auto set = defaultStandardCharacters();
    for (int n = 0; n < 256; ++n) {
        const CharacterRows rows = densityCharacterRows(set[n].density);
        EXPECT_TRUE(std::equal(rows.begin(), rows.end(), standards[n].begin())) << "character " << n;
    }
}

TEST(DefaultStandards, PictureHoldsTheDensitiesInFiveGreyLevels) {
    const QImage img = makeDefaultStandardsPicture();
    ASSERT_EQ(img.size(), QSize(80, 80));
    EXPECT_EQ(img.depth(), 24);
    const auto set = defaultStandardCharacters();
    ASSERT_EQ(set.size(), 256u);
    const QRgb separator = qRgb(kSeparatorRgb[0], kSeparatorRgb[1], kSeparatorRgb[2]);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x) {
            const QRgb p = img.pixel(x, y);
            if (isSeparator(x, y)) {
                EXPECT_EQ(p, separator) << x << "," << y;
                continue;
            }
            const int index = (x / 5) * 16 + y / 5, k = y % 5, l = x % 5;
            const int grey = 63 * set[index].density[4 * k + l];
            EXPECT_EQ(p, qRgb(grey, grey, grey)) << x << "," << y;
        }
}

TEST(DefaultStandards, DecodeToDistinctCharacters) {
    for (StandardLayout layout : {StandardLayout::Colour, StandardLayout::BlackWhite}) {
        const auto chars = decodeStandardsPictureRows(makeDefaultStandardsPicture(layout));
        const auto set = defaultStandardCharacters(layout);
        std::set<CharacterRows> distinct(chars.begin(), chars.end());
        EXPECT_EQ(distinct.size(), 256u);
        std::set<std::string> names;
        for (int n = 0; n < 256; ++n) {
            EXPECT_EQ(chars[n], densityCharacterRows(set[n].density)) << "character " << n;
            EXPECT_FALSE(set[n].name.empty());
            EXPECT_TRUE(names.insert(set[n].name).second) << "name used twice: " << set[n].name;
        }
    }
}

TEST(DefaultStandards, LayoutsPlaceTheEmptyCharacter) {
    // Standard 0 goes out with attribute 7 in the colour settings, so there
    // it must not be the empty character (a flat area of any paper colour
    // would show black); in black and white it is the empty one, which
    // costs no byte in "stands".
    const auto colour = defaultStandardCharacters(StandardLayout::Colour);
    const auto blackWhite = defaultStandardCharacters(StandardLayout::BlackWhite);
    const CharacterRows empty{}, full{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    auto rows = [](const StandardCharacter& c) { return densityCharacterRows(c.density); };
    EXPECT_EQ(colour[0].name, kRarelyNearestCharacter);
    EXPECT_EQ(rows(colour[1]), empty);
    EXPECT_EQ(rows(colour[2]), full);
    EXPECT_EQ(rows(blackWhite[0]), empty);
    EXPECT_EQ(rows(blackWhite[1]), full);

    // The same characters: the colour layout is the black-and-white one with
    // its rare character moved to the front.
    std::vector<StandardCharacter> moved = blackWhite;
    const auto rare = std::find_if(moved.begin(), moved.end(),
                                   [](const StandardCharacter& c) { return c.name == kRarelyNearestCharacter; });
    ASSERT_NE(rare, moved.end());
    std::rotate(moved.begin(), rare, rare + 1);
    for (int n = 0; n < 256; ++n) {
        EXPECT_EQ(colour[n].name, moved[n].name) << n;
        EXPECT_EQ(colour[n].density, moved[n].density) << n;
    }
}

TEST(DefaultStandards, SetHoldsTheBasicShapes) {
    const auto chars = decodeStandardsPictureRows(makeDefaultStandardsPicture());
    const std::set<CharacterRows> set(chars.begin(), chars.end());
    const struct {
        const char* what;
        CharacterRows rows;
    } shapes[] = {
        {"full", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"left half", {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}},
        {"right half", {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F}},
        {"top half", {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}},
        {"bottom half", {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"top-left quarter", {0xF0, 0xF0, 0xF0, 0xF0, 0x00, 0x00, 0x00, 0x00}},
        {"2-pixel checker", {0x33, 0x33, 0xCC, 0xCC, 0x33, 0x33, 0xCC, 0xCC}},
        {"pixel checker", {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA}},
        {"rising diagonal line", {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}},
        {"horizontal bar", {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}},
    };
    for (const auto& s : shapes) EXPECT_TRUE(set.count(s.rows)) << s.what;

    // Every level of the ordered dither, as a flat area between paper and ink
    // renders with the full-range thresholds, is a character of its own.
    for (int n = 0; n <= 16; ++n) {
        CharacterRows level{};
        const double v = 255.0 * (1.0 - n / 16.0);
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                if (ditherMatrix[(c & 3) * 8 + (r & 3)] > v) level[r] |= static_cast<uint8_t>(0x80 >> c);
        EXPECT_TRUE(set.count(level)) << "level " << n << "/16";
    }
}

TEST(DefaultStandards, DecodingFollowsThePictureLayout) {
    // A picture with chosen greys in a few data pixels, black elsewhere.
    QImage img(80, 80, QImage::Format_RGB888);
    img.fill(Qt::black);
    const struct {
        int x, y, grey;
        int index, row;    // character and pixel row of the block's upper row
        uint8_t upper, lower;  // that row pair's bytes
    } cases[] = {
        {0, 0, 62, 0, 0, 0x00, 0x00},     // below 63: empty block
        {1, 0, 63, 0, 0, 0x10, 0x00},     // 63: top right only
        {5, 0, 200, 16, 0, 0x40, 0xC0},   // grid column 1, row 0: character 16; all but top left
        {0, 5, 252, 1, 0, 0xC0, 0xC0},    // grid column 0, row 1: character 1; all four
        {3, 8, 255, 1, 6, 0x03, 0x03},    // bottom-right block of character 1
        {7, 6, 126, 17, 2, 0x04, 0x08},  // character 17, block row 1, column 2
    };
    for (const auto& c : cases) img.setPixelColor(c.x, c.y, QColor(c.grey, c.grey, c.grey));
    img.setPixelColor(4, 0, QColor(255, 255, 255));  // separator column: not read
    img.setPixelColor(0, 4, QColor(255, 255, 255));  // separator row: not read
    const auto chars = decodeStandardsPictureRows(img);
    for (const auto& c : cases) {
        const int mask = 0xC0 >> (2 * (c.x % 5));  // the block's two pixel columns
        EXPECT_EQ(chars[c.index][c.row] & mask, c.upper) << c.x << "," << c.y;
        EXPECT_EQ(chars[c.index][c.row + 1] & mask, c.lower) << c.x << "," << c.y;
    }
    EXPECT_EQ(chars[0][0], 0x10);  // only the grey-63 block in the top row pair
    EXPECT_EQ(chars[0][1], 0x00);
    for (int n = 2; n < 256; ++n)
        if (n != 16 && n != 17) {
            EXPECT_EQ(chars[n], CharacterRows{}) << n;
        }

    // A picture smaller than 80 x 80: the missing pixels read as grey 0.
    QImage small(10, 10, QImage::Format_RGB888);
    small.fill(QColor(252, 252, 252));
    const auto partial = decodeStandardsPictureRows(small);
    EXPECT_EQ(partial[0][0], 0xFF);
    EXPECT_EQ(partial[17][7], 0xFF);
    EXPECT_EQ(partial[2], CharacterRows{});
}

}  // namespace
}  // namespace zxreel
