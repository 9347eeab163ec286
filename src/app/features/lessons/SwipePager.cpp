/*
 * Acts as an event filter on the surface and on each watched widget, and turns finished swipe
 * gestures and sideways mouse drags into calls of m_turn. A press records the start point, moves
 * decide whether it has become a drag and scroll vertically, and the release decides on a page
 * turn. The press and drag state is shared by all watched widgets, so one pointer is followed at a
 * time.
 */
#include "features/lessons/SwipePager.h"

#include "widgets/LayoutScale.h"

#include <QGestureEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSwipeGesture>

SwipePager::SwipePager(QWidget *surface, QScrollArea *scroll, std::function<void(bool forward)> turn,
                       QObject *parent)
    : QObject(parent), m_scroll(scroll), m_turn(std::move(turn))
{
    surface->grabGesture(Qt::SwipeGesture);
    watch(surface);
}

void SwipePager::watch(QWidget *w)
{
    w->installEventFilter(this);
}

bool SwipePager::eventFilter(QObject *, QEvent *event)
{
    const int threshold = qMax(12, qRound(40 * LayoutScale::dpiRate));
    switch (event->type()) {
    case QEvent::Gesture: {
        auto *g = static_cast<QGestureEvent *>(event);
        if (auto *swipe = static_cast<QSwipeGesture *>(g->gesture(Qt::SwipeGesture))) {
            if (swipe->state() == Qt::GestureFinished) {
                // A swipe towards the left shows the next page, towards the right the previous.
                if (swipe->horizontalDirection() == QSwipeGesture::Left)
                    m_turn(true);
                else if (swipe->horizontalDirection() == QSwipeGesture::Right)
                    m_turn(false);
            }
            g->accept(swipe);
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonPress: {
        auto *m = static_cast<QMouseEvent *>(event);
        if (m->button() != Qt::LeftButton)
            return false;
        m_pressed = true;
        m_dragged = false;
        m_press = m_last = m->globalPosition().toPoint();
        return false;
    }
    case QEvent::MouseMove: {
        if (!m_pressed)
            return false;
        auto *m = static_cast<QMouseEvent *>(event);
        const QPoint p = m->globalPosition().toPoint();
        const QPoint d = p - m_press;
        if (!m_dragged && (qAbs(d.x()) > threshold / 2 || qAbs(d.y()) > threshold / 2))
            m_dragged = true;
        if (m_dragged && qAbs(d.y()) > qAbs(d.x()) && m_scroll)
            m_scroll->verticalScrollBar()->setValue(m_scroll->verticalScrollBar()->value() - (p.y() - m_last.y()));
        // Updated on moves that do not scroll as well, so that scrolling begins with one small
        // step and not with a jump over the distance covered so far.
        m_last = p;
        return m_dragged;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_pressed)
            return false;
        m_pressed = false;
        auto *m = static_cast<QMouseEvent *>(event);
        const QPoint d = m->globalPosition().toPoint() - m_press;
        // At a dpiRate of 1 the threshold is 40: a release 50 left and 20 down turns forward,
        // while 50 left and 30 down does not, as 50 is not over 60.
        if (qAbs(d.x()) >= threshold && qAbs(d.x()) > 2 * qAbs(d.y())) {
            m_turn(d.x() < 0);
            return true;
        }
        return m_dragged;
    }
    default:
        return false;
    }
}
