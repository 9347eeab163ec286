#include "features/whiteboard/board/edit/ResizeEditors.h"

#include "features/whiteboard/board/BoardDisplay.h"
#include "features/whiteboard/board/DrawingTools.h"
#include "features/whiteboard/board/ShapeManager.h"
#include "features/whiteboard/board/ShapeRef.h"
#include "features/whiteboard/board/WhiteboardManager.h"

#include <cmath>
#include <memory>

namespace wb {

namespace {
const QString X = QStringLiteral("x");
const QString Y = QStringLiteral("y");
const QString W = QStringLiteral("width");
const QString H = QStringLiteral("height");
} // namespace

ResizeEditor::ResizeEditor(WhiteboardManager *board, Rules rules)
    : ShapeEditor(board), m_rules(std::move(rules))
{
    for (const QString &n : {TOP_LEFT, MIDDLE_LEFT, BOTTOM_LEFT, TOP_MIDDLE, TOP_RIGHT, RIGHT_MIDDLE,
                             RIGHT_BOTTOM, MIDDLE_BOTTOM})
        m_handles.append({n, {}, 6, false});
    if (m_rules.centerHook)
        m_handles.append({CENTER, {}, 10, true});
}

void ResizeEditor::onSelect(ShapeRef *shape)
{
    bool glow = m_rules.glow;
    if (glow && m_rules.glowWhenLoadedOnly)
        glow = shape && shape->sprite && shape->sprite->pictureLoaded();
    if (glow)
        setGlow(shape, true);
    for (const QString &n : {TOP_LEFT, MIDDLE_LEFT, BOTTOM_LEFT})
        handleRef(n)->pos.setX(-3);
    for (const QString &n : {TOP_LEFT, TOP_MIDDLE, TOP_RIGHT})
        handleRef(n)->pos.setY(-3);
    m_shape = shape;
    positionHooks();
}

void ResizeEditor::positionHooks()
{
    if (!m_shape)
        return;
    double w = prop(m_shape, W);
    double h = prop(m_shape, H);
    const double x = prop(m_shape, X);
    const double y = prop(m_shape, Y);
    if (m_rules.holdInside) {
        if (x + w > MAX_SLIDE_WIDTH)
            w = MAX_SLIDE_WIDTH - x - 5;
        if (y + h > MAX_SLIDE_HEIGHT)
            h = MAX_SLIDE_HEIGHT - y - 5;
    }
    const double mx = roundHalfUp(w / 2);
    const double my = roundHalfUp(h / 2);
    for (const QString &n : {MIDDLE_LEFT, RIGHT_MIDDLE})
        handleRef(n)->pos.setY(my - 3);
    for (const QString &n : {BOTTOM_LEFT, RIGHT_BOTTOM, MIDDLE_BOTTOM})
        handleRef(n)->pos.setY(h - 3);
    for (const QString &n : {TOP_MIDDLE, MIDDLE_BOTTOM})
        handleRef(n)->pos.setX(mx - 3);
    for (const QString &n : {TOP_RIGHT, RIGHT_MIDDLE, RIGHT_BOTTOM})
        handleRef(n)->pos.setX(w - 3);
    if (EditorHandle *c = handleRef(CENTER))
        c->pos = QPointF(mx - 4, my - 4);
    // The outlines' corners and sizes are whole numbers, as the rectangle outline draws them.
    const double iw = std::trunc(w), ih = std::trunc(h);
    m_outlines = {{QRectF(0, 0, iw, ih), 0x000000, 0.4, false},
                  {QRectF(1, 1, iw - 2, ih - 2), 0x000000, 0.1, m_rules.fillGrabs}};
    changed();
}

bool ResizeEditor::pressAt(const QPointF &boardPos)
{
    if (ShapeEditor::pressAt(boardPos)) {
        if (m_dragNode == CENTER) {
            // The centre hook grabs the whole box, like the border.
            cancelDrag();
            grabWhole();
        }
        return true;
    }
    if (m_rules.fillGrabs || !m_visible || !m_shape)
        return false;
    // Only the border grabs: a band of the handles' reach around the outline.
    const QPointF l = boardPos - m_pos;
    const QRectF box = m_outlines.value(0).rect.normalized();
    const double band = std::max(2.0, m_owner->handleReach() + 1);
    if (box.adjusted(-band, -band, band, band).contains(l) &&
        !box.adjusted(band, band, -band, -band).contains(l)) {
        grabWhole();
        return true;
    }
    return false;
}

void ResizeEditor::onDeselect()
{
    setGlow(m_shape, false);
    clear();
}

void ResizeEditor::clear()
{
    for (EditorHandle &h : m_handles)
        h.pos = QPointF();
    m_outlines.clear();
    changed();
}

void ResizeEditor::step()
{
    const QString &n = m_dragNode;
    const bool shift = m_owner->isKeyDown(WhiteboardManager::KEY_SHIFT) && m_rules.shift != ShiftRule::None;
    if (n == TOP_LEFT) {
        leftEdge();
        topEdge();
    } else if (n == MIDDLE_LEFT) {
        leftEdge();
    } else if (n == BOTTOM_LEFT) {
        leftEdge();
        bottomEdge();
    } else if (n == TOP_MIDDLE) {
        topEdge();
    } else if (n == TOP_RIGHT) {
        topEdge();
        rightEdge();
    } else if (n == RIGHT_MIDDLE) {
        rightEdge();
        if (shift)
            squareFromWidth();
    } else if (n == RIGHT_BOTTOM) {
        rightEdge();
        bottomEdge();
        if (shift)
            squareFromWidth();
    } else if (n == MIDDLE_BOTTOM) {
        bottomEdge();
        if (shift)
            squareFromHeight();
    } else {
        return;
    }
    // The redraw rebuilds the editor around the new box; the drag goes on through it.
    ShapeRef *shape = m_shape;
    shape->redraw();
    if (!m_shape)
        return;
    positionHooks();
    if (ShapeManager *table = m_owner->getShapeManager())
        table->resetBounds(true);
}

void ResizeEditor::leftEdge()
{
    const QPointF p = pointer();
    // A minimum keeps the box from closing: the left edge is held that far from the board's edge.
    const double n = p.x() + (m_rules.minWidth > 0 && p.x() >= 0 ? cx(p.x() + m_rules.minWidth) : cx(p.x()));
    const double drawingX = m_shape->sprite ? m_shape->sprite->position().x() : prop(m_shape, X);
    const double d = drawingX - n;
    if (m_shape->sprite)
        m_shape->sprite->setPos(n, prop(m_shape, Y));
    setProp(m_shape, X, n);
    double w = prop(m_shape, W) + d;
    w = w + cx(w + n);
    setProp(m_shape, W, clampWidth(w));
    m_pos.setX(n);
}

void ResizeEditor::topEdge()
{
    const QPointF p = pointer();
    const double n =
        p.y() + (m_rules.minHeight > 0 && p.y() >= 0 ? cy(p.y() + m_rules.minHeight) : cy(p.y()));
    const double drawingY = m_shape->sprite ? m_shape->sprite->position().y() : prop(m_shape, Y);
    const double d = drawingY - n;
    if (m_shape->sprite)
        m_shape->sprite->setPos(prop(m_shape, X), n);
    setProp(m_shape, Y, n);
    double h = prop(m_shape, H) + d;
    h = h + cy(h + n);
    setProp(m_shape, H, clampHeight(h));
    m_pos.setY(n);
}

void ResizeEditor::rightEdge()
{
    setProp(m_shape, W, clampWidth(local().x() + cx(pointer().x())));
}

void ResizeEditor::bottomEdge()
{
    setProp(m_shape, H, clampHeight(local().y() + cy(pointer().y())));
}

double ResizeEditor::pictureRatio(bool heightOverWidth) const
{
    if (m_rules.shift != ShiftRule::PictureAspect || !m_shape || !m_shape->sprite ||
        !m_shape->sprite->pictureLoaded())
        return 0;
    const QSizeF s = m_shape->sprite->pictureSize();
    if (s.width() <= 0 || s.height() <= 0)
        return 0;
    return heightOverWidth ? s.height() / s.width() : s.width() / s.height();
}

void ResizeEditor::squareFromWidth()
{
    const QPointF p = pointer();
    double s = local().x();
    if (p.x() < 0)
        s += -p.x();
    if (const double r = pictureRatio(true))
        s *= r;
    double t = local().y() < 0 ? -s : s;
    t = t + cy(t + prop(m_shape, Y));
    setProp(m_shape, H, clampHeight(t));
}

void ResizeEditor::squareFromHeight()
{
    const QPointF p = pointer();
    double s = local().y();
    if (p.y() < 0)
        s += -p.y();
    if (const double r = pictureRatio(false))
        s *= r;
    double t = local().x() < 0 ? -s : s;
    t = t + cx(t + prop(m_shape, X));
    setProp(m_shape, W, clampWidth(t));
}

std::unique_ptr<ResizeEditor> makeStandardEditor(WhiteboardManager *board)
{
    return std::make_unique<ResizeEditor>(board, ResizeEditor::Rules{QStringLiteral("standardEditor")});
}

std::unique_ptr<ResizeEditor> makeImageEditor(WhiteboardManager *board)
{
    ResizeEditor::Rules r{QStringLiteral("imageEditor")};
    r.holdInside = false;
    r.shift = ResizeEditor::ShiftRule::PictureAspect;
    r.glowWhenLoadedOnly = true;
    return std::make_unique<ResizeEditor>(board, r);
}

std::unique_ptr<ResizeEditor> makeFixedSizeEditor(WhiteboardManager *board)
{
    ResizeEditor::Rules r{QStringLiteral("fixedSizeEditor")};
    r.holdInside = false;
    r.minWidth = 20;
    r.minHeight = 20;
    return std::make_unique<ResizeEditor>(board, r);
}

} // namespace wb
