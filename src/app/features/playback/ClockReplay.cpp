#include "features/playback/ClockReplay.h"

#include "features/classroom/ClassroomController.h"

#include <QBoxLayout>
#include <QLabel>

#include <cmath>

void ClockReplay::playbackClockTimeByString(const QString &ms)
{
    bool ok = false;
    const double value = ms.trimmed().toDouble(&ok);
    if (ok)
        playbackClockTime(value);
}

void ClockReplay::playbackClockTime(double ms)
{
    // Epoch milliseconds from year 1 to 9999; outside that a date has no clock to show.
    if (!std::isfinite(ms) || std::abs(ms) > 2.5e14)
        return;
    m_classroom.services().setClockDateTimeByTime(ms, true);
    ensureLabel();
    if (!m_label || !m_classroom.curServerDate)
        return;
    m_label->setText(m_classroom.curServerDate->toString(QStringLiteral("HH:mm:ss")));
    m_label->show();
}

QLabel *ClockReplay::label() const
{
    return m_label.data();
}

void ClockReplay::clear()
{
    if (!m_label)
        return;
    m_label->clear();
    m_label->hide();
}

void ClockReplay::ensureLabel()
{
    if (m_label)
        return;
    QWidget *row = m_classroom.participants().participantPanel()->findChild<QWidget *>(QStringLiteral("mainVideoNameRow"));
    auto *box = row ? qobject_cast<QBoxLayout *>(row->layout()) : nullptr;
    if (!box)
        return;
    m_label = new QLabel(row);
    m_label->setObjectName(QStringLiteral("lblPlaybackClock"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->hide();
    box->addWidget(m_label);
}
