#pragma once

#include "features/whiteboard/board/BoardDisplay.h"

#include <QBrush>
#include <QGraphicsItem>
#include <QList>
#include <QPainterPath>
#include <QPen>

#include <functional>
#include <memory>
#include <optional>

namespace wb {

class ImageHolder;
class StageHost;

// One shape's drawing on the stage: the vector pieces the tool drew, and at most one text
// field, picture or stamp. Its children take no presses: the stage hit-tests the shape.
class StageNode : public QGraphicsItem, public BoardNode
{
public:
    explicit StageNode(StageHost *host);
    ~StageNode() override;

    void setPos(double x, double y) override { QGraphicsItem::setPos(x, y); }
    void setVisible(bool visible) override { QGraphicsItem::setVisible(visible); }
    void clearDrawing() override;
    void setDrawnBox(const QRectF &box) override;
    QRectF bounds() const override;
    QPointF position() const override { return QGraphicsItem::pos(); }
    void setGlow(bool on) override;
    bool beginTextInput(std::function<void(const QString &)> changed) override;
    void endTextInput() override;
    bool editing() const { return m_editing; }
    bool pictureLoaded() const override;
    QSizeF pictureSize() const override;

    void lineStyle(double thickness, int color, double alpha) override;
    void noLine() override;
    void beginFill(int color, double alpha) override;
    void endFill() override;
    void moveTo(double x, double y) override;
    void lineTo(double x, double y) override;
    void curveTo(double cx, double cy, double x, double y) override;
    void setText(const NodeText &text) override;
    QSizeF measureText(const QString &text, const NodeText &format) const override;
    void setImage(const NodeImage &image) override;
    void setStamp(int type, double width, double height, int color) override;
    QPointF pointerPos() const override;

    QRectF boundingRect() const override { return m_paintBounds; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // The holder's picture arrived or changed size.
    void imageChanged();
    const ImageHolder *imageHolder() const { return m_image.get(); }
    static QFont fontOf(const NodeText &format);

private:
    struct Piece
    {
        QPainterPath path;
        QPen pen;
        QBrush brush;
    };
    void flush();
    void grow(const QRectF &r);
    void recomputeBounds();

    StageHost *m_host;
    QList<Piece> m_pieces;
    QPainterPath m_path;
    QPen m_pen = QPen(Qt::NoPen);
    QBrush m_brush;
    bool m_filling = false;
    QRectF m_box;
    QRectF m_shapeBounds; // what the pieces span, without the pen
    QRectF m_paintBounds;
    std::optional<NodeText> m_text;
    std::unique_ptr<ImageHolder> m_image;
    QRectF m_imageRect;
    int m_imageFlip = NodeImage::DRAW_MODE_NORMAL;
    struct Stamp
    {
        int type = 0;
        QSizeF size;
        QColor color;
    };
    std::optional<Stamp> m_stamp;
    bool m_editing = false;
};

// What a node asks of the stage it lies on.
class StageHost
{
public:
    virtual ~StageHost() = default;
    // The pointer in the stage container's coordinates.
    virtual QPointF pointerInContainer() const = 0;
    virtual std::unique_ptr<ImageHolder> makeImageHolder(StageNode *node) = 0;
    // The node's text field edited in place over it; false when the stage cannot.
    virtual bool beginTextInput(StageNode *node, std::function<void(const QString &)> changed)
    {
        Q_UNUSED(node) Q_UNUSED(changed)
        return false;
    }
    virtual void endTextInput(StageNode *node) { Q_UNUSED(node) }
};

} // namespace wb
