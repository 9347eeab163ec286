#include "features/playback/PlaybackBar.h"

#include "features/AppShell.h"
#include "widgets/ButtonSkins.h"
#include "widgets/LayoutScale.h"
#include "widgets/SliderSkins.h"

#include <QBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

PlaybackBar::PlaybackBar(AppShell &shell, QWidget *parent)
    : QWidget(parent), btnPlay(new QPushButton(this)), btnStop(new QPushButton(this)),
      hsPlaybackPositionBar(new QSlider(Qt::Horizontal, this)), lblPlaybackPositionLabel(new QLabel(this)),
      lblPlaybackDurationLabel(new QLabel(this)), m_shell(shell)
{
    setObjectName(QStringLiteral("hboxPlayback"));
    btnPlay->setObjectName(QStringLiteral("btnPlay"));
    btnStop->setObjectName(QStringLiteral("btnStop"));
    hsPlaybackPositionBar->setObjectName(QStringLiteral("hsPlaybackPositionBar"));
    lblPlaybackPositionLabel->setObjectName(QStringLiteral("lblPlaybackPositionLabel"));
    lblPlaybackDurationLabel->setObjectName(QStringLiteral("lblPlaybackDurationLabel"));
    const double dpi = LayoutScale::dpiRate;
    const int icon = qMax(16, qRound(32 * dpi));
    btnPlay->setFlat(true);
    btnPlay->setIconSize(QSize(icon, icon));
    new ImageButtonSkin(btnPlay);
    btnStop->setFlat(true);
    btnStop->setProperty("bundleKey", QStringLiteral("btnPlaybackStop"));
    new TransparentBackgroundLinkButtonSkin(btnStop);
    hsPlaybackPositionBar->setRange(0, 10 * SliderSteps);
    hsPlaybackPositionBar->setPageStep(SliderSteps);
    auto *skin = new HSliderSkin(hsPlaybackPositionBar);
    skin->setTrackHeight(qMax(4, qRound(8 * dpi)));
    skin->setThumbSize(QSize(qRound(20 * dpi), qRound(20 * dpi)));
    // The times, the slider and the buttons have a row each: side by side, in the narrow
    // participant column, the slider shrank to its thumb and the times were cut.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *times = new QHBoxLayout;
    times->setContentsMargins(0, 0, 0, 0);
    times->setSpacing(0);
    times->addStretch(1);
    times->addWidget(lblPlaybackPositionLabel);
    times->addWidget(lblPlaybackDurationLabel);
    column->addLayout(times);
    column->addWidget(hsPlaybackPositionBar);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(btnPlay);
    row->addWidget(btnStop);
    row->addStretch(1);
    column->addLayout(row);
    showPlayStatus(1);
    showPosition(0, QStringLiteral("00:00:00"));
    showDuration(QStringLiteral(" / 00:00:00"));
    setPlayEnabled(false);
    applyTexts();
    connect(btnPlay, &QPushButton::clicked, this, &PlaybackBar::playClicked);
    connect(btnStop, &QPushButton::clicked, this, &PlaybackBar::stopClicked);
    // A drag seeks once, where it is let go; a click or key on the track seeks at once.
    connect(hsPlaybackPositionBar, &QSlider::sliderReleased, this,
            [this] { Q_EMIT positionChosen(double(hsPlaybackPositionBar->value()) / SliderSteps); });
    connect(hsPlaybackPositionBar, &QSlider::valueChanged, this, [this](int value) {
        if (!hsPlaybackPositionBar->isSliderDown())
            Q_EMIT positionChosen(double(value) / SliderSteps);
    });
}

void PlaybackBar::showPlayStatus(int status)
{
    // Playing (the next action pauses): the pause picture; otherwise the play picture.
    const QString name = status == 2 ? QStringLiteral("iconPause") : QStringLiteral("iconPlay");
    btnPlay->setProperty("image", name);
    btnPlay->setIcon(QIcon(QStringLiteral(":/pictures/") + name + QStringLiteral(".svg")));
}

void PlaybackBar::showPosition(double sliderValue, const QString &positionText)
{
    if (!hsPlaybackPositionBar->isSliderDown()) {
        const QSignalBlocker block(hsPlaybackPositionBar);
        hsPlaybackPositionBar->setValue(qRound(qBound(0.0, sliderValue, 10.0) * SliderSteps));
    }
    lblPlaybackPositionLabel->setText(positionText);
}

void PlaybackBar::showDuration(const QString &durationLabel)
{
    lblPlaybackDurationLabel->setText(durationLabel);
}

void PlaybackBar::setPlayEnabled(bool on)
{
    btnPlay->setEnabled(on);
    btnStop->setEnabled(on);
    hsPlaybackPositionBar->setEnabled(on);
}

void PlaybackBar::applyTexts()
{
    btnStop->setText(m_shell.bundleText(QStringLiteral("btnPlaybackStop")));
}
