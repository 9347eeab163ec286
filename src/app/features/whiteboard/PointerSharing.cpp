#include "features/whiteboard/PointerSharing.h"

#include "features/whiteboard/BoardCues.h"
#include "rtmp/ClientCallTable.h"
#include "rtmp/NetConnection.h"

#include <QWidget>

#include <cmath>

using Arg = rtmp::ClientCallTable::Arg;

PointerSharing::PointerSharing(Link link, BoardCues &cues, QObject *parent)
    : QObject(parent), m_link(std::move(link)), m_cues(cues)
{
}

void PointerSharing::setIcons(QWidget *mouse, QWidget *pointer, double scale)
{
    m_mouse = mouse;
    m_pointer = pointer;
    m_scale = scale > 0 ? scale : 1;
    moveMouseIcon(m_mousePos.x(), m_mousePos.y(), false);
    movePointerIcon(m_pointerPos.x(), m_pointerPos.y(), false);
}

void PointerSharing::addServerCalls(rtmp::ClientCallTable *table)
{
    const auto none = [](const std::function<void()> &fn) {
        return [fn](const QList<rtmp::AmfValue> &) {
            fn();
            return rtmp::AmfValue();
        };
    };
    table->add(QStringLiteral("webMouseFromSrvr"), QList<Arg>{Arg::String, Arg::Number, Arg::Number},
               [this](const QList<rtmp::AmfValue> &a) {
                   webMouseFromSrvr(a[0].toString(), a[1].toDouble(), a[2].toDouble());
                   return rtmp::AmfValue();
               });
    table->add(QStringLiteral("webPointerFromSrvr"), QList<Arg>{Arg::String, Arg::Number, Arg::Number},
               [this](const QList<rtmp::AmfValue> &a) {
                   webPointerFromSrvr(a[0].toString(), a[1].toDouble(), a[2].toDouble());
                   return rtmp::AmfValue();
               });
    table->add(QStringLiteral("resetWebMouseFromSrvr"), 0, none([this] { resetWebMouseFromSrvr(); }));
    table->add(QStringLiteral("resetWebPointerFromSrvr"), 0, none([this] { resetWebPointerFromSrvr(); }));
}

void PointerSharing::call(const QString &name, const QList<double> &numbers)
{
    rtmp::NetConnection *nc = m_link.nc();
    if (!nc)
        return;
    QList<rtmp::AmfValue> args{rtmp::AmfValue(m_link.ownName())};
    for (double n : numbers)
        args.append(rtmp::AmfValue::number(n));
    nc->call(name, nullptr, args);
}

void PointerSharing::moveMouseIcon(double x, double y, bool show)
{
    m_mousePos = QPointF(x, y);
    if (!m_mouse)
        return;
    m_mouse->move(qRound(x * m_scale), qRound(y * m_scale));
    m_mouse->setVisible(show);
    if (show)
        m_mouse->raise();
}

void PointerSharing::movePointerIcon(double x, double y, bool show)
{
    m_pointerPos = QPointF(x, y);
    if (!m_pointer)
        return;
    m_pointer->move(qRound(x * m_scale), qRound(y * m_scale));
    m_pointer->setVisible(show);
    if (show)
        m_pointer->raise();
}

void PointerSharing::showPointerIcon(bool show)
{
    if (m_pointer)
        m_pointer->setVisible(show);
}

void PointerSharing::whiteboardMouseTrack(QPointF canvasPos)
{
    if (!m_link.nc() || !showWBMouseFlag)
        return;
    newX = std::round(canvasPos.x());
    newY = std::round(canvasPos.y());
    if (std::fabs(newX - oldX) <= MOUSE_STEP && std::fabs(newY - oldY) <= MOUSE_STEP)
        return;
    moveMouseIcon(newX, newY, m_mouse && m_mouse->isVisible());
    call(QStringLiteral("webMouseFromClient"), {newX, newY});
    m_cues.recordMouse(newX, newY);
    oldX = newX;
    oldY = newY;
}

void PointerSharing::whiteboardPointerTrack(double localX, double localY, std::optional<QPointF> shapeOrigin)
{
    if (!m_link.nc() || !showWBPointerFlag || localX <= 25)
        return;
    if (shapeOrigin) {
        const double sx = shapeOrigin->x();
        const double sy = shapeOrigin->y();
        if (sx < 5 && sy < 5)
            return;
        movePointerIcon(localX + sx, localY + sy, true);
        call(QStringLiteral("webPointerFromClient"), {localX + sx - 25, localY + sy});
        m_cues.recordPointer(localX + sx, localY + sy);
        return;
    }
    if (localX < 30 && localY < 30)
        return;
    movePointerIcon(localX, localY, true);
    call(QStringLiteral("webPointerFromClient"), {localX - 25, localY});
    m_cues.recordPointer(localX + 25, localY + 8);
}

void PointerSharing::webMouseFromSrvr(const QString &user, double x, double y)
{
    if (user == m_link.ownName())
        return;
    moveMouseIcon(x, y, true);
}

void PointerSharing::resetWBMouse()
{
    call(QStringLiteral("resetWebMouseFromClient"), {});
}

void PointerSharing::resetWebMouseFromSrvr()
{
    moveMouseIcon(-25, -25, false);
    const bool was = showWBMouseFlag;
    showWBMouseFlag = false;
    if (was)
        Q_EMIT mouseModeEnded();
}

void PointerSharing::webPointerFromSrvr(const QString &user, double x, double y)
{
    if (user == m_link.ownName())
        return;
    // The sender takes 25 off the spot of a tap (its own icon's width).
    movePointerIcon(x + 25, y, true);
}

void PointerSharing::resetWBPointer()
{
    call(QStringLiteral("resetWebPointerFromClient"), {});
}

void PointerSharing::resetWebPointerFromSrvr()
{
    movePointerIcon(-100, -100, false);
    const bool was = showWBPointerFlag;
    showWBPointerFlag = false;
    if (was)
        Q_EMIT pointerModeEnded();
}
