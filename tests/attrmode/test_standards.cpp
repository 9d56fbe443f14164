// Standard characters: decoding the picture, loading it at start-up with its
// fallbacks, the nearest match and what a taken character does to the cell.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "attrmode/DefaultTables.h"
#include "attrmode/Standards.h"
#include "tests/attrmode/AttrTestUtil.h"

using namespace zxreel;
using test::cellIs;
using test::fillCell;

namespace {

QImage blackPicture(int w, int h) {
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(Qt::black);
    return img;
}

void setGrey(QImage& img, int x, int y, int grey) { img.setPixel(x, y, qRgb(grey, grey, grey)); }

// A picture whose character e has data pixels of grey (e * 37 + 11 * (k * 4 + l)) % 256.
QImage variedPicture() {
    QImage img = blackPicture(80, 80);
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j)
            for (int k = 0; k < 4; ++k)
                for (int l = 0; l < 4; ++l) setGrey(img, 5 * i + l, 5 * j + k, ((i * 16 + j) * 37 + 11 * (k * 4 + l)) % 256);
    return img;
}

int countMatching(const std::vector<Notice>& notices, const std::string& part) {
    int n = 0;
    for (const Notice& x : notices)
        if (x.text.find(part) != std::string::npos) ++n;
    return n;
}

}  // namespace

TEST(StandardsDecode, GreyLevelsFillBlocksInOrder) {
    // One data pixel at the top-left block of character 16 (grid column 1,
    // row 0); its rows 0 and 1, bits 7 (left) and 6 (right).
    struct Case { int grey; uint8_t top, bottom; };
    const Case cases[] = {
        {0, 0x00, 0x00},   {62, 0x00, 0x00},  {63, 0x40, 0x00},  {125, 0x40, 0x00}, {126, 0x40, 0x80},
        {188, 0x40, 0x80}, {189, 0x40, 0xC0}, {200, 0x40, 0xC0}, {251, 0x40, 0xC0}, {252, 0xC0, 0xC0},
        {255, 0xC0, 0xC0},
    };
    for (const Case& c : cases) {
        QImage img = blackPicture(80, 80);
        setGrey(img, 5, 0, c.grey);
        StandardSet set{};
        decodeStandards(img, set);
        EXPECT_EQ(set[16][0], c.top) << c.grey;
        EXPECT_EQ(set[16][1], c.bottom) << c.grey;
        for (int r = 2; r < 8; ++r) EXPECT_EQ(set[16][r], 0) << c.grey;
    }
}

TEST(StandardsDecode, GridOrderAndBlockPositions) {
    QImage img = blackPicture(80, 80);
    setGrey(img, 5 * 0 + 3, 5 * 1 + 0, 255);  // character 1, block column 3, block row 0
    setGrey(img, 5 * 1 + 0, 5 * 0 + 3, 255);  // character 16, block column 0, block row 3
    setGrey(img, 5 * 15 + 2, 5 * 15 + 1, 130); // character 255, block column 2, block row 1
    // The fifth row and column of a grid cell carry no data.
    for (int t = 0; t < 80; ++t) {
        setGrey(img, 5 * 2 + 4, t, 255);
        setGrey(img, t, 5 * 2 + 4, 255);
    }
    StandardSet set{};
    for (auto& e : set) e.fill(0x5A);
    decodeStandards(img, set);
    for (int e = 0; e < 256; ++e) {
        std::array<uint8_t, 9> want{};
        if (e == 1) want[0] = want[1] = 0x03;
        if (e == 16) want[6] = want[7] = 0xC0;
        if (e == 255) { want[2] = 0x04; want[3] = 0x08; }
        EXPECT_EQ(set[e], want) << e;
    }
}

TEST(StandardsDecode, SmallPictureLeavesUncoveredCharactersEmpty) {
    QImage img(40, 30, QImage::Format_RGB888);
    img.fill(Qt::white);
    StandardSet set{};
    decodeStandards(img, set);
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) {
            // Grid column 7 ends at x = 38, grid row 5 at y = 28: both inside.
            const uint8_t full = (i < 8 && j < 6) ? 0xFF : 0x00;
            for (int r = 0; r < 8; ++r) ASSERT_EQ(set[i * 16 + j][r], full) << i << "," << j;
        }
    // A cell cut through its data pixels keeps the part that is there.
    QImage cut(80, 72, QImage::Format_RGB888);
    cut.fill(Qt::white);
    decodeStandards(cut, set);
    const std::array<uint8_t, 9> full = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    const std::array<uint8_t, 9> topHalf = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0};  // data rows y = 70, 71
    const std::array<uint8_t, 9> empty{};
    EXPECT_EQ(set[3 * 16 + 13], full);
    EXPECT_EQ(set[3 * 16 + 14], topHalf);
    EXPECT_EQ(set[3 * 16 + 15], empty);
}

TEST(StandardsLoad, FileMissingUnreadableSmallOrGood) {
    test::TempDir dir;
    const QImage varied = variedPicture();
    StandardSet fromVaried{}, fromDefault{};
    decodeStandards(varied, fromVaried);
    decodeStandards(makeDefaultStandardsPicture(), fromDefault);

    auto load = [&](int expectWarnings, const std::string& warningPart) {
        auto f = test::bareForm();
        f->setWorkDir(dir.path());
        f->converter().attributeCoder().standardUse.fill(3);
        f->loadStandards();
        EXPECT_EQ(f->notices.size(), static_cast<size_t>(expectWarnings)) << warningPart;
        if (!warningPart.empty()) {
            EXPECT_EQ(countMatching(f->notices, warningPart), 1) << warningPart;
            EXPECT_EQ(f->reportPane.lines.size(), 1u);
        }
        EXPECT_EQ(f->standardsViewVersion, 1u);
        EXPECT_EQ(f->standardsView.depth(), 24);
        for (int64_t u : f->converter().attributeCoder().standardUse) EXPECT_EQ(u, 0);
        return f;
    };

    {   // Missing: the bundled set.
        auto f = load(1, "256most!.bmp not found in " + dir.str());
        EXPECT_EQ(f->standards, fromDefault);
        EXPECT_EQ(f->standardsView.size(), makeDefaultStandardsPicture().size());
    }
    {   // Not a picture: the bundled set, with the reason.
        std::ofstream(dir / "256most!.bmp") << "this is not a picture";
        auto f = load(1, "cannot be read");
        EXPECT_EQ(f->standards, fromDefault);
    }
    {   // A complete picture in another format: no message, its characters.
        ASSERT_TRUE(varied.save(QString::fromStdString((dir / "256most!.bmp").string()), "PNG"));
        auto f = load(0, "");
        EXPECT_EQ(f->standards, fromVaried);
        EXPECT_EQ(f->standardsView.size(), QSize(80, 80));
        EXPECT_EQ(f->standardsView.pixel(7, 13), varied.pixel(7, 13));
    }
    {   // Larger than needed: only the top-left 80 x 80, whole picture shown.
        QImage big(100, 90, QImage::Format_RGB888);
        big.fill(Qt::white);
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x) big.setPixel(x, y, varied.pixel(x, y));
        ASSERT_TRUE(big.save(QString::fromStdString((dir / "256most!.bmp").string()), "BMP"));
        auto f = load(0, "");
        EXPECT_EQ(f->standards, fromVaried);
        EXPECT_EQ(f->standardsView.size(), QSize(100, 90));
    }
    {   // Too small: used as far as it goes, with a warning.
        ASSERT_TRUE(varied.copy(0, 0, 60, 80).save(QString::fromStdString((dir / "256most!.bmp").string()), "BMP"));
        auto f = load(1, "smaller than 80 x 80");
        EXPECT_EQ(f->standardsView.size(), QSize(60, 80));
        for (int e = 0; e < 12 * 16; ++e) EXPECT_EQ(f->standards[e], fromVaried[e]) << e;
        for (int e = 12 * 16; e < 256; ++e)
            for (int r = 0; r < 8; ++r) EXPECT_EQ(f->standards[e][r], 0) << e;
    }
}

TEST(StandardsMatch, NearestByHammingDistanceLowestIndexOnTies) {
    StandardSet set{};
    std::array<uint8_t, 256> pop{};
    for (int v = 0; v < 256; ++v) pop[v] = static_cast<uint8_t>(__builtin_popcount(v));
    const uint8_t pattern[8] = {0x18, 0x3C, 0x7E, 0xFF, 0xFF, 0x7E, 0x3C, 0x18};
    for (int e = 0; e < 256; ++e) std::copy(pattern, pattern + 8, set[e].begin());
    // Every character differs from the pattern by 3 bits except: 17 is equal;
    // 40 and 41 differ by 1.
    for (int e = 0; e < 256; ++e) set[e][e % 8] ^= 0x07;
    std::copy(pattern, pattern + 8, set[17].begin());
    std::copy(pattern, pattern + 8, set[40].begin());
    std::copy(pattern, pattern + 8, set[41].begin());
    set[40][2] ^= 0x80;
    set[41][7] ^= 0x01;

    StandardMatch m = nearestStandard(pattern, set, pop);
    EXPECT_EQ(m.distance, 0);
    EXPECT_EQ(m.index, 17);
    EXPECT_EQ(set[17][8], 0);
    EXPECT_EQ(set[40][8], 1);
    EXPECT_EQ(set[200][8], 3);

    set[17][0] ^= 0x10;  // now 17, 40 and 41 all at distance 1
    m = nearestStandard(pattern, set, pop);
    EXPECT_EQ(m.distance, 1);
    EXPECT_EQ(m.index, 17);

    StandardSet full{};
    for (auto& e : full) e.fill(0xFF);
    const uint8_t empty[8] = {};
    m = nearestStandard(empty, full, pop);
    EXPECT_EQ(m.distance, 64);
    EXPECT_EQ(m.index, 0);
}

TEST(StandardsMatch, TakenOnlyBelowTheLevel) {
    // Character 9 is the cell's dithered pattern with `d` bits flipped; all
    // others are far away.
    struct Case { int32_t level; int d; bool taken; };
    const Case cases[] = {
        {5, 4, true}, {5, 5, false}, {500, 30, true}, {65, 64, true}, {64, 64, false}, {0, 0, false}, {-3, 0, false},
        {1, 0, true},
    };
    for (const Case& c : cases) {
        auto f = test::bareForm();
        f->settings().standardizeLevel = c.level;
        const uint8_t dithered[8] = {0x00, 0xFF, 0x0F, 0xF0, 0x00, 0xFF, 0x0F, 0xF0};
        std::copy(dithered, dithered + 8, f->cellPattern);
        for (int e = 0; e < 256; ++e)
            for (int r = 0; r < 8; ++r) f->standards[e][r] = static_cast<uint8_t>(~dithered[r]);  // distance 64
        for (int r = 0; r < 8; ++r) f->standards[9][r] = dithered[r];
        for (int b = 0; b < c.d; ++b) f->standards[9][b / 8] ^= static_cast<uint8_t>(1 << (b % 8));
        f->attrMap[2][3] = 66;  // bright black paper, bright green ink
        fillCell(f->resultImage, 3, 2, 1, 2, 3);
        fillCell(*f->screenImage, 3, 2, 0, 0, 0);
        f->matchFlag = true;
        f->changeError = 77;
        f->matchStandard(3, 2);
        EXPECT_EQ(f->matchDistance, c.d) << c.level << "/" << c.d;
        EXPECT_EQ(f->matchIndex, c.d < 64 ? 9 : 0);  // at 64 every character ties
        EXPECT_EQ(f->changeError, 77);
        if (c.taken) {
            for (int r = 0; r < 8; ++r) EXPECT_EQ(f->cellPattern[r], f->standards[f->matchIndex][r]);
            EXPECT_TRUE(f->matchFlag);  // its green ink pixels are not on the black screen
        } else {
            EXPECT_FALSE(f->matchFlag);
            EXPECT_TRUE(std::equal(dithered, dithered + 8, f->cellPattern));
            EXPECT_TRUE(cellIs(f->resultImage, 3, 2, 1, 2, 3));
        }
    }
}

TEST(StandardsMatch, TakenCharacterIsRenderedAndFlaggedWhenItChangesTheScreen) {
    auto f = test::bareForm();
    f->settings().standardizeLevel = 500;
    // Character 0: left half ink; all others empty.
    for (int r = 0; r < 8; ++r) f->standards[0][r] = 0xF0;
    f->attrMap[0][0] = 8 * 1 + 6;  // plain blue paper, plain yellow ink
    const uint8_t dithered[8] = {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF1};
    std::copy(dithered, dithered + 8, f->cellPattern);
    fillCell(f->resultImage, 0, 0, 9, 9, 9);
    // The screen already shows the character in these colours.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t* px = f->screenImage->pixel(x, y);
            const bool ink = x < 4;
            px[0] = ink ? 0 : 63;
            px[1] = ink ? 63 : 0;
            px[2] = ink ? 63 : 0;
        }
    f->matchStandard(0, 0);
    EXPECT_EQ(f->matchIndex, 0);
    EXPECT_EQ(f->matchDistance, 1);
    EXPECT_FALSE(f->matchFlag);  // taken, but nothing on the screen changes
    for (int r = 0; r < 8; ++r) EXPECT_EQ(f->cellPattern[r], 0xF0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(0, std::memcmp(f->resultImage.pixel(x, y), f->screenImage->pixel(x, y), 3)) << x << "," << y;

    // One screen pixel differing in red alone is enough for the flag.
    f->screenImage->pixel(6, 7)[2] = 1;
    std::copy(dithered, dithered + 8, f->cellPattern);
    f->matchStandard(0, 0);
    EXPECT_TRUE(f->matchFlag);
    EXPECT_EQ(f->resultImage.pixel(6, 7)[2], 0);
}
