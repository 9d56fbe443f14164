#include "tools/CartoonFilm.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>

namespace zxreel {

QImage makeCartoonFrame(int n) {
    QImage img(256, 192, QImage::Format_RGB888);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const double t = n / 25.0;
    const QPen outline(QColor(0, 0, 0), 2);

    // Sky and a title bar across the top.
    p.fillRect(0, 0, 256, 130, QColor(90, 170, 250));
    p.fillRect(0, 0, 256, 16, QColor(0, 0, 200));
    p.fillRect(8, 5, 60 + (n % 40), 6, QColor(250, 250, 250));

    // The sun and two clouds drifting to the right.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 225, 0));
    p.drawEllipse(QPointF(210 - t * 4, 40 + t * 2), 16, 16);
    p.setBrush(QColor(255, 255, 255));
    for (int c = 0; c < 2; ++c) {
        const double x = std::fmod(30 + 120 * c + t * (12 + 6 * c), 300.0) - 30;
        p.drawEllipse(QPointF(x, 34 + 20 * c), 22, 9);
        p.drawEllipse(QPointF(x + 14, 28 + 20 * c), 13, 9);
    }

    // Hills and a field, outlined.
    p.setPen(outline);
    QPainterPath hills;
    hills.moveTo(0, 130);
    for (int x = 0; x <= 256; x += 4) hills.lineTo(x, 112 - 14 * std::sin(x / 40.0) - 6 * std::sin(x / 13.0));
    hills.lineTo(256, 192);
    hills.lineTo(0, 192);
    hills.closeSubpath();
    p.setBrush(QColor(40, 190, 60));
    p.drawPath(hills);
    p.setBrush(QColor(200, 160, 60));
    p.drawRect(-2, 150, 260, 22);  // the road

    // A house that stays put.
    p.setBrush(QColor(230, 100, 40));
    p.drawRect(150, 100, 44, 36);
    p.setBrush(QColor(200, 0, 0));
    p.drawPolygon(QPolygonF({QPointF(144, 100), QPointF(172, 78), QPointF(200, 100)}));
    p.setBrush(QColor(0, 220, 230));
    p.drawRect(158, 108, 12, 10);
    p.setBrush(QColor(120, 60, 20));
    p.drawRect(178, 114, 10, 22);

    // A car along the road and a ball bouncing over the field.
    const double cx = std::fmod(n * 3.0, 320.0) - 50;
    p.setBrush(QColor(220, 0, 200));
    p.drawRoundedRect(QRectF(cx, 140, 46, 16), 4, 4);
    p.setBrush(QColor(255, 255, 255));
    p.drawRect(QRectF(cx + 10, 132, 22, 9));
    p.setBrush(QColor(20, 20, 20));
    p.drawEllipse(QPointF(cx + 10, 158), 6, 6);
    p.drawEllipse(QPointF(cx + 36, 158), 6, 6);
    const double bx = 60 + 40 * std::sin(t * 1.3);
    const double by = 132 - std::fabs(44 * std::sin(t * 2.6));
    p.setBrush(QColor(255, 140, 0));
    p.drawEllipse(QPointF(bx, by), 10, 10);

    // The bottom bar.
    p.setPen(Qt::NoPen);
    p.fillRect(0, 176, 256, 16, QColor(0, 150, 0));
    p.setBrush(QColor(255, 255, 0));
    for (int k = 0; k < 6; ++k) p.drawRect((k * 48 + n * 2) % 288 - 32, 181, 24, 6);
    p.end();
    return img;
}

bool writeCartoonFilm(const std::string& prefix, int frames) {
    for (int n = 0; n < frames; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "%04d.bmp", n);
        if (!makeCartoonFrame(n).save(QString::fromStdString(prefix + name), "BMP")) return false;
    }
    return true;
}

}  // namespace zxreel
