#include "features/whiteboard/stage/DrawingStage.h"

#include "features/whiteboard/board/DrawingUtil.h"
#include "features/whiteboard/board/SelectionManager.h"
#include "features/whiteboard/board/ShapeManager.h"
#include "features/whiteboard/board/ShapeRef.h"
#include "features/whiteboard/board/WhiteboardManager.h"
#include "features/whiteboard/board/edit/ShapeEditor.h"
#include "features/whiteboard/stage/BoardLook.h"
#include "features/whiteboard/stage/StagePageCache.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <cmath>

namespace wb {

namespace {
constexpr int KEY_DELETE = 46;
constexpr int KEY_LEFT = 37;
constexpr int KEY_UP = 38;
constexpr int KEY_RIGHT = 39;
constexpr int KEY_DOWN = 40;
constexpr int TOOL_TEXT = 7;
constexpr double POINTER_MIN = 10;

// The board's edge correction of a position: a negative one is pulled back to 0.
double corrected(const WhiteboardManager *board, double v, bool horizontal)
{
    if (v < 0)
        return 0;
    const int c =
        horizontal ? board->getXCorrectionFromValue(int(v)) : board->getYCorrectionFromValue(int(v));
    return v + c;
}
} // namespace

// A layer holds drawings and draws nothing itself.
class DrawingStage::Layer : public QGraphicsItem
{
public:
    explicit Layer(QGraphicsItem *parent) : QGraphicsItem(parent) { setFlag(ItemHasNoContents); }
    QRectF boundingRect() const override { return {}; }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

// The stage container: sized by the stage and masking its layers to that size.
class DrawingStage::Container : public QGraphicsItem
{
public:
    Container() { setFlags(ItemClipsChildrenToShape | ItemHasNoContents); }
    void setSize(const QSizeF &s)
    {
        prepareGeometryChange();
        m_size = s;
    }
    QRectF boundingRect() const override { return QRectF(QPointF(0, 0), m_size); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

private:
    QSizeF m_size;
};

// Paints the open editor: its outlines and handles, at the editor's place in the editor layer.
class DrawingStage::EditorItem : public QGraphicsItem
{
public:
    explicit EditorItem(QGraphicsItem *parent) : QGraphicsItem(parent) { setAcceptedMouseButtons(Qt::NoButton); }
    void show(const ShapeEditor *editor)
    {
        prepareGeometryChange();
        m_editor = editor;
        if (!editor || !editor->isVisible()) {
            m_box = QRectF();
            QGraphicsItem::setVisible(false);
            return;
        }
        QRectF box;
        for (const EditorOutline &o : editor->outlines())
            box |= o.rect.normalized();
        for (const EditorHandle &h : editor->handles())
            box |= QRectF(h.pos, QSizeF(h.size, h.size));
        m_box = box.adjusted(-6, -6, 6, 6);
        setPos(editor->pos());
        QGraphicsItem::setVisible(true);
        update();
    }
    QRectF boundingRect() const override { return m_box; }
    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        if (!m_editor)
            return;
        p->setRenderHint(QPainter::Antialiasing);
        for (const EditorOutline &o : m_editor->outlines()) {
            QColor c = QColor::fromRgb(QRgb(o.color & 0xFFFFFF));
            c.setAlphaF(float(o.alpha));
            if (m_editor->glows()) {
                // The group box in the board's selection colour, with a soft halo.
                p->setPen(QPen(BoardLook::selection(60), 5));
                p->setBrush(Qt::NoBrush);
                p->drawRect(o.rect);
                c = BoardLook::selection();
            }
            QPen pen(c, 1);
            pen.setCosmetic(true);
            p->setPen(pen);
            p->setBrush(Qt::NoBrush);
            p->drawRect(o.rect);
        }
        for (const EditorHandle &h : m_editor->handles()) {
            const QRectF r(h.pos, QSizeF(h.size, h.size));
            p->setPen(QPen(BoardLook::selection(), 2));
            p->setBrush(Qt::white);
            if (h.round)
                p->drawEllipse(r);
            else
                p->drawRect(r);
        }
    }

private:
    const ShapeEditor *m_editor = nullptr;
    QRectF m_box;
};

int boardKeyCode(int key)
{
    switch (key) {
    case Qt::Key_Delete:
        return 46;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Shift:
        return WhiteboardManager::KEY_SHIFT;
    case Qt::Key_Control:
        return WhiteboardManager::KEY_CONTROL;
    case Qt::Key_Escape:
        return WhiteboardManager::KEY_ESCAPE;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Space:
        return 32;
    default:
        break;
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return 48 + (key - Qt::Key_0);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 65 + (key - Qt::Key_A);
    return 0;
}

DrawingStage::DrawingStage(QWidget *parent)
    : QGraphicsView(parent), m_scene(new QGraphicsScene(this)), m_pointer(*this)
{
    setScene(m_scene);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setFrameShape(QFrame::NoFrame);
    setBackgroundBrush(Qt::white);
    setFocusPolicy(Qt::StrongFocus);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    setOptimizationFlags(QGraphicsView::DontSavePainterState);
    setRenderHint(QPainter::Antialiasing);
    m_pictures.nam = new QNetworkAccessManager(this);
    m_pictures.playback = [this] { return m_board && m_board->isPlayback; };
    build();
}

DrawingStage::~DrawingStage()
{
    QObject::disconnect(m_shapeEvents);
    QObject::disconnect(m_editorEvents);
    m_currentShape.reset();
    // The board's shapes own their drawings: they leave with the board's table, before the scene.
    if (m_board && m_board->getStageManager() == this)
        m_board->registerDrawingArea(nullptr, 0, 0, nullptr);
    m_marquee.reset();
}

void DrawingStage::build()
{
    m_stageBack = new QGraphicsRectItem;
    m_stageBack->setPen(Qt::NoPen);
    m_stageBack->setBrush(Qt::NoBrush);
    m_scene->addItem(m_stageBack);
    m_stageMC = new Container;
    m_scene->addItem(m_stageMC);
    m_pageCache = new StagePageCache(m_stageMC, this);
    m_runtimeArea = new Layer(nullptr);
    m_pageCache->scene()->addItem(m_runtimeArea);
    m_userArea = new Layer(m_stageMC);
    m_editorArea = new Layer(m_stageMC);
    m_textEntry = std::make_unique<StageTextEntry>(m_editorArea);
    m_editorItem = new EditorItem(m_editorArea);
    m_editorItem->QGraphicsItem::setVisible(false);
    m_marquee = std::make_unique<StageNode>(this);
    m_marquee->setParentItem(m_stageMC);
    m_marquee->QGraphicsItem::setVisible(false);
    m_zoomPan = std::make_unique<StageZoom>(*this, *m_pageCache, *m_stageMC, *m_stageBack, m_board);
}

void DrawingStage::attach(WhiteboardManager *board)
{
    QObject::disconnect(m_shapeEvents);
    QObject::disconnect(m_editorEvents);
    m_board = board;
    if (!board)
        return;
    // Only the open editor is painted; a closed one changing (cleared, moved home) shows nothing.
    m_editorEvents = connect(board, &WhiteboardManager::editorChanged, this, [this](ShapeEditor *) {
        SelectionManager *sel = m_board ? m_board->getSelectionManager() : nullptr;
        m_editorItem->show(sel ? sel->getLastEditor() : nullptr);
    });
    m_shapeEvents = connect(board->getShapeController(), &ShapeController::shapeEvent, this,
                            [this](const ShapeEvent &e) { onShapeEvent(e); });
    const QSizeF a = areaSize();
    board->registerDrawingArea(this, a.width(), a.height(), this);
    onResize();
}

void DrawingStage::onShapeEvent(const ShapeEvent &e)
{
    // A shape that leaves the table is no longer the pointer rectangle or the empty text box.
    if (e.type != ShapeEvent::SHAPE_DELETED)
        return;
    m_textEntry->forget(e.shape);
}

std::unique_ptr<ImageHolder> DrawingStage::makeImageHolder(StageNode *node)
{
    auto h = std::make_unique<ImageHolder>(&m_pictures, nullptr);
    connect(h.get(), &ImageHolder::changed, this, [node] { node->imageChanged(); });
    ImageHolder *holder = h.get();
    connect(holder, &ImageHolder::imgLoad, this, [this, holder] { Q_EMIT pictureSettled(holder->src(), true); });
    connect(holder, &ImageHolder::imgFailed, this, [this, holder] { Q_EMIT pictureSettled(holder->src(), false); });
    return h;
}

bool DrawingStage::beginTextInput(StageNode *node, std::function<void(const QString &)> changed)
{
    m_textEntry->beginTextInput(node, std::move(changed), isVisible());
    return true;
}

void DrawingStage::endTextInput(StageNode *node)
{
    m_textEntry->endTextInput(node);
}

// --- display list ---

std::unique_ptr<BoardNode> DrawingStage::createNode()
{
    return std::make_unique<StageNode>(this);
}

void DrawingStage::place(BoardNode *node, double depthKey)
{
    auto *n = static_cast<StageNode *>(node);
    // Re-parenting puts the drawing last among equal depths.
    n->setParentItem(nullptr);
    n->setZValue(std::isfinite(depthKey) ? depthKey : std::numeric_limits<double>::max());
    n->setParentItem(m_runtimeArea);
}

void DrawingStage::remove(BoardNode *node)
{
    auto *n = static_cast<StageNode *>(node);
    if (n->parentItem() == m_runtimeArea) {
        const QRectF old = n->mapRectToScene(n->boundingRect());
        n->setParentItem(nullptr);
        if (n->scene())
            n->scene()->removeItem(n);
        m_pageCache->repaint({old});
    }
}

void DrawingStage::clear()
{
    const QList<QGraphicsItem *> kids = m_runtimeArea->childItems();
    for (QGraphicsItem *k : kids) {
        k->setParentItem(nullptr);
        if (k->scene())
            k->scene()->removeItem(k);
    }
    m_pageCache->refresh();
}

QRectF DrawingStage::contentBounds() const
{
    QRectF r;
    const auto addNode = [&r](const QGraphicsItem *item) {
        if (const auto *n = dynamic_cast<const StageNode *>(item)) {
            const QRectF b = n->bounds();
            if (!b.isNull())
                r = r.isNull() ? b : (r | b);
        }
    };
    for (const QGraphicsItem *k : m_runtimeArea->childItems())
        addNode(k);
    for (const QGraphicsItem *k : m_userArea->childItems())
        addNode(k);
    if (m_marquee->isVisible())
        addNode(m_marquee.get());
    return r;
}

QGraphicsItem *DrawingStage::container() const
{
    return m_stageMC;
}

QGraphicsItem *DrawingStage::editorOverlay() const
{
    return m_editorItem;
}

QSizeF DrawingStage::areaSize() const
{
    if (m_area.isValid())
        return m_area;
    return viewport()->size();
}

void DrawingStage::setAreaSize(const QSizeF &size)
{
    m_area = size;
    if (m_board)
        m_board->drawingAreaResized(size.width(), size.height());
    else
        onResize();
}

void DrawingStage::resizeBase(double width, double height)
{
    const QSizeF a = areaSize();
    const double w = std::max(width, a.width());
    const double h = std::max(height, a.height());
    const bool fit = m_board && m_board->drawMode() == WhiteboardManager::DRAW_MODE_SCALE;
    m_stageMC->setSize(QSizeF(w, h));
    m_stageBack->setRect(QRectF(0, 0, w, h));
    const bool grew = w != m_lastW || h != m_lastH;
    m_lastW = w;
    m_lastH = h;
    m_pageCache->setSize(QSizeF(w, h));
    if (fit)
        m_zoomPan->setScale(std::min({1.0, a.width() / w, a.height() / h}));
    else
        m_zoomPan->applyTransform();
    if (grew)
        m_pageCache->refresh();
}

void DrawingStage::onResize()
{
    const QRectF c = contentBounds();
    resizeBase(std::ceil(std::max(0.0, c.right())), std::ceil(std::max(0.0, c.bottom())));
}

void DrawingStage::setScale(double scale)
{
    m_zoomPan->setScale(scale);
}

QPoint DrawingStage::toView(const QPointF &boardPos) const
{
    return mapFromScene(m_stageMC->mapToScene(boardPos));
}

QPointF DrawingStage::toBoard(const QPointF &viewPos) const
{
    return m_stageMC->mapFromScene(mapToScene(viewPos.toPoint()));
}

void DrawingStage::setPointerMode(bool on)
{
    if (m_board)
        m_board->showWBPointerFlag = on;
}

bool DrawingStage::pointerMode() const
{
    return m_board && m_board->showWBPointerFlag;
}

StageNode *DrawingStage::preview() const
{
    return m_currentShape ? static_cast<StageNode *>(m_currentShape->sprite) : nullptr;
}

bool DrawingStage::marqueeShown() const
{
    return m_marquee->isVisible();
}

QRectF DrawingStage::marqueeRect() const
{
    return m_marquee->bounds().normalized();
}

// --- gesture ---

void DrawingStage::setTool(const QString &) {}

void DrawingStage::dropPreview()
{
    m_currentShape.reset();
}

void DrawingStage::removeCurrentShape()
{
    dropPreview();
}

void DrawingStage::sizeMarquee(double w, double h)
{
    StageNode *m = m_marquee.get();
    m->clearDrawing();
    m->lineStyle(1, 0x777777, 1);
    DrawingUtil::drawDashLine(m, {0, 0}, {w, 0}, 5, 5);
    DrawingUtil::drawDashLine(m, {w, 0}, {w, h}, 5, 5);
    DrawingUtil::drawDashLine(m, {w, h}, {0, h}, 5, 5);
    DrawingUtil::drawDashLine(m, {0, h}, {0, 0}, 5, 5);
    m->setDrawnBox(QRectF(0, 0, w, h).normalized());
}

void DrawingStage::onMouseDown()
{
    if (!m_board)
        return;
    m_lastX = m_lastY = std::numeric_limits<double>::infinity();
    if (SelectionManager *sel = m_board->getSelectionManager())
        sel->disposeEditor();
    dropPreview();
    ToolManager *tools = m_board->getToolManager();
    WhiteboardTool *tool = tools->getSelectedToolClass();
    if (!tool)
        return;
    if (tool->getName() == QLatin1String("Select")) {
        tools->showMenu(QStringLiteral("Select"));
        if (m_board->textMode && m_board->textMode()) {
            ShapeRef *empty = m_textEntry->lastEmptyTextShape();
            m_textEntry->setLastEmptyTextShape(nullptr);
            if (empty && m_board->getShapeManager() &&
                m_board->getShapeManager()->getShape(empty->sID) == empty &&
                empty->propertyBag.getProperty(QStringLiteral("text")).toString().isEmpty()) {
                m_board->getShapeController()->selectShape(empty);
                m_board->getShapeController()->deleteSelected();
            }
            tools->setTool(QStringLiteral("Text"));
            onMouseDown();
            return;
        }
        if (m_board->enableSelection()) {
            m_marquee->setParentItem(m_stageMC);
            m_marquee->setPos(m_pointer.pos().x(), m_pointer.pos().y());
            m_marquee->QGraphicsItem::setVisible(true);
        }
        return;
    }
    if (!m_board->enableCreation() || !tool->canInstanciate || !tools->getSelectedMenu())
        return;
    const double x = roundHalfUp(m_pointer.pos().x());
    const double y = roundHalfUp(m_pointer.pos().y());
    auto shape = std::make_unique<ShapeRef>(QString());
    shape->_owner = m_board;
    shape->shapeType = tool->numericId();
    shape->_propertyArray = &tool->getPropertyBagSource();
    PropertyBag &bag = shape->propertyBag;
    bag.setProperty(QStringLiteral("x"), Value(x));
    bag.setProperty(QStringLiteral("y"), Value(y));
    if (tool->expectsProperty(QStringLiteral("width")))
        bag.setProperty(QStringLiteral("width"), Value(1));
    if (tool->expectsProperty(QStringLiteral("height")))
        bag.setProperty(QStringLiteral("height"), Value(1));
    IWhiteboardMenuBar *menu = tools->getSelectedMenu();
    // The bar also shows a selected shape's place and size; a new shape takes only its style.
    static const QStringList geometry{QStringLiteral("x"),     QStringLiteral("y"),      QStringLiteral("depth"),
                                      QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("sID")};
    for (const ToolProperty &p : tool->getPropertyBagSource()) {
        if (geometry.contains(p.name))
            continue;
        const Value v = menu->getValue(p.name);
        if (!v.isUndefined() && !v.isNull())
            bag.setProperty(p.name, v);
    }
    shape->node = createNode();
    shape->sprite = shape->node.get();
    auto *node = static_cast<StageNode *>(shape->sprite);
    static_cast<BoardNode *>(node)->shape = shape.get();
    node->tool = tool;
    node->setPos(x, y);
    tool->initShape(node, bag, true);
    if (tool->customPress) {
        auto *custom = dynamic_cast<ICustomPress *>(tool);
        if (custom && !custom->onMouseDown(shape.get()))
            return;
    }
    node->setParentItem(m_userArea);
    m_currentShape = std::move(shape);
    m_inMove = true;
}

void DrawingStage::onSimulateMouse()
{
    if (m_pointer.pos().x() == m_lastX && m_pointer.pos().y() == m_lastY)
        return;
    m_lastX = m_pointer.pos().x();
    m_lastY = m_pointer.pos().y();
    moveStep();
}

void DrawingStage::moveStep()
{
    if (!m_board)
        return;
    ShapeManager *table = m_board->getShapeManager();
    if (m_inMove && m_currentShape) {
        WhiteboardTool *tool = static_cast<WhiteboardTool *>(m_currentShape->sprite->tool);
        if (tool->customPress) {
            if (auto *custom = dynamic_cast<ICustomPress *>(tool))
                custom->onMouseMove(m_currentShape.get());
        } else {
            PropertyBag &bag = m_currentShape->propertyBag;
            const double px =
                std::trunc(m_pointer.pos().x()) + m_board->getXCorrectionFromValue(int(m_pointer.pos().x()));
            const double py =
                std::trunc(m_pointer.pos().y()) + m_board->getYCorrectionFromValue(int(m_pointer.pos().y()));
            const double w = px - toNumber(bag.getProperty(QStringLiteral("x")));
            const double h = m_pointer.shiftHeld(m_board) ? w : py - toNumber(bag.getProperty(QStringLiteral("y")));
            bag.setProperty(QStringLiteral("width"), Value(w));
            bag.setProperty(QStringLiteral("height"), Value(h));
            tool->drawShape(m_currentShape->sprite, bag);
            if (table)
                table->resetBounds(true);
        }
    } else if (m_marquee->isVisible()) {
        const QPointF d = m_pointer.pos() - m_marquee->pos();
        sizeMarquee(d.x(), d.y());
        if (table)
            table->resetBounds(true);
    }
    // Single drags and the open editor's handle and group drags.
    if (SelectionManager *sel = m_board->getSelectionManager())
        sel->handleMouseMove(int(std::lround(m_pointer.pos().x())), int(std::lround(m_pointer.pos().y())));
}

void DrawingStage::onMouseUp()
{
    if (!m_board)
        return;
    onSimulateMouse();
    if (SelectionManager *sel = m_board->getSelectionManager())
        sel->releaseDrag();
    if (pointerMode() && m_textEntry->lastRectShape()) {
        ShapeRef *old = m_textEntry->lastRectShape();
        m_textEntry->setLastRectShape(nullptr);
        m_board->removeShape(old);
    }
    if (m_inMove) {
        m_inMove = false;
        if (!m_currentShape)
            return;
        WhiteboardTool *tool = static_cast<WhiteboardTool *>(m_currentShape->sprite->tool);
        if (tool->customPress) {
            auto *custom = dynamic_cast<ICustomPress *>(tool);
            if (custom && !custom->onMouseUp(m_currentShape.get())) {
                dropPreview();
                return;
            }
        } else {
            PropertyBag &bag = m_currentShape->propertyBag;
            const double sx = corrected(m_board, m_pointer.pos().x(), true);
            const double sy = corrected(m_board, m_pointer.pos().y(), false);
            const double w = sx - toNumber(bag.getProperty(QStringLiteral("x")));
            const double h = m_pointer.shiftHeld(m_board) ? w : sy - toNumber(bag.getProperty(QStringLiteral("y")));
            if (pointerMode() && (w < POINTER_MIN || h < POINTER_MIN))
                return;
            bag.setProperty(QStringLiteral("width"), Value(w));
            bag.setProperty(QStringLiteral("height"), Value(h));
        }
        const bool text = tool->numericId() == TOOL_TEXT;
        if (text)
            m_board->getToolManager()->setTool(QStringLiteral("Select"));
        m_board->getConnectionManager()->createShape(QString::number(tool->numericId()),
                                                     m_currentShape->propertyBag);
        if (text) {
            dropPreview();
            if (ShapeManager *table = m_board->getShapeManager())
                table->resetBounds(false);
        }
        return;
    }
    if (m_marquee->isVisible()) {
        m_marquee->QGraphicsItem::setVisible(false);
        const QRectF box = m_marquee->bounds().normalized();
        QList<ShapeRef *> hit;
        for (ShapeRef *s : m_board->getShapes()) {
            if (s->isMaterial() || !s->sprite)
                continue;
            if (s->sprite->bounds().normalized().intersects(box))
                hit.append(s);
        }
        if (SelectionManager *sel = m_board->getSelectionManager()) {
            if (hit.size() == 1)
                sel->focusSingleShape(hit.first());
            else if (hit.size() > 1)
                sel->focusMultiple(hit);
        }
        m_marquee->setPos(0, 0);
        sizeMarquee(3, 3);
        onResize();
    }
}

void DrawingStage::deleteSelection()
{
    SelectionManager *sel = m_board ? m_board->getSelectionManager() : nullptr;
    if (!sel || sel->selected().isEmpty())
        return;
    const QList<ShapeRef *> shapes = sel->selected();
    if (shapes.size() == 1)
        m_board->getConnectionManager()->deleteShape(shapes.first());
    else
        m_board->getConnectionManager()->deleteShapes(shapes);
}

void DrawingStage::onKeyDown(int keyCode)
{
    if (!m_board)
        return;
    SelectionManager *sel = m_board->getSelectionManager();
    if (!sel)
        return;
    switch (keyCode) {
    case KEY_DELETE:
        if (sel->selected().isEmpty())
            return;
        deleteSelection();
        sel->disposeEditor();
        m_board->getToolManager()->showMenu(QStringLiteral("Select"));
        return;
    case KEY_LEFT:
    case KEY_UP:
    case KEY_RIGHT:
    case KEY_DOWN:
        sel->keyNavigate(keyCode);
        return;
    default:
        return;
    }
}

// --- events ---

StageNode *DrawingStage::shapeNodeAt(const QPointF &p) const
{
    const QList<QGraphicsItem *> kids = m_runtimeArea->childItems();
    StageNode *best = nullptr;
    for (QGraphicsItem *k : kids) {
        auto *n = static_cast<StageNode *>(k);
        if (!n->isVisible() || !static_cast<BoardNode *>(n)->shape)
            continue;
        if (!n->bounds().normalized().contains(p))
            continue;
        // Among the drawings under the point the topmost takes the press.
        if (!best || n->zValue() >= best->zValue())
            best = n;
    }
    return best;
}

void DrawingStage::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_pointer.follow(toBoard(event->position()), event->modifiers(), m_board);
    // A press inside the box being edited places the caret: it is the field's alone.
    if (m_textEntry->textInputAt(m_pointer.pos())) {
        m_pointer.textPress = true;
        QGraphicsView::mousePressEvent(event);
        return;
    }
    m_pointer.pressed = true;
    Q_EMIT pointerPressed(m_pointer.pos());
    if (!m_board)
        return;
    m_board->focusChanged(true);
    m_board->pointerDown(m_pointer.pos().x(), m_pointer.pos().y());
    // The editor layer lies above the shapes: its handles and grab area take the press first.
    SelectionManager *sel = m_board->getSelectionManager();
    if (sel && sel->pressEditor(m_pointer.pos())) {
        m_lastX = m_lastY = std::numeric_limits<double>::infinity();
        return;
    }
    StageNode *hit = shapeNodeAt(m_pointer.pos());
    if (hit && m_board->getShapeManager())
        m_board->getShapeManager()->handleDown(static_cast<BoardNode *>(hit)->shape);
    else
        onMouseDown();
}

void DrawingStage::mouseMoveEvent(QMouseEvent *event)
{
    m_pointer.follow(toBoard(event->position()), event->modifiers(), m_board);
    if (m_pointer.textPress) {
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    if (m_pointer.reportsMoves())
        Q_EMIT pointerMoved(m_pointer.pos());
}

void DrawingStage::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    m_pointer.follow(toBoard(event->position()), event->modifiers(), m_board);
    if (m_pointer.textPress) {
        m_pointer.textPress = false;
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    m_pointer.pressed = false;
    Q_EMIT pointerReleased(m_pointer.pos());
    if (m_board)
        m_board->pointerUp();
}

void DrawingStage::keyPressEvent(QKeyEvent *event)
{
    // Keys typed into a text box stop at its field: no shortcut, deletion or nudge sees them.
    if (m_textEntry->hasKeys()) {
        QGraphicsView::keyPressEvent(event);
        return;
    }
    const int code = boardKeyCode(event->key());
    if (!m_board || code == 0) {
        QGraphicsView::keyPressEvent(event);
        return;
    }
    m_board->focusChanged(true);
    m_board->syncModifiers(event->modifiers() & Qt::ShiftModifier, event->modifiers() & Qt::ControlModifier);
    m_board->keyDown(code);
    event->accept();
}

void DrawingStage::keyReleaseEvent(QKeyEvent *event)
{
    if (m_textEntry->hasKeys()) {
        QGraphicsView::keyReleaseEvent(event);
        return;
    }
    const int code = boardKeyCode(event->key());
    if (m_board)
        m_board->syncModifiers(event->modifiers() & Qt::ShiftModifier, event->modifiers() & Qt::ControlModifier);
    if (m_board && code != 0)
        m_board->keyUp(code);
    QGraphicsView::keyReleaseEvent(event);
}

void DrawingStage::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    if (m_area.isValid())
        return m_zoomPan->applyTransform();
    const QSizeF a = viewport()->size();
    if (m_board)
        m_board->drawingAreaResized(a.width(), a.height());
    else
        onResize();
}

void DrawingStage::focusOutEvent(QFocusEvent *event)
{
    QGraphicsView::focusOutEvent(event);
    if (m_board && m_pointer.pressed) {
        // A release outside the window never comes: the gesture ends here.
        m_pointer.pressed = false;
        m_board->pointerUp();
    }
}

} // namespace wb
