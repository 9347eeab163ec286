#include "features/whiteboard/stage/StagePictures.h"

#include <QTransform>

#include <cmath>

namespace wb {

namespace {
constexpr double Pi = 3.14159265358979323846;

QPainterPath star()
{
    QPainterPath p;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? 0.2 : 0.5;
        const double a = -Pi / 2 + i * Pi / 5;
        const QPointF pt(0.5 + r * std::cos(a), 0.52 + r * std::sin(a));
        if (i == 0)
            p.moveTo(pt);
        else
            p.lineTo(pt);
    }
    p.closeSubpath();
    return p;
}

QPainterPath heart()
{
    QPainterPath p;
    p.moveTo(0.5, 0.95);
    p.cubicTo(0.1, 0.65, 0.0, 0.4, 0.05, 0.25);
    p.cubicTo(0.12, 0.02, 0.42, 0.02, 0.5, 0.25);
    p.cubicTo(0.58, 0.02, 0.88, 0.02, 0.95, 0.25);
    p.cubicTo(1.0, 0.4, 0.9, 0.65, 0.5, 0.95);
    return p;
}

QPainterPath check()
{
    QPainterPath p;
    p.moveTo(0.05, 0.55);
    p.lineTo(0.2, 0.4);
    p.lineTo(0.4, 0.6);
    p.lineTo(0.8, 0.1);
    p.lineTo(0.95, 0.25);
    p.lineTo(0.4, 0.9);
    p.closeSubpath();
    return p;
}

QPainterPath smiley()
{
    QPainterPath p;
    p.addEllipse(QRectF(0, 0, 1, 1));
    p.addEllipse(QRectF(0.28, 0.28, 0.12, 0.16));
    p.addEllipse(QRectF(0.6, 0.28, 0.12, 0.16));
    QPainterPath mouth;
    mouth.moveTo(0.25, 0.6);
    mouth.quadTo(0.5, 0.9, 0.75, 0.6);
    mouth.quadTo(0.5, 0.75, 0.25, 0.6);
    p.addPath(mouth);
    return p; // odd-even: eyes and mouth are holes
}

QPainterPath thumb()
{
    QPainterPath p;
    p.addRoundedRect(QRectF(0.05, 0.45, 0.2, 0.5), 0.05, 0.05);
    p.moveTo(0.32, 0.45);
    p.lineTo(0.5, 0.05);
    p.quadTo(0.62, 0.05, 0.6, 0.35);
    p.lineTo(0.9, 0.35);
    p.quadTo(0.98, 0.4, 0.92, 0.55);
    p.lineTo(0.82, 0.92);
    p.quadTo(0.78, 0.96, 0.7, 0.96);
    p.lineTo(0.32, 0.96);
    p.closeSubpath();
    return p;
}

QPainterPath flag()
{
    QPainterPath p;
    p.addRect(QRectF(0.1, 0.05, 0.08, 0.9));
    p.moveTo(0.18, 0.08);
    p.lineTo(0.9, 0.28);
    p.lineTo(0.18, 0.5);
    p.closeSubpath();
    return p;
}
} // namespace

QPainterPath StagePictures::stamp(int type, QSizeF size)
{
    QPainterPath unit;
    switch (type) {
    case 0:
        unit = star();
        break;
    case 1:
        unit = heart();
        break;
    case 2:
        unit = check();
        break;
    case 3:
        unit = smiley();
        break;
    case 4:
        unit = thumb();
        break;
    case 5:
        unit = flag();
        break;
    default:
        return {};
    }
    return QTransform::fromScale(size.width(), size.height()).map(unit);
}

} // namespace wb
