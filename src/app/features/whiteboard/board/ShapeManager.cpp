/*
 * Builds the page's shapes from its slots: a slot without an index carries a shape's type, one
 * with an index carries a single property, and a shape is drawn once canDraw() allows it. sync()
 * mostly just notes that the bounds or a shape changed, so updateAfterSync() has to follow each
 * batch to fit the stage and rebuild the editor. The hash owns the shapes, while the array, the
 * order map, the dirty list and the last-shape shortcut borrow them. Removal therefore clears the
 * borrowed pointers before it deletes.
 */
#include "features/whiteboard/board/ShapeManager.h"

#include "features/whiteboard/board/BoardDisplay.h"
#include "features/whiteboard/board/BoardSeams.h"
#include "features/whiteboard/board/SelectionManager.h"
#include "features/whiteboard/board/WhiteboardManager.h"

#include <cmath>
#include <limits>

namespace wb {

namespace {
constexpr int SLIDE_WIDTH = 701;
constexpr int SLIDE_HEIGHT = 526;
constexpr int TOOL_FREEHAND = 6;
constexpr int TOOL_IMAGE = 10;

// A depth as the display order's key: a whole number from 0, or the top for -1 and for
// anything that is no depth.
double depthKey(const Value &v)
{
    bool ok = false;
    const double d = toNumber(v, &ok);
    // Infinity sorts above each finite depth. NaN must not get through: it has no order against
    // other numbers and would break the map's sorting.
    if (!ok || !std::isfinite(d) || d < 0)
        return std::numeric_limits<double>::infinity();
    return d;
}
} // namespace

ShapeManager::ShapeManager(WhiteboardManager *owner, BoardDisplay *display)
    : m_owner(owner), m_display(display), m_selection(std::make_unique<SelectionManager>(owner))
{
}

ShapeManager::~ShapeManager()
{
    m_lastShape = nullptr;
    m_order.clear();
    qDeleteAll(m_shapes);
}

// Splits at the first dot: "7" gives sID "7" and index -1, "7.12" gives "7" and 12, while ".3",
// "7.", "7.x" and "7.1.2" are refused. On refusal the outputs are left untouched.
bool ShapeManager::splitSlot(const QString &name, QString *sID, int *index)
{
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        if (name.isEmpty())
            return false;
        *sID = name;
        *index = -1;
        return true;
    }
    // At most nine digits are taken, so the index can't overflow an int.
    if (dot == 0 || dot + 1 >= name.size() || name.size() - dot - 1 > 9)
        return false;
    int n = 0;
    for (qsizetype i = dot + 1; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        n = n * 10 + (c.unicode() - '0');
    }
    *sID = name.left(dot);
    *index = n;
    return true;
}

// The new shape isn't entered in the table; the caller owns it until it is.
std::unique_ptr<ShapeRef> ShapeManager::makeShape(const QString &sID)
{
    auto shape = std::make_unique<ShapeRef>(sID);
    shape->_owner = m_owner;
    return shape;
}

ShapeRef *ShapeManager::getOrMakeShape(const QString &sID)
{
    // A shape's slots mostly come one after another.
    if (m_lastShape && m_lastShape->sID == sID)
        return m_lastShape;
    // For a new sID the lookup inserts a null entry, which is filled through the reference.
    // Nothing may be added to the hash in between, as that could invalidate the reference.
    ShapeRef *&slot = m_shapes[sID];
    if (!slot) {
        slot = makeShape(sID).release();
        m_shapesArray.append(slot);
    }
    m_lastShape = slot;
    return slot;
}

void ShapeManager::sync(const QString &slotName, const Value &value)
{
    QString sID;
    int index = -1;
    if (!splitSlot(slotName, &sID, &index))
        return;
    ToolManager *tools = m_owner->getToolManager();
    if (index < 0) {
        bool ok = false;
        const double id = toNumber(value, &ok);
        // The whole-number and size checks come before the cast, which keeps it in int range. An
        // unknown type returns before getOrMakeShape(), so it leaves no empty shape behind.
        WhiteboardTool *tool =
            ok && id == std::floor(id) && std::fabs(id) < 1e6 ? tools->getTool(int(id)) : nullptr;
        if (!tool)
            return;
        ShapeRef *shape = getOrMakeShape(sID);
        // The same type again (a resync) keeps the values that came since: the held early ones
        // would put older values back.
        if (!shape->shapeType || *shape->shapeType != int(id))
            shape->setShapeType(int(id), &tool->getPropertyBagSource());
        shape->propertyBag.clearDirty();
        if (!shape->isDrawn && shape->canDraw()) {
            drawShape(shape);
            if (shape->isMaterial())
                resetMaterialBounds();
            else
                m_boundsPending = true;
        }
        return;
    }
    // The type may not have come yet; the value is handed to the shape all the same, and drawing
    // waits for canDraw().
    ShapeRef *shape = getOrMakeShape(sID);
    const QString name = shape->setProperty(index, value);
    shape->propertyBag.clearDirty();
    if (!shape->isDrawn) {
        if (shape->canDraw()) {
            drawShape(shape);
            if (shape->isMaterial())
                resetMaterialBounds();
            else
                m_boundsPending = true;
        }
        return;
    }
    WhiteboardTool *tool = shape->shapeType ? tools->getTool(*shape->shapeType) : nullptr;
    if (tool && shape->sprite)
        tool->drawShape(shape->sprite, shape->propertyBag);
    m_boundsPending = true;
    // The old entry must go first: unplace() finds it by the stored key, which place() overwrites.
    // The fresh sequence number puts the shape above others of equal depth.
    if (index == 2) {
        unplace(shape);
        place(shape);
    }
    // A shape is listed once per changed slot, so duplicates are normal.
    m_dirtyShapes.append(shape);
    if (!name.isEmpty())
        m_owner->getShapeController()->dispatch(
            ShapeChangeEvent{ShapeChangeEvent::SHAPE_CHANGE, shape, name});
}

void ShapeManager::updateAfterSync()
{
    // The stage fits its content once per change list, not once per slot.
    if (m_boundsPending) {
        m_boundsPending = false;
        resetBounds();
    }
    // One refocus() covers the whole selection, so the loop stops at the first selected shape it
    // finds.
    for (ShapeRef *s : std::as_const(m_dirtyShapes)) {
        if (m_selection->isSelected(s)) {
            m_selection->refocus();
            break;
        }
    }
    m_dirtyShapes.clear();
}

// Without a display the node stays null, yet the shape still counts as drawn, takes its place in
// the order and is announced.
void ShapeManager::drawShape(ShapeRef *shape)
{
    WhiteboardTool *tool = shape->shapeType ? m_owner->getToolManager()->getTool(*shape->shapeType) : nullptr;
    if (m_display)
        shape->node = m_display->createNode();
    BoardNode *node = shape->node.get();
    if (node) {
        node->shape = shape;
        node->tool = tool;
        if (tool) {
            tool->initShape(node, shape->propertyBag, false);
            tool->drawShape(node, shape->propertyBag);
        }
    }
    // These are set before the calls below: place() needs the sprite, and checkFocusAfter()
    // accepts just drawn shapes.
    shape->isDrawn = true;
    shape->sprite = node;
    if (node)
        node->setPos(toNumber(shape->propertyBag.getProperty(QStringLiteral("x"))),
                     toNumber(shape->propertyBag.getProperty(QStringLiteral("y"))));
    place(shape);
    if (!m_owner->isPlayback && shape->shapeType != TOOL_FREEHAND && shape->shapeType != TOOL_IMAGE)
        checkFocusAfter();
    m_owner->getShapeController()->dispatch(ShapeEvent{ShapeEvent::NEW_SHAPE, shape});
}

void ShapeManager::place(ShapeRef *shape)
{
    shape->orderDepth = depthKey(shape->propertyBag.getProperty(QStringLiteral("depth")));
    // The rising number keeps keys unique and puts later arrivals higher: two shapes at depth 3
    // get (3, 1) and (3, 2).
    shape->orderSeq = ++m_seq;
    m_order.emplace(std::make_pair(shape->orderDepth, shape->orderSeq), shape);
    if (m_display && shape->sprite)
        m_display->place(shape->sprite, shape->orderDepth);
}

void ShapeManager::unplace(ShapeRef *shape)
{
    m_order.erase(std::make_pair(shape->orderDepth, shape->orderSeq));
}

QList<ShapeRef *> ShapeManager::displayOrder() const
{
    QList<ShapeRef *> out;
    out.reserve(qsizetype(m_order.size()));
    for (const auto &e : m_order)
        out.append(e.second);
    return out;
}

void ShapeManager::removeShape(ShapeRef *shape)
{
    // The table check also refuses a shape from makeShape() that was never entered.
    if (!shape || shape->isMaterial() || m_shapes.value(shape->sID) != shape)
        return;
    if (shape->isDrawn) {
        unplace(shape);
        if (m_display && shape->sprite)
            m_display->remove(shape->sprite);
    }
    m_shapesArray.removeOne(shape);
    m_dirtyShapes.removeAll(shape);
    // Listeners run while the shape is still alive and getShape() still finds it, though it has
    // already left getShapes() and the display order.
    m_owner->getShapeController()->dispatch(ShapeEvent{ShapeEvent::SHAPE_DELETED, shape});
    m_shapes.remove(shape->sID);
    if (m_lastShape == shape)
        m_lastShape = nullptr;
    // The editor and the selection let go of the shape before it is deleted below.
    m_selection->disposeEditor();
    m_selection->shapeGone(shape);
    m_boundsPending = true;
    delete shape;
}

void ShapeManager::clear()
{
    if (m_display)
        m_display->clear();
    m_order.clear();
    m_selection->clearAll();
    // The copy keeps the pointers for deletion after the table and lists are emptied, so no lookup
    // can return a shape being destroyed.
    const QList<ShapeRef *> old = m_shapesArray;
    m_lastShape = nullptr;
    m_shapes.clear();
    m_shapesArray.clear();
    m_dirtyShapes.clear();
    m_focAfter.clear();
    m_focAfterMany.clear();
    qDeleteAll(old);
    resetBounds();
    m_owner->getShapeController()->dispatch(WhiteboardEvent{WhiteboardEvent::SELECTION_CHANGE});
}

void ShapeManager::resetBounds(bool force)
{
    if (!m_display)
        return;
    const QRectF b = m_display->contentBounds();
    const QSizeF area = m_display->areaSize();
    // During a drag, or when forced, the base grows but doesn't shrink. With a last size of
    // 800x600, an area of 700x500 and content reaching 900x550, it becomes 900x600. A later
    // unforced call outside a drag fits it to the content or the area again.
    if (force || m_selection->isDragging()) {
        const double w = std::max(m_lastW, b.right());
        const double h = std::max(m_lastH, b.bottom());
        if (w > m_lastW || h > m_lastH) {
            m_lastW = std::max(w, area.width());
            m_lastH = std::max(h, area.height());
            m_display->resizeBase(m_lastW, m_lastH);
        }
        return;
    }
    m_lastW = std::max(b.right(), area.width());
    m_lastH = std::max(b.bottom(), area.height());
    m_display->resizeBase(m_lastW, m_lastH);
}

void ShapeManager::resetMaterialBounds()
{
    if (!m_display)
        return;
    const QSizeF area = m_display->areaSize();
    // The slide size is a minimum and the content isn't measured: an area of 600x700 gives
    // 701x700.
    m_lastW = std::max<double>(SLIDE_WIDTH, area.width());
    m_lastH = std::max<double>(SLIDE_HEIGHT, area.height());
    m_display->resizeBase(m_lastW, m_lastH);
}

// Focuses a drawn shape at once; otherwise the id waits for checkFocusAfter() and replaces an
// earlier waiting one.
void ShapeManager::stagedFocus(const QString &sID)
{
    ShapeRef *s = m_shapes.value(sID);
    if (s && s->isDrawn) {
        m_focAfter.clear();
        m_selection->focusSingleShape(s);
        return;
    }
    m_focAfter = sID;
}

void ShapeManager::stagedFocusMultiple(const QStringList &sIDs)
{
    if (sIDs.isEmpty())
        return;
    if (sIDs.size() == 1) {
        m_focAfterMany.clear();
        stagedFocus(sIDs.first());
    } else {
        m_focAfter.clear();
        m_focAfterMany = sIDs;
    }
    // The shapes may all be drawn already, in which case no later drawing is needed to trigger the
    // focus.
    checkFocusAfter();
}

void ShapeManager::checkFocusAfter()
{
    if (!m_focAfter.isEmpty()) {
        ShapeRef *s = m_shapes.value(m_focAfter);
        if (s && s->isDrawn) {
            m_focAfter.clear();
            m_focAfterMany.clear();
            m_selection->focusSingleShape(s);
        }
        return;
    }
    if (m_focAfterMany.isEmpty())
        return;
    QList<ShapeRef *> shapes;
    // All or nothing: if one shape of three isn't drawn yet, the whole request stays for a later
    // check.
    for (const QString &id : std::as_const(m_focAfterMany)) {
        ShapeRef *s = m_shapes.value(id);
        if (!s || !s->isDrawn)
            return;
        shapes.append(s);
    }
    m_focAfterMany.clear();
    m_selection->focusMultiple(shapes);
}

void ShapeManager::handleDown(ShapeRef *shape)
{
    const WhiteboardTool *tool = m_owner->getToolManager()->getSelectedToolClass();
    BoardStage *stage = m_owner->getStageManager();
    if (!tool || tool->getName() != QLatin1String("Select")) {
        if (stage)
            stage->onMouseDown();
        return;
    }
    if (!shape || !m_owner->enableSelection())
        return;
    if (shape->isMaterial()) {
        if (m_owner->textMode && m_owner->textMode()) {
            if (m_owner->beforeTextFromSlide)
                m_owner->beforeTextFromSlide();
            // The tool is switched before the press is passed on, so the stage handles it with
            // Text selected.
            m_owner->getToolManager()->setTool(QStringLiteral("Text"));
            if (stage)
                stage->onMouseDown();
        }
        return;
    }
    // With nothing selected yet, a Shift-press falls through and starts a drag like a plain one.
    if (m_owner->isKeyDown(WhiteboardManager::KEY_SHIFT) && !m_selection->selected().isEmpty()) {
        m_selection->addToSelection(shape);
        return;
    }
    m_selection->startSingleDrag(shape);
}

} // namespace wb
