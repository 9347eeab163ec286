/*
 * Traces outlines into a BoardNode through move, line and curve calls and sets no style itself. No
 * state is kept between calls, and each outline begins with its own moveTo.
 */
#include "features/whiteboard/board/DrawingUtil.h"

#include "features/whiteboard/board/BoardDisplay.h"

#include <cmath>

namespace wb {

void DrawingUtil::drawRectangle(BoardNode *t, double x, double y, double w, double h)
{
    t->moveTo(x, y);
    t->lineTo(x, y + h);
    t->lineTo(x + w, y + h);
    t->lineTo(x + w, y);
    t->lineTo(x, y);
}

void DrawingUtil::drawCircle(BoardNode *t, double, double, double w, double h)
{
    const double rx = w / 2, ry = h / 2;
    // A zero radius has no curve to draw; the box's line stands for it.
    if (rx == 0 || ry == 0) {
        t->moveTo(0, 0);
        t->lineTo(w, h);
        return;
    }
    const double X = rx, Y = ry;
    // The cosine of 45 degrees places the join between the two curves of each quarter. The offsets
    // cx and cy put each control point where the tangents of neighbouring joins meet: w = h = 100
    // gives ax = 35.36 and cx = 20.71.
    const double k = 0.70711;
    const double ax = rx * k, ay = ry * k;
    const double cx = ax - (ry - ay) * rx / ry;
    const double cy = ay - (rx - ax) * ry / rx;
    t->moveTo(X + rx, Y);
    t->curveTo(X + rx, Y - cy, X + ax, Y - ay);
    t->curveTo(X + cx, Y - ry, X, Y - ry);
    t->curveTo(X - cx, Y - ry, X - ax, Y - ay);
    t->curveTo(X - rx, Y - cy, X - rx, Y);
    t->curveTo(X - rx, Y + cy, X - ax, Y + ay);
    t->curveTo(X - cx, Y + ry, X, Y + ry);
    t->curveTo(X + cx, Y + ry, X + ax, Y + ay);
    t->curveTo(X + rx, Y + cy, X + rx, Y);
}

void DrawingUtil::drawDashLine(BoardNode *t, QPointF start, QPointF end, double dash, double gap)
{
    const QPointF d = end - start;
    double len = std::hypot(d.x(), d.y());
    t->moveTo(start.x(), start.y());
    // A dash above zero shrinks len on each pass, so the loop ends. Length 9 with dash 4 and gap 2
    // draws 0 to 4, then 6 to 9.
    if (len > 0 && dash > 0 && gap >= 0) {
        const QPointF dir = d / len;
        QPointF pen = start;
        while (len > 0) {
            pen += dir * dash;
            len -= dash;
            if (len < 0)
                pen = end;
            t->lineTo(pen.x(), pen.y());
            pen += dir * gap;
            t->moveTo(pen.x(), pen.y());
            len -= gap;
        }
    }
    t->moveTo(end.x(), end.y());
}

} // namespace wb
