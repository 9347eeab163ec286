/*
 * Draws a fading halo around a control by laying a temporary overlay on the control's window.
 * glowButton() sizes the overlay and starts an animation that lowers its level from strength to
 * zero, and each new level triggers a repaint. The overlay belongs to the window and the animation
 * to the overlay, so several glows can run at once and each removes itself when it ends.
 */
#include "ui/dialogs/TapGlow.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

class GlowOverlay : public QWidget
{
public:
    GlowOverlay(QWidget *window, QColor color, int spread) : QWidget(window), m_color(color), m_spread(spread)
    {
        setObjectName(QStringLiteral("tapGlowOverlay"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    void setLevel(double level)
    {
        m_level = level;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF inner = QRectF(rect()).adjusted(m_spread, m_spread, -m_spread, -m_spread);
        // Rings are drawn from the outermost inward and are fainter the farther out they lie. With
        // spread 10 and level 0.85, ring 10 gets alpha 0.85 * (1 - 10/11) * 0.5, about 0.04, and
        // ring 1 about 0.39.
        for (int i = m_spread; i > 0; --i) {
            QColor c = m_color;
            c.setAlphaF(qBound(0.0, m_level * (1.0 - double(i) / (m_spread + 1)) * 0.5, 1.0));
            p.setPen(QPen(c, 2));
            p.drawRoundedRect(inner.adjusted(-i, -i, i, i), i + 4, i + 4);
        }
    }

private:
    QColor m_color;
    int m_spread;
    double m_level = 0;
};

} // namespace

TapGlow::TapGlow(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("unglowMain"));
}

void TapGlow::glowButton(QWidget *control)
{
    if (!control)
        return;
    // Recorded before the window check, so a control that is itself a window becomes the target
    // without getting a halo.
    m_glowArray = {QPointer<QWidget>(control)};
    QWidget *window = control->window();
    if (!window || window == control)
        return;
    auto *overlay = new GlowOverlay(window, color, spread);
    const QPoint topLeft = control->mapTo(window, QPoint(0, 0));
    // The overlay reaches past the control by the same spread that paintEvent() insets, so its
    // inner rectangle coincides with the control.
    overlay->setGeometry(QRect(topLeft, control->size()).adjusted(-spread, -spread, spread, spread));
    overlay->show();
    overlay->raise();

    auto *anim = new QVariantAnimation(overlay);
    anim->setDuration(qMax(1, durationMs));
    anim->setStartValue(strength);
    anim->setEndValue(0.0);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(anim, &QVariantAnimation::valueChanged, overlay,
            [overlay](const QVariant &v) { overlay->setLevel(v.toDouble()); });
    connect(anim, &QVariantAnimation::finished, overlay, &QObject::deleteLater);
    overlay->setLevel(strength);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}
