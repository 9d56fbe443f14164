#include "tools/SampleFilm.h"

#include <QPainter>
#include <cmath>
#include <cstdio>
#include <vector>

namespace zxreel {

QImage makeSampleFrame(int n) {
    QImage img(256, 192, QImage::Format_RGB888);
    const double t = n / 25.0;
    for (int y = 0; y < 192; ++y) {
        uchar* row = img.scanLine(y);
        for (int x = 0; x < 256; ++x) {
            // Sky: a colour gradient that drifts with time.
            int r = (x + n * 2) & 255, g = (y * 4 / 3) & 255, b = 255 - ((x + y) / 2 & 255);
            if (y >= 120) {  // ground: fine checker texture scrolling left
                const bool c = (((x + n * 3) >> 1) ^ (y >> 1)) & 1;
                r = c ? 200 : 40;
                g = c ? 160 : 90;
                b = c ? 60 : 20;
            }
            row[3 * x] = static_cast<uchar>(r);
            row[3 * x + 1] = static_cast<uchar>(g);
            row[3 * x + 2] = static_cast<uchar>(b);
        }
    }
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    // Flat areas with sharp edges: a house that stays put.
    p.setBrush(QColor(255, 255, 255));
    p.drawRect(20, 70, 60, 50);
    p.setBrush(QColor(200, 0, 0));
    p.drawRect(40, 95, 16, 25);
    // A bouncing ball and a sliding bar: motion.
    const int bx = 128 + static_cast<int>(90 * std::sin(t * 1.7));
    const int by = 90 - static_cast<int>(std::fabs(60 * std::sin(t * 3.0)));
    p.setBrush(QColor(255, 220, 0));
    p.drawEllipse(QPoint(bx, by), 18, 18);
    p.setBrush(QColor(0, 0, 255));
    p.drawRect((n * 5) % 300 - 40, 150, 40, 16);
    // Black text box: sharp edges on a flat area.
    p.setBrush(QColor(0, 0, 0));
    p.drawRect(180, 8, 70, 20);
    p.setPen(QColor(0, 255, 255));
    p.drawLine(184, 18, 184 + (n % 60), 18);
    p.end();
    return img;
}

bool writeWav16Stereo(const std::string& path, const int16_t* samples, size_t pairs, int rate) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const uint32_t dataBytes = static_cast<uint32_t>(pairs * 4);
    auto u32 = [&](uint32_t v) {
        const unsigned char b[4] = {uchar(v), uchar(v >> 8), uchar(v >> 16), uchar(v >> 24)};
        std::fwrite(b, 1, 4, f);
    };
    auto u16 = [&](uint16_t v) {
        const unsigned char b[2] = {uchar(v), uchar(v >> 8)};
        std::fwrite(b, 1, 2, f);
    };
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);
    u16(2);
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate) * 4);
    u16(4);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(dataBytes);
    for (size_t i = 0; i < pairs * 2; ++i) u16(static_cast<uint16_t>(samples[i]));
    const bool ok = std::ferror(f) == 0;
    return std::fclose(f) == 0 && ok;
}

std::vector<int16_t> makeSampleSound(int frames) {
    // A falling tone with a beat on every 25th frame, left and right a little apart.
    const size_t pairs = static_cast<size_t>(frames) * 44100 / 25;
    std::vector<int16_t> s(pairs * 2);
    for (size_t i = 0; i < pairs; ++i) {
        const double t = i / 44100.0;
        const double f = 440.0 * std::pow(0.5, t / 4.0);
        const double beat = std::fmod(t, 1.0) < 0.05 ? 0.5 : 0.0;
        const double v = 0.4 * std::sin(2 * M_PI * f * t) + beat * std::sin(2 * M_PI * 60 * t);
        s[2 * i] = static_cast<int16_t>(v * 30000);
        s[2 * i + 1] = static_cast<int16_t>(v * 26000);
    }
    return s;
}

bool writeSampleFilm(const std::string& prefix, int frames) {
    for (int n = 0; n < frames; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "%04d.bmp", n);
        if (!makeSampleFrame(n).save(QString::fromStdString(prefix + name), "BMP")) return false;
    }
    const std::vector<int16_t> s = makeSampleSound(frames);
    return writeWav16Stereo(prefix + ".wav", s.data(), s.size() / 2);
}

}  // namespace zxreel
