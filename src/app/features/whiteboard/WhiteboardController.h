#pragma once

#include "features/AppContext.h"
#include "features/whiteboard/BoardCues.h"
#include "features/whiteboard/BoardEditCommands.h"
#include "features/whiteboard/BoardRestore.h"
#include "features/whiteboard/MaterialPages.h"
#include "features/whiteboard/PointerSharing.h"
#include "features/whiteboard/SlideLoader.h"
#include "features/whiteboard/board/OffscreenDisplay.h"
#include "features/whiteboard/board/WhiteboardManager.h"

#include <QObject>
#include <QPointer>

#include <memory>

class AppShell;
class BoardBars;
class MaterialViewer;
class ClassroomController;
class Whiteboard;
struct LumoraControls;
struct PageControls;

namespace wb {
class DrawingStage;
class NetBoardLink;
} // namespace wb

// Wires the board component to the shell and to each class room: joins the room's board
// objects when the class has logged in, applies the member's drawing right, records the board's
// events while a class is recorded, shares the mouse and the pointer, brings a student back to
// the room's page when the server says the board changed, and disconnects at logout. The board
// view is built into the class page's board column with the pages.
class WhiteboardController : public QObject
{
    Q_OBJECT
public:
    WhiteboardController(AppContext &context, AppShell &shell, ClassroomController &classroom,
                         LumoraControls &ui, PageControls &pageUi);
    ~WhiteboardController() override;

    // The board the class shows (the application's `whiteboard`).
    wb::WhiteboardManager &whiteboard() { return m_board; }
    const wb::WhiteboardManager &whiteboard() const { return m_board; }
    // The board view, once the class page is built.
    Whiteboard *view() const;
    // The drawing stage in the view's drawing area.
    wb::DrawingStage *stage() const;
    PointerSharing &sharing() { return m_sharing; }
    // The property bars' tie to the selection, once the board view is built.
    BoardBars *bars() const { return m_bars.get(); }
    BoardCues &cues() { return m_cues; }
    BoardEditCommands &commands() { return m_commands; }
    // The page list (`materialPageCol`) and the slide loader.
    wb::MaterialPageList &pages() { return m_pages; }
    wb::SlideLoader &slides() { return m_slides; }
    wb::BoardRestore &restore() { return m_restore; }
    // The material viewer page, once the pages are built.
    MaterialViewer *viewer() const { return m_viewer; }
    void addNewPptPage();
    void downloadDemoPng();
    // The board's reload button: the host loads the material again.
    void reloadMaterial();
    void afterPageDisplayed();
    // The material buttons as the member's role stands: reload for the host, add page for the
    // host and the token holder, the demonstration picture for administrators.
    void showMaterialButtons();

    void connectWhiteboardomponents(const QString &room);
    void enableWhiteboard(bool on = true);
    void whiteboardChangedFromSrvr(const QString &user, int page);
    void disconnect();
    // The drawing right: hosts and co-hosts always, others while it is applied to the board.
    bool hasDrawPermission() const;
    void recordNewShape(wb::ShapeRef *shape, const QString &action);

    bool enableDrawing = false;
    bool enableDrawingFirstTimeFlag = true;
    // The last text shape and the pointer-mode rectangle, by sID.
    QString lastEmptyTextShape;
    QString lastRectShape;
    // Set while the board is restored: restored shapes are not recorded again.
    bool restoreWBShapes = false;

private Q_SLOTS:
    void onShapeEvent(const wb::ShapeEvent &event);

private:
    void addServerCalls();
    void callIfConnected(const QString &name, const QList<rtmp::AmfValue> &args);
    void buildView();
    void onNewShape(wb::ShapeRef *shape);
    void onDeletedShape(wb::ShapeRef *shape);
    void pointerTrack(double x, double y);
    // The stage follows the modes the buttons and the room's resets leave.
    void syncModes();
    void buildViewer();
    void followStageTransform();
    bool eventFilter(QObject *watched, QEvent *event) override;

    AppContext &m_ctx;
    AppShell &m_shell;
    ClassroomController &m_classroom;
    LumoraControls &m_ui;
    PageControls &m_pageUi;
    // The board's display list until the board view gives it the stage's scene.
    wb::OffscreenDisplay m_offscreen;
    wb::WhiteboardManager m_board;
    BoardCues m_cues;
    PointerSharing m_sharing;
    BoardEditCommands m_commands;
    wb::MaterialPageList m_pages;
    wb::SlideLoader m_slides;
    wb::BoardRestore m_restore;
    MaterialViewer *m_viewer = nullptr;
    std::unique_ptr<wb::NetBoardLink> m_link;
    QPointer<Whiteboard> m_view;
    QPointer<wb::DrawingStage> m_stage;
    std::unique_ptr<BoardBars> m_bars;
    QPointF m_stagePan;
    bool m_escapeRegistered = false;
};
