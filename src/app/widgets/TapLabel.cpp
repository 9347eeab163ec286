/*
 * Turns a text label into a button that can also take keyboard focus: a left press arms it, the
 * release decides whether it counts, and Return, Enter or Space emit clicked() straight from the
 * key press.
 */
#include "widgets/TapLabel.h"

#include <QKeyEvent>
#include <QMouseEvent>

TapLabel::TapLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setAlignment(Qt::AlignCenter);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void TapLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void TapLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_pressed) {
        // Disarmed before the position test, so a release outside the label cancels the tap
        // instead of leaving it armed.
        m_pressed = false;
        event->accept();
        if (rect().contains(event->position().toPoint()) && isEnabled())
            Q_EMIT clicked();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void TapLabel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        event->accept();
        Q_EMIT clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}
