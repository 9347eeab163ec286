#pragma once

#include <QColor>
#include <QPainterPath>
#include <QSizeF>

namespace wb {

// The stamp pictures: a small numbered set drawn in code, each in a unit box. An unknown
// number has none.
class StagePictures
{
public:
    static constexpr int count = 6;
    // The outline of stamp `type` scaled to the size; empty for an unknown number.
    static QPainterPath stamp(int type, QSizeF size);
};

} // namespace wb
