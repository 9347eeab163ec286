#include "widgets/PopupDialogSkin.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QVBoxLayout>

PopupDialogSkin::PopupDialogSkin(QWidget *host) : Skin(host, CLOSED)
{
    setObjectName(QStringLiteral("PopupDialogSkin"));
    auto *root = new QVBoxLayout(host);
    root->setContentsMargins(0, 0, 0, 0);
    m_background = new QWidget(host);
    m_background->setObjectName(QStringLiteral("background"));
    root->addWidget(m_background);
    auto *bg = new QVBoxLayout(m_background);
    bg->setContentsMargins(0, 0, 0, 0);
    m_chrome = new QFrame(m_background);
    m_chrome->setObjectName(QStringLiteral("chrome"));
    m_chrome->setAttribute(Qt::WA_StyledBackground);
    bg->addWidget(m_chrome);
    auto *chrome = new QVBoxLayout(m_chrome);
    chrome->setContentsMargins(0, 0, 0, 0);
    m_content = new QWidget(m_chrome);
    m_content->setObjectName(QStringLiteral("contentGroup"));
    chrome->addWidget(m_content);
    // One opacity effect over everything the skin draws, so a fade covers the whole pop-up.
    m_effect = new QGraphicsOpacityEffect(m_background);
    m_effect->setOpacity(0);
    m_background->setGraphicsEffect(m_effect);
    // A closed pop-up keeps its size, so it opens where it was placed.
    QSizePolicy keep = m_chrome->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_chrome->setSizePolicy(keep);
    m_chrome->hide();
}

double PopupDialogSkin::opacity() const
{
    return m_effect->opacity();
}

bool PopupDialogSkin::isFading() const
{
    return m_fade && m_fade->state() == QAbstractAnimation::Running;
}

double PopupDialogSkin::opacityOf(const QString &state)
{
    if (inClosedGroup(state))
        return 0;
    return state == DISABLED ? 0.5 : 1;
}

void PopupDialogSkin::applyState(const QString &, const QString &to)
{
    if (m_fade) {
        m_fade->stop();
        m_fade->deleteLater();
        m_fade = nullptr;
    }
    const bool closing = inClosedGroup(to);
    if (!closing)
        m_chrome->show();
    const double target = opacityOf(to);
    auto finish = [this, closing, target] {
        m_effect->setOpacity(target);
        if (closing) {
            m_chrome->hide();
            Q_EMIT closeFinished();
        } else {
            Q_EMIT openFinished();
        }
    };
    if (m_fadeMs <= 0) {
        finish();
        return;
    }
    m_fade = new QPropertyAnimation(m_effect, "opacity", this);
    m_fade->setDuration(m_fadeMs);
    m_fade->setStartValue(m_effect->opacity());
    m_fade->setEndValue(target);
    connect(m_fade, &QPropertyAnimation::finished, this, finish);
    m_fade->start();
}
