// Frame file names, loading with cutting and padding, and the fixed-point
// colour adjustment.
#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

using namespace zxreel;
using namespace zxreel::test;

TEST(FrameFileName, DigitCounts) {
    auto f = std::make_unique<WindowModel>();
    f->settings().filmPath = "dir/intr";
    struct Case { const char* digits; int32_t n; const char* name; };
    const Case cases[] = {
        {"4", 7, "dir/intr0007.bmp"},   {"4", 12345, "dir/intr12345.bmp"}, {"6", 12345, "dir/intr012345.bmp"},
        {"3", 0, "dir/intr000.bmp"},     {"4", -5, "dir/intr000-5.bmp"},     {"5", 99999, "dir/intr99999.bmp"},
        {"3", -123, "dir/intr-1-2-3.bmp"}, {"4", INT32_MIN, "dir/intr-2147483-6-4-8.bmp"},
        {"7", 1, ""}, {"04", 1, ""}, {" 4", 1, ""}, {"", 1, ""},
    };
    for (const Case& c : cases) {
        f->edit(Field::DigitCount).text = c.digits;
        EXPECT_EQ(f->frameFileName(c.n), c.name) << c.digits << " " << c.n;
    }
}

TEST(LoadFrame, CutsAndPadsWithBlack) {
    TempDir dir;
    auto f = std::make_unique<WindowModel>();
    std::string why;

    QImage big(320, 240, QImage::Format_RGB888);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) big.setPixelColor(x, y, QColor(x & 255, y, 7));
    big.save(QString::fromStdString((dir / "big.bmp").string()), "BMP");
    ASSERT_TRUE(f->loadFrame((dir / "big.bmp").string(), why)) << why;
    EXPECT_EQ(f->sourceImage.pixel(255, 191)[2], 255);  // red = x
    EXPECT_EQ(f->sourceImage.pixel(255, 191)[1], 191);  // green = y
    EXPECT_EQ(f->sourceImage.pixel(10, 0)[0], 7);

    solidImage(128, 96, QColor(200, 100, 50)).save(QString::fromStdString((dir / "small.bmp").string()), "BMP");
    ASSERT_TRUE(f->loadFrame((dir / "small.bmp").string(), why)) << why;
    const uint8_t* in = f->sourceImage.pixel(127, 95);
    EXPECT_EQ(in[0], 50);
    EXPECT_EQ(in[1], 100);
    EXPECT_EQ(in[2], 200);
    for (auto [x, y] : {std::pair{128, 0}, {0, 96}, {255, 191}}) {
        const uint8_t* p = f->sourceImage.pixel(x, y);
        EXPECT_EQ(p[0] + p[1] + p[2], 0) << x << "," << y;
    }
}

namespace {
// Adjusts one cell filled with (b, g, r) and returns the first pixel.
std::array<int, 3> adjust(WindowModel& f, int b, int g, int r) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t* p = f.sourceImage.pixel(x, y);
            p[0] = static_cast<uint8_t>(b);
            p[1] = static_cast<uint8_t>(g);
            p[2] = static_cast<uint8_t>(r);
        }
    f.computeColourFactors();
    f.adjustCell(0, 0);
    const uint8_t* q = f.resultImage.pixel(7, 7);
    EXPECT_EQ(f.cellB[63], q[0]);
    EXPECT_EQ(f.targetG.at(7, 7), q[1]);
    return {q[0], q[1], q[2]};
}
}  // namespace

TEST(ColourAdjust, FactorsAndExamples) {
    auto f = std::make_unique<WindowModel>();
    f->settings().contrast = 1.5;
    f->settings().brightness = 0;
    f->settings().saturation = 1.5;
    f->computeColourFactors();
    EXPECT_EQ(f->contrastFactor, 384);
    EXPECT_EQ(f->brightnessTerm, -16384);
    EXPECT_EQ(f->saturationFactor, 384);

    struct Case { int b, g, r, offR; std::array<int, 3> out; };
    const Case cases[] = {
        {100, 100, 100, 0, {86, 86, 86}}, {0, 0, 0, 0, {0, 0, 0}},         {255, 255, 255, 0, {255, 255, 255}},
        {0, 0, 255, 0, {0, 0, 255}},      {100, 100, 100, 256, {86, 86, 87}}, {100, 100, 100, 128, {86, 86, 86}},
    };
    for (const Case& c : cases) {
        f->offsetR = c.offR;
        EXPECT_EQ(adjust(*f, c.b, c.g, c.r), c.out) << c.b << "," << c.g << "," << c.r << " offR " << c.offR;
    }
    f->offsetR = 0;

    f->settings().contrast = 1;
    f->settings().saturation = 1;
    EXPECT_EQ(adjust(*f, 10, 200, 30), (std::array<int, 3>{10, 200, 30}));
    f->settings().saturation = 0;
    EXPECT_EQ(adjust(*f, 10, 200, 30), (std::array<int, 3>{120, 120, 120}));
    f->settings().saturation = 1;
    f->settings().brightness = 0.5;
    EXPECT_EQ(adjust(*f, 128, 128, 128), (std::array<int, 3>{255, 255, 255}));
}

TEST(ColourAdjust, ExtremeSettingsStayDefined) {
    auto f = std::make_unique<WindowModel>();
    for (double v : {1e300, -1e300, 1e9, -1e9}) {
        f->settings().contrast = v;
        f->settings().brightness = v;
        f->settings().saturation = v;
        f->offsetB = INT32_MAX;
        f->offsetG = INT32_MIN;
        f->offsetR = 0;
        const auto out = adjust(*f, 255, 1, 128);
        for (int c : out) {
            EXPECT_GE(c, 0);
            EXPECT_LE(c, 255);
        }
    }
}
