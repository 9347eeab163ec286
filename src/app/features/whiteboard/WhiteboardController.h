#pragma once

#include "features/AppContext.h"
#include "features/whiteboard/board/OffscreenDisplay.h"
#include "features/whiteboard/board/WhiteboardManager.h"

#include <QObject>
#include <QPointer>

#include <memory>

class AppShell;
class ClassroomController;

namespace wb {
class NetBoardLink;
}

// Wires the board component to the shell and to each class room: joins the room's board
// objects when the class has logged in, applies the member's drawing right, brings a student
// back to the room's page when the server says the board changed, and disconnects at logout.
// The board's own work is in its small classes (features/whiteboard/board/).
class WhiteboardController : public QObject
{
    Q_OBJECT
public:
    WhiteboardController(AppContext &context, AppShell &shell, ClassroomController &classroom);
    ~WhiteboardController() override;

    // The board the class shows (the application's `whiteboard`).
    wb::WhiteboardManager &whiteboard() { return m_board; }
    const wb::WhiteboardManager &whiteboard() const { return m_board; }

    void connectWhiteboardomponents(const QString &room);
    void enableWhiteboard(bool on = true);
    void whiteboardChangedFromSrvr(const QString &user, int page);
    void disconnect();

    bool enableDrawing = false;
    bool enableDrawingFirstTimeFlag = true;

private:
    void addServerCalls();

    AppContext &m_ctx;
    ClassroomController &m_classroom;
    // The board's display list until the board view gives it the stage's scene.
    wb::OffscreenDisplay m_offscreen;
    wb::WhiteboardManager m_board;
    std::unique_ptr<wb::NetBoardLink> m_link;
    bool m_escapeRegistered = false;
};
