#pragma once

#include <QPointF>

namespace wb {

class BoardNode;

// The outlines that the stage, the tools and the editors share, drawn in the node's current
// line and fill style.
class DrawingUtil
{
public:
    // From (x, y) down, across, up and back.
    static void drawRectangle(BoardNode *target, double x, double y, double w, double h);
    // The ellipse inscribed in (0, 0)..(w, h) as eight quadratic curves; x and y are not used.
    static void drawCircle(BoardNode *target, double x, double y, double w, double h);
    // Dashes from start to end; the last dash is cut at the end, a gap past it draws nothing.
    static void drawDashLine(BoardNode *target, QPointF start, QPointF end, double dash, double gap);
};

} // namespace wb
