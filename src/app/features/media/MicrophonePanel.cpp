// The member's own sound controls beside the tiles: the microphone slider, which sets the gain,
// and the speaker slider, which shows the volume staff set.
#include "features/classroom/ClassroomController.h"
#include "features/media/MediaVolumes.h"
#include "widgets/LayoutScale.h"
#include "widgets/SliderSkins.h"

#include <QBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

void MediaVolumes::buildMicrophoneControls()
{
    QWidget *panel = m_classroom.participants().participantPanel();
    auto *row = new QWidget(panel);
    row->setObjectName(QStringLiteral("micControls"));
    auto *grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    const auto slider = [row](const char *name) {
        auto *s = new QSlider(Qt::Horizontal, row);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(0, 10);
        s->setPageStep(1);
        return s;
    };
    hsMicCntr = slider("hsMicCntr");
    hsSpeakerCntr = slider("hsSpeakerCntr");
    // The application's slider skins: the microphone's with its fill, the speaker's plain, each
    // sized for the screen.
    const double dpi = LayoutScale::dpiRate;
    auto *micSkin = new HSliderMicVolumeSkin(hsMicCntr);
    micSkin->setTrackHeight(qMax(4, qRound(12 * dpi)));
    micSkin->setThumbSize(QSize(qRound(25 * dpi), qRound(25 * dpi)));
    auto *speakerSkin = new HSliderSkin(hsSpeakerCntr);
    speakerSkin->setTrackHeight(qMax(4, qRound(12 * dpi)));
    speakerSkin->setThumbSize(QSize(qRound(25 * dpi), qRound(25 * dpi)));
    // One row: the microphone, then the speaker; the shell puts the texts of the keys on the
    // labels again when a bundle comes in.
    const auto caption = [this, row](const char *name, const char *key) {
        auto *l = new QLabel(row);
        l->setObjectName(QString::fromLatin1(name));
        l->setProperty("bundleKey", QString::fromLatin1(key));
        l->setText(m_shell.bundleText(QString::fromLatin1(key)));
        return l;
    };
    grid->addWidget(caption("lblMicCntr", "lblMicrophone"), 0, 0);
    grid->addWidget(hsMicCntr, 0, 1);
    grid->addWidget(caption("lblSpeakerCntr", "lblSpeaker"), 0, 2);
    grid->addWidget(hsSpeakerCntr, 0, 3);
    grid->setVerticalSpacing(0);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    // Only the member's own moves reach the handler; shown values are set with signals blocked.
    QObject::connect(hsMicCntr, &QSlider::valueChanged, this, &MediaVolumes::micVolChangeHandler);
    if (auto *box = qobject_cast<QBoxLayout *>(panel->layout()))
        box->insertWidget(qMin(3, box->count()), row);
    showVolumes();
}

void MediaVolumes::showVolumes()
{
    if (!hsMicCntr)
        return;
    const QSignalBlocker mic(hsMicCntr);
    hsMicCntr->setValue(m_classroom.micVolume);
    hsMicCntr->setEnabled(m_classroom.tools().micControlsEnabled);
    const QSignalBlocker speaker(hsSpeakerCntr);
    hsSpeakerCntr->setValue(m_classroom.speakerVolume);
}
