/*
 * Draws a turning arc over a faint full ring. The timer advances the angle and asks for a repaint,
 * and the show and hide events start and stop it, so a hidden spinner costs no ticks.
 */
#include "ui/Spinner.h"

#include <QPainter>

Spinner::Spinner(QWidget *parent) : QWidget(parent), m_color(0xC2, 0x00, 0x41)
{
    m_timer.setInterval(33);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // 12 degrees each 33 ms makes a full turn in 30 ticks, about one second.
        m_angle = (m_angle + 12) % 360;
        update();
    });
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int side = qMin(width(), height());
    const qreal pen = qMax(2.0, side / 10.0);
    // Inset by a full pen width, as the stroke reaches half a pen outside the rectangle and would
    // otherwise be clipped.
    const QRectF r((width() - side) / 2.0 + pen, (height() - side) / 2.0 + pen, side - 2 * pen,
                   side - 2 * pen);
    QColor track = m_color;
    track.setAlpha(50);
    p.setPen(QPen(track, pen, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(r);
    p.setPen(QPen(m_color, pen, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, counter-clockwise; the minus makes the 100-degree
    // arc turn clockwise.
    p.drawArc(r, -m_angle * 16, 100 * 16);
}

void Spinner::showEvent(QShowEvent *)
{
    m_timer.start();
}

void Spinner::hideEvent(QHideEvent *)
{
    m_timer.stop();
}
