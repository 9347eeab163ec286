// The member's own sound controls beside the tiles: the microphone slider, which sets the gain,
// and the speaker slider, which shows the volume staff set.
#include "features/classroom/ClassroomController.h"
#include "features/media/MediaController.h"

#include <QBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

void MediaController::buildMicrophoneControls()
{
    QWidget *panel = m_classroom.participantPanel();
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
    // One row: the microphone, then the speaker.
    grid->addWidget(new QLabel(tr("Microphone"), row), 0, 0);
    grid->addWidget(hsMicCntr, 0, 1);
    grid->addWidget(new QLabel(tr("Speaker"), row), 0, 2);
    grid->addWidget(hsSpeakerCntr, 0, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    // Only the member's own moves reach the handler; shown values are set with signals blocked.
    QObject::connect(hsMicCntr, &QSlider::valueChanged, this, &MediaController::micVolChangeHandler);
    if (auto *box = qobject_cast<QBoxLayout *>(panel->layout()))
        box->insertWidget(qMin(3, box->count()), row);
    showVolumes();
}

void MediaController::showVolumes()
{
    if (!hsMicCntr)
        return;
    const QSignalBlocker mic(hsMicCntr);
    hsMicCntr->setValue(m_classroom.micVolume);
    hsMicCntr->setEnabled(m_classroom.micControlsEnabled);
    const QSignalBlocker speaker(hsSpeakerCntr);
    hsSpeakerCntr->setValue(m_classroom.speakerVolume);
}
