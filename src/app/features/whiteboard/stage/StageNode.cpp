/*
 * Records drawing commands for one stage item and replays them when it is painted. Line, fill and
 * curve calls extend an open path; flush() stores that path with its pen and brush as a piece
 * whenever the style changes, and paint() draws the pieces, then the path still open. Picture,
 * stamp and text are kept apart from the path, one of each at most. Two extents are maintained:
 * the shape's own, which bounds() reports, and a padded one for painting, which must cover
 * whatever paint() touches.
 */
#include "features/whiteboard/stage/StageNode.h"

#include "features/whiteboard/stage/ImageHolder.h"
#include "features/whiteboard/stage/StagePictures.h"

#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QTextOption>

#include <cmath>

namespace wb {

namespace {
// Only the low 24 bits give the colour; opacity comes solely from alpha, clamped to 0..1.
QColor rgb(int color, double alpha)
{
    QColor c = QColor::fromRgb(QRgb(color & 0xFFFFFF));
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}
} // namespace

StageNode::StageNode(StageHost *host) : m_host(host)
{
    // With no accepted buttons the item does not take mouse presses, so they go on to what lies
    // beneath it.
    setAcceptedMouseButtons(Qt::NoButton);
}

StageNode::~StageNode() = default;

void StageNode::setGlow(bool on)
{
    if (!on) {
        setGraphicsEffect(nullptr);
        return;
    }
    if (graphicsEffect())
        return;
    // The selection's soft shadow: black at 0.4, blurred 4 units.
    auto *glow = new QGraphicsDropShadowEffect;
    glow->setColor(QColor(0, 0, 0, 102));
    glow->setBlurRadius(8);
    glow->setOffset(0, 0);
    setGraphicsEffect(glow);
}

bool StageNode::beginTextInput(std::function<void(const QString &)> changed)
{
    // The host may refuse the field; m_editing is set only after it agrees, so a refused node goes
    // on painting its own text.
    if (!m_text || !m_host || !m_host->beginTextInput(this, std::move(changed)))
        return false;
    // The field over the node shows the text while it is edited.
    m_editing = true;
    update();
    return true;
}

void StageNode::endTextInput()
{
    if (!m_editing)
        return;
    // Cleared before the host is called, so a nested call returns at the top.
    m_editing = false;
    if (m_host)
        m_host->endTextInput(this);
    update();
}

bool StageNode::pictureLoaded() const
{
    return m_image && m_image->isLoaded();
}

QSizeF StageNode::pictureSize() const
{
    return m_image ? m_image->getAspect() : QSizeF();
}

void StageNode::clearDrawing()
{
    // The scene must be told before the extent changes, or its index and the old area on screen go
    // stale. The same holds for every setter here that alters the bounds.
    prepareGeometryChange();
    m_pieces.clear();
    m_path = QPainterPath();
    m_pen = QPen(Qt::NoPen);
    m_brush = QBrush();
    m_filling = false;
    m_shapeBounds = QRectF();
    m_stamp.reset();
    recomputeBounds();
    update();
}

void StageNode::setDrawnBox(const QRectF &box)
{
    prepareGeometryChange();
    m_box = box;
    recomputeBounds();
}

QRectF StageNode::bounds() const
{
    // Measured without pen padding and without the stamp, then moved by pos() into the parent's
    // coordinates.
    QRectF r = m_box | m_shapeBounds;
    if (m_text)
        r |= QRectF(0, 0, m_text->width, m_text->height);
    if (m_image)
        r |= m_imageRect;
    return r.translated(pos());
}

void StageNode::flush()
{
    if (m_path.elementCount() > 0 && (m_pen.style() != Qt::NoPen || m_brush.style() != Qt::NoBrush))
        m_pieces.append({m_path, m_pen, m_brush});
    // The new path starts where the old one stopped, so a style change in the middle of a line
    // continues from the same point.
    const QPointF at = m_path.currentPosition();
    m_path = QPainterPath();
    m_path.moveTo(at);
}

void StageNode::lineStyle(double thickness, int color, double alpha)
{
    flush();
    m_pen = QPen(rgb(color, alpha), std::max(0.0, thickness), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // A cosmetic pen of width 0 draws one device pixel wide at any zoom, so a hairline does not
    // thicken.
    if (thickness <= 0)
        m_pen.setCosmetic(true);
}

void StageNode::noLine()
{
    flush();
    m_pen = QPen(Qt::NoPen);
}

void StageNode::beginFill(int color, double alpha)
{
    // Strokes made before the fill are stored first, so they do not receive the new brush.
    flush();
    m_brush = QBrush(rgb(color, alpha));
    m_filling = true;
}

void StageNode::endFill()
{
    if (m_filling && m_path.elementCount() > 0)
        m_path.closeSubpath();
    flush();
    m_brush = QBrush();
    m_filling = false;
}

void StageNode::moveTo(double x, double y)
{
    // A fill closes each outline before the pen leaves it.
    if (m_filling && m_path.elementCount() > 1)
        m_path.closeSubpath();
    m_path.moveTo(x, y);
}

void StageNode::lineTo(double x, double y)
{
    // Read before the path is extended, since lineTo() moves the current position.
    const QPointF from = m_path.currentPosition();
    m_path.lineTo(x, y);
    grow(QRectF(from, QPointF(x, y)).normalized());
}

void StageNode::curveTo(double cx, double cy, double x, double y)
{
    const QPointF from = m_path.currentPosition();
    m_path.quadTo(cx, cy, x, y);
    QRectF r(from, QPointF(x, y));
    r = r.normalized() | QRectF(QPointF(cx, cy), QSizeF(0, 0));
    grow(r);
}

void StageNode::grow(const QRectF &r)
{
    // The pieces are painted from m_pieces and the open path: both grow the item.
    const double pad = m_pen.style() == Qt::NoPen ? 0 : m_pen.widthF() / 2 + 1;
    const QRectF painted = r.adjusted(-pad, -pad, pad, pad);
    m_shapeBounds = m_shapeBounds.isNull() ? r : (m_shapeBounds | r);
    if (!m_paintBounds.contains(painted)) {
        prepareGeometryChange();
        m_paintBounds |= painted;
    }
    update(painted);
}

void StageNode::recomputeBounds()
{
    // Built again from nothing, because grow() can only enlarge the area. The widest pen's padding
    // is applied to the whole union, and a box with negative sides is normalized first.
    QRectF r = m_box.normalized();
    double pad = 1;
    for (const Piece &p : std::as_const(m_pieces)) {
        r |= p.path.controlPointRect();
        if (p.pen.style() != Qt::NoPen)
            pad = std::max(pad, p.pen.widthF() / 2 + 1);
    }
    if (m_path.elementCount() > 1)
        r |= m_path.controlPointRect();
    if (m_pen.style() != Qt::NoPen)
        pad = std::max(pad, m_pen.widthF() / 2 + 1);
    if (m_text)
        r |= QRectF(0, 0, m_text->width, m_text->height);
    if (m_image)
        r |= m_imageRect;
    if (m_stamp)
        r |= QRectF(QPointF(0, 0), m_stamp->size).normalized();
    m_paintBounds = r.adjusted(-pad, -pad, pad, pad);
}

QFont StageNode::fontOf(const NodeText &f)
{
    QFont font;
    if (!f.font.isEmpty() && f.font != QLatin1String("_sans"))
        font.setFamily(f.font);
    else
        font.setStyleHint(QFont::SansSerif);
    // Sizes are whole pixels, so 12.5 becomes 13; a size of 0 or less leaves the default.
    if (f.size > 0)
        font.setPixelSize(int(std::lround(f.size)));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    return font;
}

void StageNode::setText(const NodeText &text)
{
    prepareGeometryChange();
    m_text = text;
    recomputeBounds();
    update();
}

QSizeF StageNode::measureText(const QString &text, const NodeText &format) const
{
    const QFontMetricsF fm(fontOf(format));
    // Measures a single unwrapped line, without the gutter that paint() leaves around the text.
    return {fm.horizontalAdvance(text), fm.height()};
}

void StageNode::setImage(const NodeImage &image)
{
    // The holder is made once and reused by later calls, which lets it recognise an address it
    // already has.
    if (!m_image && m_host)
        m_image = m_host->makeImageHolder(this);
    prepareGeometryChange();
    m_imageFlip = image.flip;
    m_imageRect = image.holder;
    if (m_image) {
        // The bag goes first, because both setSize() and load() may write the natural size into
        // it.
        m_image->setBag(image.bag);
        m_image->setSize(image.holder.width(), image.holder.height());
        m_image->load(image.src);
        // Checked after load(), since a picture adopted ready-made is complete by the time that
        // call returns.
        if (m_image->isLoaded())
            m_imageRect.setSize(QSizeF(m_image->width(), m_image->height()));
    }
    recomputeBounds();
    update();
}

void StageNode::imageChanged()
{
    if (!m_image)
        return;
    prepareGeometryChange();
    // Only the size follows the picture; the top left corner stays where setImage() put it.
    if (m_image->isLoaded())
        m_imageRect.setSize(QSizeF(m_image->width(), m_image->height()));
    recomputeBounds();
    update();
}

void StageNode::setStamp(int type, double width, double height, int color)
{
    prepareGeometryChange();
    m_stamp = Stamp{type, QSizeF(width, height), rgb(color, 1)};
    recomputeBounds();
    update();
}

QPointF StageNode::pointerPos() const
{
    if (!m_host)
        return {};
    // Subtracts the position only, so any rotation or scale of the node is not taken into account.
    return m_host->pointerInContainer() - pos();
}

void StageNode::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (m_image) {
        const QRectF r = m_imageRect;
        if (m_image->isLoaded() && r.width() != 0 && r.height() != 0) {
            painter->save();
            painter->translate(r.topLeft());
            const bool h =
                m_imageFlip == NodeImage::DRAW_MODE_HORIZONTAL || m_imageFlip == NodeImage::DRAW_MODE_BOTH;
            const bool v =
                m_imageFlip == NodeImage::DRAW_MODE_VERTICAL || m_imageFlip == NodeImage::DRAW_MODE_BOTH;
            // Moving to the far edge before scaling by -1 keeps the mirrored picture inside its
            // rectangle: at width 100, x 10 lands on 90.
            painter->translate(h ? r.width() : 0, v ? r.height() : 0);
            painter->scale(h ? -1 : 1, v ? -1 : 1);
            painter->drawImage(QRectF(0, 0, r.width(), r.height()), m_image->picture());
            painter->restore();
        } else if (!m_image->isLoaded() && r.width() > 0 && r.height() > 0) {
            // Waiting for the picture: a grey outline.
            painter->setPen(QPen(QColor(0xCC, 0xCC, 0xCC), 1));
            painter->setBrush(Qt::NoBrush);
            // The half unit inset keeps the 1 wide outline within the rectangle.
            painter->drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }
    for (const Piece &p : std::as_const(m_pieces)) {
        painter->setPen(p.pen);
        painter->setBrush(p.brush);
        painter->drawPath(p.path);
    }
    // Lets a drawing show while it is still being made, before a style change or endFill() stores
    // the path.
    if (m_path.elementCount() > 1 && (m_pen.style() != Qt::NoPen || m_brush.style() != Qt::NoBrush)) {
        painter->setPen(m_pen);
        painter->setBrush(m_brush);
        painter->drawPath(m_path);
    }
    if (m_stamp) {
        const QPainterPath pic = StagePictures::stamp(m_stamp->type, m_stamp->size);
        if (pic.isEmpty()) {
            painter->setPen(QPen(m_stamp->color, 2));
            painter->setBrush(Qt::NoBrush);
            // Inset by half the 2 wide pen: a 20 by 20 stamp gets an 18 by 18 rectangle whose
            // outer edge runs from 0 to 20.
            painter->drawRect(QRectF(QPointF(1, 1), m_stamp->size - QSizeF(2, 2)));
        } else {
            painter->setPen(Qt::NoPen);
            painter->setBrush(m_stamp->color);
            painter->drawPath(pic);
        }
    }
    if (m_text && !m_editing) {
        const QRectF box(0, 0, m_text->width, m_text->height);
        if (m_text->border) {
            painter->setPen(QPen(Qt::black, 1));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(box);
        }
        painter->setFont(fontOf(*m_text));
        painter->setPen(rgb(m_text->color, 1));
        // The clip set below is undone by restore(), so it does not reach later painting.
        painter->save();
        painter->setClipRect(box);
        QTextOption opt;
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // A text field keeps a 2-pixel gutter around its text.
        QString shown = m_text->text;
        // Carriage returns serve as line breaks in the text; a "\r\n" pair would therefore give
        // two breaks.
        shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        painter->drawText(box.adjusted(2, 2, -2, -2), shown, opt);
        painter->restore();
    }
}

} // namespace wb
