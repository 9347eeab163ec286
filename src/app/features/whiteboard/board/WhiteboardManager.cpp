#include "features/whiteboard/board/WhiteboardManager.h"

#include "features/whiteboard/board/BoardDisplay.h"
#include "features/whiteboard/board/BoardSeams.h"
#include "features/whiteboard/board/SelectionManager.h"
#include "features/whiteboard/board/ShapeManager.h"
#include "features/whiteboard/board/edit/MoveEditors.h"
#include "features/whiteboard/board/edit/ResizeEditors.h"
#include "features/whiteboard/board/edit/TextEditor.h"

namespace wb {

WhiteboardManager::WhiteboardManager(QObject *parent)
    : QObject(parent), m_tools(this), m_connection(std::make_unique<ConnectionManager>(this)),
      m_toolController(std::make_unique<ToolController>(this)),
      m_shapeController(std::make_unique<ShapeController>(this)),
      m_pageController(std::make_unique<PageController>(this)),
      m_keyController(std::make_unique<KeyController>(this))
{
    for (auto &tool : makeBoardTools())
        m_tools.registerTool(std::move(tool));
    registerEditor(std::make_unique<GroupEditor>(this));
    registerEditor(std::make_unique<LineEditor>(this));
    registerEditor(makeStandardEditor(this));
    registerEditor(std::make_unique<BlankEditor>(this));
    registerEditor(std::make_unique<TextEditor>(this));
    registerEditor(makeFixedSizeEditor(this));
    registerEditor(makeImageEditor(this));
    // While a button is held on the focused board, the stage follows the pointer each frame.
    m_frame.setInterval(16);
    QObject::connect(&m_frame, &QTimer::timeout, this, [this] {
        if (m_stage)
            m_stage->onSimulateMouse();
    });
}

WhiteboardManager::~WhiteboardManager()
{
    // The table's shapes go before the controllers they report to.
    m_shapeManager.reset();
}

void WhiteboardManager::registerEditor(std::unique_ptr<ShapeEditor> editor)
{
    const QString name = editor->getName();
    if (m_editorRef.contains(name))
        return;
    m_editorRef.insert(name, editor.get());
    m_editorNames.append(name);
    m_editors.push_back(std::move(editor));
}

void WhiteboardManager::syncModifiers(bool shift, bool control)
{
    m_keyHash.insert(KEY_SHIFT, shift);
    m_keyHash.insert(KEY_CONTROL, control);
}

SelectionManager *WhiteboardManager::getSelectionManager() const
{
    return m_shapeManager ? m_shapeManager->getSelectionManager() : nullptr;
}

void WhiteboardManager::connectAs(BoardLink *link, const QString &room)
{
    m_connection->connect(link, room);
}

void WhiteboardManager::disconnect()
{
    m_connection->disconnect();
    if (m_shapeManager)
        m_shapeManager->clear();
}

void WhiteboardManager::registerDrawingArea(BoardDisplay *display, double width, double height,
                                            BoardStage *stage)
{
    if (m_shapeManager)
        m_shapeManager->clear();
    m_shapeManager = std::make_unique<ShapeManager>(this, display);
    m_display = display;
    m_stage = stage;
    m_width = width;
    m_height = height;
    setDrawMode(m_drawMode);
}

void WhiteboardManager::drawingAreaResized(double width, double height)
{
    if (m_stage)
        m_stage->onResize();
    m_width = width;
    m_height = height;
}

void WhiteboardManager::setDrawMode(const QString &mode)
{
    m_drawMode = mode;
    if (!m_stage)
        return;
    if (mode == DRAW_MODE_SCROLLING || mode == DRAW_MODE_FIXED)
        m_stage->setScale(1);
    m_stage->onResize();
    if (mode == DRAW_MODE_SCROLLING)
        QTimer::singleShot(16, this, [this] {
            if (m_stage)
                m_stage->onResize();
        });
}

void WhiteboardManager::setEnableCreation(bool on)
{
    m_enableCreation = on;
    if (!on)
        m_tools.setTool(QStringLiteral("Select"));
}

void WhiteboardManager::setEnableSelection(bool on)
{
    m_enableSelection = on;
    if (on)
        return;
    m_tools.setTool(QStringLiteral("Select"));
    m_tools.showMenu(QStringLiteral("Select"));
    if (SelectionManager *sel = getSelectionManager())
        sel->disposeEditor();
}

QList<ShapeRef *> WhiteboardManager::getShapes() const
{
    return m_shapeManager ? m_shapeManager->getShapes() : QList<ShapeRef *>();
}

void WhiteboardManager::removeShape(ShapeRef *shape)
{
    if (!shape || !m_shapeManager || m_shapeManager->getShape(shape->sID) != shape)
        return;
    m_shapeController->selectShape(shape);
    m_shapeController->deleteSelected();
}

void WhiteboardManager::clearShapes()
{
    if (!m_shapeManager)
        return;
    const QList<ShapeRef *> shapes = m_shapeManager->getShapes();
    for (qsizetype i = shapes.size() - 1; i >= 0; --i) {
        ShapeRef *s = shapes.at(i);
        if (s->isDrawn && s->shapeType != 10)
            m_connection->deleteShape(s);
    }
    m_shapeManager->updateAfterSync();
}

int WhiteboardManager::getXCorrectionFromValue(int v) const
{
    if (v < 0)
        return -v;
    if (m_drawMode == DRAW_MODE_FIXED && v > m_width)
        return int(m_width) - v;
    return 0;
}

int WhiteboardManager::getYCorrectionFromValue(int v) const
{
    if (v < 0)
        return -v;
    if (m_drawMode == DRAW_MODE_FIXED && v > m_height)
        return int(m_height) - v;
    return 0;
}

void WhiteboardManager::pointerDown(double x, double y)
{
    if (whiteboardPointerTrack)
        whiteboardPointerTrack(x, y);
    if (m_isFocused)
        m_frame.start();
}

void WhiteboardManager::pointerUp()
{
    m_frame.stop();
    if (m_stage)
        m_stage->onMouseUp();
}

void WhiteboardManager::keyDown(int keyCode)
{
    m_keyHash.insert(keyCode, true);
    m_keyController->onKeyDown(keyCode, m_isFocused);
    if (m_isFocused && m_stage)
        m_stage->onKeyDown(keyCode);
}

} // namespace wb
