#pragma once

#include "features/whiteboard/board/BoardControllers.h"
#include "features/whiteboard/board/ConnectionManager.h"
#include "features/whiteboard/board/ShapeController.h"
#include "features/whiteboard/board/ToolManager.h"

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace wb {

class BoardDisplay;
class BoardLink;
class BoardStage;
class MenuStack;
class SelectionManager;
class ShapeEditor;
class ShapeManager;

// The whiteboard as one component: it owns the tool registry, the synchronisation, the shape
// table of the registered drawing area and the small controllers through which everything
// outside works with it. No widget: the stage and the view come from outside through
// BoardDisplay, BoardStage and MenuStack.
class WhiteboardManager : public QObject
{
    Q_OBJECT
public:
    static inline const QString version = QStringLiteral("1.0.0");
    static inline const QString DRAW_MODE_SCROLLING = QStringLiteral("DRAW_MODE_SCROLLING");
    static inline const QString DRAW_MODE_SCALE = QStringLiteral("DRAW_MODE_SCALE");
    static inline const QString DRAW_MODE_FIXED = QStringLiteral("DRAW_MODE_FIXED");
    static constexpr int KEY_SHIFT = 16;
    static constexpr int KEY_CONTROL = 17;
    static constexpr int KEY_ESCAPE = 27;

    explicit WhiteboardManager(QObject *parent = nullptr);
    ~WhiteboardManager() override;

    void connect(BoardLink *link) { connectAs(link, objectName()); }
    void connectAs(BoardLink *link, const QString &room);
    void disconnect();
    void registerMenuStack(MenuStack *stack) { m_tools.setMenuStack(stack); }
    // The drawing area: its display list, its size and (when there is one) its stage.
    void registerDrawingArea(BoardDisplay *display, double width, double height, BoardStage *stage = nullptr);
    void drawingAreaResized(double width, double height);

    ShapeController *getShapeController() { return m_shapeController.get(); }
    PageController *getPageController() { return m_pageController.get(); }
    ToolController *getToolController() { return m_toolController.get(); }
    KeyController *getKeyController() { return m_keyController.get(); }
    ConnectionManager *getConnectionManager() { return m_connection.get(); }
    ToolManager *getToolManager() { return &m_tools; }
    BoardStage *getStageManager() const { return m_stage; }
    ShapeManager *getShapeManager() const { return m_shapeManager.get(); }
    SelectionManager *getSelectionManager() const;
    // The shape editors, one of each kind, by the name a tool gives.
    void registerEditor(std::unique_ptr<ShapeEditor> editor);
    ShapeEditor *getEditor(const QString &name) const { return m_editorRef.value(name); }
    QStringList editorNames() const { return m_editorNames; }

    QString drawMode() const { return m_drawMode; }
    void setDrawMode(const QString &mode);
    bool enableCreation() const { return m_enableCreation; }
    void setEnableCreation(bool on);
    bool enableSelection() const { return m_enableSelection; }
    void setEnableSelection(bool on);

    QList<ShapeRef *> getShapes() const;
    void removeShape(ShapeRef *shape);
    void clearShapes();
    bool isKeyDown(int keyCode) const { return m_keyHash.value(keyCode, false); }
    void forceFocus() { m_isFocused = true; }
    bool isFocused() const { return m_isFocused; }
    int getXCorrectionFromValue(int v) const;
    int getYCorrectionFromValue(int v) const;

    // The window's pointer and keys, routed by the board view.
    void pointerDown(double x, double y);
    void pointerUp();
    void focusChanged(bool insideBoard) { m_isFocused = insideBoard; }
    void keyDown(int keyCode);
    void keyUp(int keyCode) { m_keyHash.insert(keyCode, false); }
    bool isPolling() const { return m_frame.isActive(); }
    // The pointer in board units, as the stage saw it last; the editors follow it.
    QPointF pointerPos() const { return m_pointer; }
    void setPointerPos(const QPointF &p) { m_pointer = p; }
    // Shift and Control as the last pointer or key event held them.
    void syncModifiers(bool shift, bool control);
    // How far around its square a handle takes a press, in board units.
    double handleReach() const { return m_handleReach; }
    void setHandleReach(double units) { m_handleReach = units > 0 ? units : 0; }

    // What the board asks of the application (set by the classroom's wiring).
    std::function<void(ShapeRef *, const QString &action)> recordNewShape;
    std::function<void()> afterPageDisplayed;
    std::function<void()> refreshPageNums;
    std::function<void(double x, double y)> whiteboardPointerTrack;
    // Text mode: a press on the slide starts a text box (the application drops an empty one).
    std::function<bool()> textMode;
    std::function<void()> beforeTextFromSlide;
    bool isPlayback = false;
    // Pointer mode: a Rectangle is the pointer's outline and is drawn without fill.
    bool showWBPointerFlag = false;
    // Demonstration rooms: the text editor sends a text box once, when it is let go.
    std::function<bool()> textDelayMode;
    // Mouse sharing: a drag keeps the current tool.
    bool showWBMouseFlag = false;
    // A drag of a shape puts the board view's tool buttons back.
    std::function<void()> resetWBButtons;

Q_SIGNALS:
    // What an editor shows changed (placement, handles, outlines).
    void editorChanged(wb::ShapeEditor *editor);

private:
    ToolManager m_tools;
    BoardStage *m_stage = nullptr;
    BoardDisplay *m_display = nullptr;
    std::unique_ptr<ConnectionManager> m_connection;
    std::unique_ptr<ToolController> m_toolController;
    std::unique_ptr<ShapeController> m_shapeController;
    std::unique_ptr<PageController> m_pageController;
    std::unique_ptr<KeyController> m_keyController;
    std::unique_ptr<ShapeManager> m_shapeManager;
    QHash<int, bool> m_keyHash;
    bool m_isFocused = false;
    QString m_drawMode = DRAW_MODE_SCALE;
    double m_width = 0;
    double m_height = 0;
    bool m_enableCreation = true;
    bool m_enableSelection = true;
    QTimer m_frame;
    std::vector<std::unique_ptr<ShapeEditor>> m_editors;
    QHash<QString, ShapeEditor *> m_editorRef;
    QStringList m_editorNames;
    QPointF m_pointer;
    double m_handleReach = 0;
};

} // namespace wb
