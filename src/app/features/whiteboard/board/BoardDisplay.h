#pragma once

#include <QRectF>
#include <QSizeF>

#include <memory>

namespace wb {

class ShapeRef;
class IWhiteboardTool;

// One shape's drawing on the stage. The tools draw into it; the stage's graphics item
// implements it, the offscreen list keeps only what tests and benchmarks read.
class BoardNode
{
public:
    virtual ~BoardNode() = default;
    virtual void setPos(double x, double y) = 0;
    virtual void setVisible(bool visible) = 0;
    // The drawing is thrown away before a tool draws it again.
    virtual void clearDrawing() = 0;
    // The box the tool drew, in the node's own coordinates.
    virtual void setDrawnBox(const QRectF &box) = 0;
    // The drawn box in the stage's coordinates.
    virtual QRectF bounds() const = 0;

    // The link back to the shape and its tool.
    ShapeRef *shape = nullptr;
    IWhiteboardTool *tool = nullptr;
};

// The runtime layer of the stage: drawings stacked by a depth key (a lower key lies below;
// equal keys stack in the order they were placed). Depths are sparse: a key of 10^9 costs no
// more than a key of 3.
class BoardDisplay
{
public:
    virtual ~BoardDisplay() = default;
    virtual std::unique_ptr<BoardNode> createNode() = 0;
    // Puts the node into the layer at that depth key, or moves it there.
    virtual void place(BoardNode *node, double depthKey) = 0;
    virtual void remove(BoardNode *node) = 0;
    virtual void clear() = 0;
    // The bounds of all content, in the stage container's coordinates.
    virtual QRectF contentBounds() const = 0;
    // The drawing area's size; the stage never shrinks below it.
    virtual QSizeF areaSize() const = 0;
    virtual void resizeBase(double width, double height) = 0;
};

} // namespace wb
