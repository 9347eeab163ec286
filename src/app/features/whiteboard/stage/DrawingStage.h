#pragma once

#include "features/whiteboard/board/BoardDisplay.h"
#include "features/whiteboard/board/BoardSeams.h"
#include "features/whiteboard/board/WhiteboardManager.h"
#include "features/whiteboard/stage/ImageHolder.h"
#include "features/whiteboard/stage/StageNode.h"
#include "features/whiteboard/stage/StagePointer.h"
#include "features/whiteboard/stage/StageTextEntry.h"
#include "features/whiteboard/stage/StageZoom.h"

#include <QGraphicsView>
#include <QPointer>

#include <limits>
#include <memory>

class QGraphicsScene;

namespace wb {

class ShapeRef;
class StagePageCache;
class WhiteboardManager;
struct ShapeEvent;

// The board's drawing surface: a graphics view over a scene whose stage container holds the
// runtime layer (the page's shapes by depth), the preview layer (the shape being drawn), the
// editor layer and the marquee. It turns a gesture with a drawing tool into a create call,
// runs the marquee with the Select tool and takes Delete and the arrow keys while focused.
// Positions it reports are board-canvas positions: the stage container's coordinates.
class DrawingStage : public QGraphicsView, public BoardStage, public BoardDisplay, public StageHost
{
    Q_OBJECT
public:
    explicit DrawingStage(QWidget *parent = nullptr);
    ~DrawingStage() override;

    // Registers the stage as the board's drawing area (a board has one at a time).
    void attach(WhiteboardManager *board);
    WhiteboardManager *board() const { return m_board; }

    // BoardStage
    void setTool(const QString &name) override;
    void removeCurrentShape() override;
    void onMouseDown() override;
    void onSimulateMouse() override;
    void onMouseUp() override;
    void onKeyDown(int keyCode) override;
    void onResize() override;
    void setScale(double scale) override;

    // BoardDisplay
    std::unique_ptr<BoardNode> createNode() override;
    void place(BoardNode *node, double depthKey) override;
    void remove(BoardNode *node) override;
    void clear() override;
    QRectF contentBounds() const override;
    QSizeF areaSize() const override;
    void resizeBase(double width, double height) override;

    // What the board view sets.
    // The drawing area's size; without one the viewport's size is taken.
    void setAreaSize(const QSizeF &size);
    // Pointer mode: the Rectangle tool draws pointer rectangles (none under 10 units).
    void setPointerMode(bool on);
    bool pointerMode() const;
    // The pointer over the stage, with the mouse mode (moves reported while no button is held).
    StagePointer &pointer() { return m_pointer; }
    const StagePointer &pointer() const { return m_pointer; }
    // The view's scale, zoom and pan.
    StageZoom &zoomPan() { return *m_zoomPan; }
    // Deletes the selection as the Delete key does, the editor left open.
    void deleteSelection();
    // The field of the box being edited in place, and the pointer rectangle and empty text box
    // the stage tracks for the classroom.
    StageTextEntry &textEntry() { return *m_textEntry; }
    PictureSource &pictureSource() { return m_pictures; }

    int getWidth() const { return int(areaSize().width()); }
    int getHeight() const { return int(areaSize().height()); }
    QSizeF baseSize() const { return {m_lastW, m_lastH}; }
    // The view position of a board-canvas point, and the reverse.
    QPoint toView(const QPointF &boardPos) const;
    QPointF toBoard(const QPointF &viewPos) const;
    // What tests and the board view read.
    StageNode *preview() const;
    bool marqueeShown() const;
    QRectF marqueeRect() const;
    bool inGesture() const { return m_inMove; }
    QGraphicsItem *container() const;
    // The open editor's overlay as painted (its box in the stage container), for tests.
    QGraphicsItem *editorOverlay() const;

Q_SIGNALS:
    // A press, a move while pressed (or always in mouse mode) and a release, in board-canvas
    // coordinates.
    void pointerPressed(QPointF boardPos);
    void pointerMoved(QPointF boardPos);
    void pointerReleased(QPointF boardPos);
    // A picture of an Image shape came, or will not come (its address as the shape holds it).
    void pictureSettled(const QString &src, bool loaded);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

    QPointF pointerInContainer() const override { return m_pointer.pos(); }
    std::unique_ptr<ImageHolder> makeImageHolder(StageNode *node) override;
    bool beginTextInput(StageNode *node, std::function<void(const QString &)> changed) override;
    void endTextInput(StageNode *node) override;

private:
    void build();
    void moveStep();
    void sizeMarquee(double w, double h);
    void dropPreview();
    void onShapeEvent(const ShapeEvent &event);
    StageNode *shapeNodeAt(const QPointF &containerPos) const;
    class EditorItem;
    EditorItem *m_editorItem = nullptr;
    QMetaObject::Connection m_editorEvents;

    QPointer<WhiteboardManager> m_board;
    QGraphicsScene *m_scene;
    // The picture of the page's shapes the stage shows.
    StagePageCache *m_pageCache = nullptr;
    class Layer;
    class Container;
    Container *m_stageMC = nullptr;
    QGraphicsRectItem *m_stageBack = nullptr;
    Layer *m_runtimeArea = nullptr;
    Layer *m_userArea = nullptr;
    Layer *m_editorArea = nullptr;
    std::unique_ptr<StageNode> m_marquee;
    std::unique_ptr<ShapeRef> m_currentShape; // the creation preview's stand-by shape
    bool m_inMove = false;
    double m_lastX = std::numeric_limits<double>::infinity();
    double m_lastY = std::numeric_limits<double>::infinity();
    double m_lastW = 0, m_lastH = 0;
    QSizeF m_area;
    StagePointer m_pointer;
    std::unique_ptr<StageTextEntry> m_textEntry;
    std::unique_ptr<StageZoom> m_zoomPan;
    PictureSource m_pictures;
    QMetaObject::Connection m_shapeEvents;
};

// A key as the board's key codes name it (Delete 46, Left 37 .. Down 40, Shift 16, letters
// 65..90); 0 for a key the board has no code for.
int boardKeyCode(int qtKey);

} // namespace wb
