#include "features/whiteboard/WhiteboardController.h"

#include "features/classroom/ClassroomController.h"
#include "features/whiteboard/board/BoardLink.h"
#include "features/whiteboard/board/ShapeManager.h"
#include "rtmp/ClientCallTable.h"

using Arg = rtmp::ClientCallTable::Arg;

WhiteboardController::WhiteboardController(AppContext &context, AppShell &, ClassroomController &classroom)
    : QObject(&classroom), m_ctx(context), m_classroom(classroom)
{
    m_board.setObjectName(QStringLiteral("whiteboard"));
    m_board.registerDrawingArea(&m_offscreen, m_offscreen.areaSize().width(),
                                m_offscreen.areaSize().height());
    m_ctx.neighbours.connectWhiteboardComponents = [this](const QString &room) {
        connectWhiteboardomponents(room);
    };
    m_ctx.neighbours.enableWhiteboard = [this](bool on) { enableWhiteboard(on); };
    connect(&m_classroom, &ClassroomController::whiteboardDisconnectWanted, this,
            &WhiteboardController::disconnect);
    addServerCalls();
}

// The shell's hooks go with the shell; it is gone by the time its children are.
WhiteboardController::~WhiteboardController() = default;

void WhiteboardController::addServerCalls()
{
    m_classroom.serverCallTable()->add(QStringLiteral("whiteboardChangedFromSrvr"),
                                       QList<Arg>{Arg::String, Arg::Number},
                                       [this](const QList<rtmp::AmfValue> &a) {
                                           whiteboardChangedFromSrvr(a[0].toString(), a[1].toInt());
                                           return rtmp::AmfValue();
                                       });
}

void WhiteboardController::connectWhiteboardomponents(const QString &room)
{
    if (!m_escapeRegistered) {
        m_escapeRegistered = true;
        wb::ShapeController *shapes = m_board.getShapeController();
        m_board.getKeyController()->registerShortcut(
            wb::WhiteboardManager::KEY_ESCAPE, [shapes] { shapes->deselectShapes(); }, true);
    }
    m_link = std::make_unique<wb::NetBoardLink>(m_classroom.nc);
    m_board.connectAs(m_link.get(), room);
    m_board.setDrawMode(wb::WhiteboardManager::DRAW_MODE_SCROLLING);
}

void WhiteboardController::enableWhiteboard(bool on)
{
    if (!enableDrawingFirstTimeFlag && on == enableDrawing)
        return;
    enableDrawingFirstTimeFlag = false;
    enableDrawing = on;
    // A student given the drawing right draws on the page everybody sees.
    if (!m_ctx.nav.isPlayback && m_classroom.isStudent() && on)
        m_board.getConnectionManager()->gobackToCurrentGlobalPage();
    m_board.setEnableCreation(true);
    m_board.setEnableSelection(on);
}

void WhiteboardController::whiteboardChangedFromSrvr(const QString &user, int page)
{
    if (m_classroom.isStudent() && user != m_classroom.loggedInSuccessUserName &&
        m_board.getConnectionManager()->getSelectedPage() != page)
        m_board.getConnectionManager()->gobackToCurrentGlobalPage();
}

void WhiteboardController::disconnect()
{
    m_board.disconnect();
    m_link.reset();
}
