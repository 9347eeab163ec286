#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class BoardCues;
class QWidget;

namespace rtmp {
class ClientCallTable;
class NetConnection;
} // namespace rtmp

// Mouse sharing and pointer taps: the member's moves and taps on the board canvas go to the room,
// the others' show as the shared mouse and pointer icons. Positions are board-canvas positions
// in layout units, the same numbers peers and recordings read.
class PointerSharing : public QObject
{
    Q_OBJECT
public:
    struct Link
    {
        std::function<rtmp::NetConnection *()> nc;
        std::function<QString()> ownName;
    };
    static constexpr double MOUSE_STEP = 15;

    PointerSharing(Link link, BoardCues &cues, QObject *parent = nullptr);

    // The icons, children of the canvas; scale turns layout units into the canvas's pixels.
    void setIcons(QWidget *mouse, QWidget *pointer, double scale);
    void addServerCalls(rtmp::ClientCallTable *table);

    // A mouse move over the board canvas, at a canvas position in layout units.
    void whiteboardMouseTrack(QPointF canvasPos);
    // A press on the board while pointer mode is on: the position relative to the pressed
    // object, and the board position of the pressed shape when a shape was pressed.
    void whiteboardPointerTrack(double localX, double localY, std::optional<QPointF> shapeOrigin);

    void webMouseFromSrvr(const QString &user, double x, double y);
    void resetWBMouse();
    void resetWebMouseFromSrvr();
    void webPointerFromSrvr(const QString &user, double x, double y);
    void resetWBPointer();
    void resetWebPointerFromSrvr();

    // The icons' positions in layout units of the canvas, for the view and its tests.
    QPointF mousePos() const { return m_mousePos; }
    QPointF pointerPos() const { return m_pointerPos; }
    void movePointerIcon(double x, double y, bool show);
    void moveMouseIcon(double x, double y, bool show);
    void showPointerIcon(bool show);

    bool showWBMouseFlag = false;
    bool showWBPointerFlag = false;
    double oldX = 0, oldY = 0, newX = 0, newY = 0;

Q_SIGNALS:
    // Pointer mode was ended by the room.
    void pointerModeEnded();
    void mouseModeEnded();

private:
    void call(const QString &name, const QList<double> &numbers);

    Link m_link;
    BoardCues &m_cues;
    QPointer<QWidget> m_mouse;
    QPointer<QWidget> m_pointer;
    double m_scale = 1;
    QPointF m_mousePos{-25, -25};
    QPointF m_pointerPos{-100, -100};
};
