#pragma once

#include <QMetaType>
#include <QObject>
#include <QPointF>

class QTouchEvent;
class QWidget;

// One gesture as the handlers see it. A swipe carries 1, -1 or 0 in offsetX and offsetY (1: to the
// right or down); a pan the distance moved; a pinch the factors since the last pinch event and
// its centre in the target's coordinates.
struct GestureEvent
{
    double offsetX = 0;
    double offsetY = 0;
    double scaleX = 1;
    double scaleY = 1;
    double localX = 0;
    double localY = 0;
};
Q_DECLARE_METATYPE(GestureEvent)

// Swipe, pan, pinch and double tap on one widget, read from its touch events (and the platform's
// native zoom and swipe gestures). One finger swipes or taps; two fingers pan and pinch. A touch
// that starts on a control of its own (a button, a field, a slider, a scrolled list) is left to
// that control, so taps there stay taps.
class TouchGestures : public QObject
{
    Q_OBJECT
public:
    // The recognizer of target, made on the first call.
    static TouchGestures *attach(QWidget *target);
    static TouchGestures *of(const QWidget *target);

    QWidget *target() const { return m_target; }

    // The shortest travel that counts as a swipe, in pixels.
    static inline int swipeDistance = 40;

Q_SIGNALS:
    void swipe(const GestureEvent &event);
    void pan(const GestureEvent &event);
    void zoom(const GestureEvent &event);
    void doubleTap(const GestureEvent &event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TouchGestures(QWidget *target);
    bool startsOnOwnControl(const QPointF &pos) const;
    void touchBegin(QTouchEvent *e);
    void touchUpdate(QTouchEvent *e);
    void touchEnd(QTouchEvent *e);

    QWidget *m_target;
    bool m_tracking = false;
    bool m_twoFingers = false;
    QPointF m_start;
    QPointF m_last;
    // The two-finger snapshot of the previous event.
    bool m_havePair = false;
    QPointF m_pairCentre;
    double m_pairDistance = 0;
    // The last tap, for the double tap.
    quint64 m_lastTapTime = 0;
    QPointF m_lastTapPos;
    bool m_haveTap = false;
};
