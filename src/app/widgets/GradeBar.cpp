/*
 * Shows a level as a row of rounded segments, the first ones in the brand colour and the rest
 * grey. setLevel() stores the value and asks for a repaint; level 0 means no grade, for which
 * nothing is drawn and the picture name is empty.
 */
#include "widgets/GradeBar.h"

#include "widgets/LumoraStyle.h"

#include <QPainter>

GradeBar::GradeBar(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void GradeBar::setLevel(int level)
{
    // A value outside 1 to MaxLevel counts as no grade; it isn't clamped to the nearest level.
    m_level = (level >= 1 && level <= MaxLevel) ? level : 0;
    update();
}

QString GradeBar::pictureName() const
{
    return m_level > 0 ? QStringLiteral("gradeBar%1").arg(m_level) : QString();
}

QSize GradeBar::sizeHint() const
{
    return {fontMetrics().height() * 8, fontMetrics().height()};
}

void GradeBar::paintEvent(QPaintEvent *)
{
    if (m_level <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double gap = qMax(1.0, width() / 120.0);
    // There is one gap fewer than segments, so the last segment ends at the right edge. At width
    // 240 the gap is 2 pixels; up to width 120 it stays at 1.
    const double step = (width() - gap * (MaxLevel - 1)) / MaxLevel;
    const double h = height() * 0.6;
    const double top = (height() - h) / 2;
    for (int i = 0; i < MaxLevel; ++i) {
        const QRectF r(i * (step + gap), top, step, h);
        p.setPen(Qt::NoPen);
        // i counts from 0, so level 3 colours segments 0, 1 and 2.
        p.setBrush(i < m_level ? QColor(QString::fromLatin1(LumoraStyle::BRAND)) : QColor(0xDD, 0xE0, 0xE5));
        p.drawRoundedRect(r, h / 4, h / 4);
    }
}
