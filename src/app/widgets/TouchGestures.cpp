/*
 * Recognizes swipes, pans, pinches and double taps by filtering the events of one widget. A touch
 * is tracked from its begin event unless it starts on a control that wants it; updates with two
 * fingers emit pan and zoom as they arrive, while a single finger is judged when the touch ends.
 * The recognizer is a child of its target and is found again through a dynamic property on it,
 * which is how attach() keeps to one per widget.
 */
#include "widgets/TouchGestures.h"

#include "widgets/Picture.h"
#include "widgets/TapLabel.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMetaMethod>
#include <QNativeGestureEvent>
#include <QScroller>
#include <QStyleHints>
#include <QTextEdit>
#include <QTouchEvent>
#include <QWidget>

#include <cmath>

namespace {
constexpr const char *kProperty = "lumoraTouchGestures";
constexpr double kTapSlop = 12;

double distance(const QPointF &a, const QPointF &b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}
} // namespace

TouchGestures *TouchGestures::attach(QWidget *target)
{
    if (!target)
        return nullptr;
    // A second recognizer would filter the same events and report each gesture twice, so the
    // existing one is handed out.
    if (TouchGestures *existing = of(target))
        return existing;
    return new TouchGestures(target);
}

TouchGestures *TouchGestures::of(const QWidget *target)
{
    return target ? qobject_cast<TouchGestures *>(target->property(kProperty).value<QObject *>()) : nullptr;
}

TouchGestures::TouchGestures(QWidget *target) : QObject(target), m_target(target)
{
    qRegisterMetaType<GestureEvent>();
    target->setProperty(kProperty, QVariant::fromValue<QObject *>(this));
    target->setAttribute(Qt::WA_AcceptTouchEvents);
    target->installEventFilter(this);
}

bool TouchGestures::startsOnOwnControl(const QPointF &pos) const
{
    // Walks from the deepest child under the finger up to the target, since the hit may be a plain
    // child inside a button or a scrolled list. The nearest match decides, so a gesture surface
    // inside a scroll area still lets gestures through.
    for (QWidget *w = m_target->childAt(pos.toPoint()); w && w != m_target; w = w->parentWidget()) {
        // A drawing surface that lets the gestures through while nothing is drawn on it.
        if (w->property("gestureSurface").toBool())
            return false;
        if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QAbstractSlider *>(w) ||
            qobject_cast<QLineEdit *>(w) || qobject_cast<QTextEdit *>(w) || qobject_cast<QComboBox *>(w) ||
            qobject_cast<QAbstractScrollArea *>(w) || qobject_cast<TapLabel *>(w) || QScroller::hasScroller(w))
            return true;
        if (auto *p = qobject_cast<Picture *>(w); p && p->isTappable())
            return true;
    }
    return false;
}

bool TouchGestures::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_target)
        return false;
    switch (event->type()) {
    case QEvent::TouchBegin: {
        auto *e = static_cast<QTouchEvent *>(event);
        // m_tracking stays off on this path, so the updates and the end of this touch are passed
        // over as well.
        if (e->points().isEmpty() || startsOnOwnControl(e->points().first().position()))
            return false; // the control underneath takes it (as a mouse press)
        touchBegin(e);
        e->accept();
        return true;
    }
    case QEvent::TouchUpdate:
        if (!m_tracking)
            return false;
        touchUpdate(static_cast<QTouchEvent *>(event));
        event->accept();
        return true;
    case QEvent::TouchEnd:
        if (!m_tracking)
            return false;
        touchEnd(static_cast<QTouchEvent *>(event));
        event->accept();
        return true;
    case QEvent::TouchCancel:
        // A cancelled touch ends without a swipe or a tap.
        m_tracking = false;
        m_havePair = false;
        return true;
    case QEvent::NativeGesture: {
        auto *e = static_cast<QNativeGestureEvent *>(event);
        const QPointF at = m_target->mapFromGlobal(e->globalPosition());
        GestureEvent g;
        g.localX = at.x();
        g.localY = at.y();
        if (e->gestureType() == Qt::ZoomNativeGesture) {
            // The native value is a change relative to the current scale, so it is added to 1:
            // 0.05 becomes the factor 1.05.
            g.scaleX = g.scaleY = 1 + e->value();
            Q_EMIT zoom(g);
            return true;
        }
        if (e->gestureType() == Qt::SwipeNativeGesture) {
            const QPointF d = e->delta();
            g.offsetX = d.x() > 0 ? 1 : d.x() < 0 ? -1 : 0;
            g.offsetY = d.y() > 0 ? 1 : d.y() < 0 ? -1 : 0;
            Q_EMIT swipe(g);
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

void TouchGestures::touchBegin(QTouchEvent *e)
{
    m_tracking = true;
    m_twoFingers = false;
    m_havePair = false;
    m_start = m_last = e->points().first().position();
}

void TouchGestures::touchUpdate(QTouchEvent *e)
{
    QList<QPointF> down;
    for (const QEventPoint &p : e->points())
        if (p.state() != QEventPoint::Released)
            down << p.position();
    // With fewer than two fingers down the snapshot is dropped, so a finger put down again starts
    // a new pair rather than causing a jump. After a pinch the remaining finger no longer moves
    // m_last.
    if (down.size() < 2) {
        m_havePair = false;
        if (!down.isEmpty() && !m_twoFingers)
            m_last = down.first();
        return;
    }
    m_twoFingers = true;
    const QPointF centre = (down[0] + down[1]) / 2;
    const double d = distance(down[0], down[1]);
    // The first event with two fingers only records the pair. Later ones compare with the event
    // before, so offsets and factors are steps for the receiver to accumulate: fingers going from
    // 100 to 110 pixels apart give a factor of 1.1.
    if (m_havePair) {
        const QPointF moved = centre - m_pairCentre;
        if (!moved.isNull()) {
            GestureEvent g;
            g.offsetX = moved.x();
            g.offsetY = moved.y();
            g.localX = centre.x();
            g.localY = centre.y();
            Q_EMIT pan(g);
        }
        // Both distances must be above zero to give a usable factor, and changes of a thousandth
        // or less are treated as jitter.
        if (m_pairDistance > 0 && d > 0 && std::abs(d / m_pairDistance - 1) > 1e-3) {
            GestureEvent g;
            g.scaleX = g.scaleY = d / m_pairDistance;
            g.localX = centre.x();
            g.localY = centre.y();
            Q_EMIT zoom(g);
        }
    }
    m_havePair = true;
    m_pairCentre = centre;
    m_pairDistance = d;
}

void TouchGestures::touchEnd(QTouchEvent *e)
{
    m_tracking = false;
    m_havePair = false;
    // m_twoFingers holds until the next touch begins, so lifting the fingers of a pinch one by one
    // cannot end as a swipe or a tap.
    if (m_twoFingers)
        return;
    if (!e->points().isEmpty())
        m_last = e->points().first().position();
    // With the default distance of 40, a drag of 60 across and 20 down is a swipe to the right.
    // One of 60 across and 40 down fails both direction tests and then the tap slop, so nothing is
    // emitted.
    const double dx = m_last.x() - m_start.x();
    const double dy = m_last.y() - m_start.y();
    GestureEvent g;
    g.localX = m_last.x();
    g.localY = m_last.y();
    // A swipe goes mostly one way; a diagonal drag is neither.
    if (std::abs(dx) >= swipeDistance && std::abs(dx) > 2 * std::abs(dy)) {
        g.offsetX = dx > 0 ? 1 : -1;
        m_haveTap = false;
        Q_EMIT swipe(g);
        return;
    }
    if (std::abs(dy) >= swipeDistance && std::abs(dy) > 2 * std::abs(dx)) {
        g.offsetY = dy > 0 ? 1 : -1;
        m_haveTap = false;
        Q_EMIT swipe(g);
        return;
    }
    if (distance(m_start, m_last) > kTapSlop)
        return;
    const quint64 now = e->timestamp();
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    // The second tap may land up to 48 pixels from the first. The stored tap is used up here, so a
    // third quick tap starts a new pair instead of giving a second double tap.
    if (m_haveTap && now - m_lastTapTime <= quint64(interval) && distance(m_lastTapPos, m_last) <= 4 * kTapSlop) {
        m_haveTap = false;
        Q_EMIT doubleTap(g);
        return;
    }
    m_haveTap = true;
    m_lastTapTime = now;
    m_lastTapPos = m_last;
}
