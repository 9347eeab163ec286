#pragma once

#include <QGraphicsOpacityEffect>
#include <QWidget>

namespace SignInUtil {

// Draws a control at the given opacity; full opacity drops the effect.
inline void setAlpha(QWidget *w, double alpha)
{
    if (!w)
        return;
    if (alpha >= 1) {
        w->setGraphicsEffect(nullptr);
        return;
    }
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(w->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(w);
        w->setGraphicsEffect(effect);
    }
    effect->setOpacity(alpha);
}

inline double alphaOf(const QWidget *w)
{
    auto *effect = w ? qobject_cast<QGraphicsOpacityEffect *>(w->graphicsEffect()) : nullptr;
    return effect ? effect->opacity() : 1.0;
}

} // namespace SignInUtil
