#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

namespace wb {

class ShapeRef;
class IWhiteboardTool;
class PropertyBag;

// A text field as the Text tool lays it out: the box, the text and its format.
struct NodeText
{
    QString text;
    QString font;
    double size = -1; // pixels; -1 keeps the field's default size
    bool bold = false, italic = false, underline = false;
    int color = 0;
    double width = 0, height = 0;
    bool border = false; // the box being drawn shows its frame
};

// The picture of an Image shape: where its holder lies in the shape, how it is flipped.
struct NodeImage
{
    enum Flip
    {
        DRAW_MODE_NORMAL = 1,
        DRAW_MODE_HORIZONTAL = 2,
        DRAW_MODE_VERTICAL = 3,
        DRAW_MODE_BOTH = 4
    };
    QString src;
    int flip = DRAW_MODE_NORMAL;
    QRectF holder;
    // The shape's values: the holder writes the picture's natural size into them.
    PropertyBag *bag = nullptr;
};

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

    // Vector drawing in the node's own coordinates, in the current line and fill style. A node
    // without a screen keeps none of it.
    virtual void lineStyle(double thickness, int color, double alpha)
    {
        Q_UNUSED(thickness) Q_UNUSED(color) Q_UNUSED(alpha)
    }
    // An invisible line: the outline's place without paint.
    virtual void noLine() {}
    virtual void beginFill(int color, double alpha) { Q_UNUSED(color) Q_UNUSED(alpha) }
    virtual void endFill() {}
    virtual void moveTo(double x, double y) { Q_UNUSED(x) Q_UNUSED(y) }
    virtual void lineTo(double x, double y) { Q_UNUSED(x) Q_UNUSED(y) }
    // A quadratic curve through the control point to the end point.
    virtual void curveTo(double cx, double cy, double x, double y)
    {
        Q_UNUSED(cx) Q_UNUSED(cy) Q_UNUSED(x) Q_UNUSED(y)
    }
    // The node's text field; the node keeps one at most.
    virtual void setText(const NodeText &text) { Q_UNUSED(text) }
    // The width of the text on one line and the line height, in the format's font.
    virtual QSizeF measureText(const QString &text, const NodeText &format) const
    {
        const double size = format.size > 0 ? format.size : 12;
        return {double(text.size()) * size * 0.6, size * 1.2};
    }
    virtual void setImage(const NodeImage &image) { Q_UNUSED(image) }
    // A stamp picture by number, sized and tinted; an unknown number shows a tinted frame.
    virtual void setStamp(int type, double width, double height, int color)
    {
        Q_UNUSED(type) Q_UNUSED(width) Q_UNUSED(height) Q_UNUSED(color)
    }
    // The pointer in the node's own coordinates.
    virtual QPointF pointerPos() const { return {}; }
    // Where the node stands (its origin in the stage's coordinates).
    virtual QPointF position() const { return {}; }
    // The text field takes input in place; each change of its text is reported (line breaks as
    // carriage returns). False when the node has no field to edit.
    virtual bool beginTextInput(std::function<void(const QString &text)> changed)
    {
        Q_UNUSED(changed)
        return false;
    }
    virtual void endTextInput() {}
    // The selection's glow around the drawing.
    virtual void setGlow(bool on) { Q_UNUSED(on) }
    // An Image shape's picture: whether it came, and its natural size.
    virtual bool pictureLoaded() const { return false; }
    virtual QSizeF pictureSize() const { return {}; }

    // The link back to the shape and its tool.
    ShapeRef *shape = nullptr;
    IWhiteboardTool *tool = nullptr;
    // The Text tool's field format, kept between draws.
    NodeText textFormat;
    bool hasTextField = false;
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
