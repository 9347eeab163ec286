#pragma once

#include <QPointer>
#include <QString>

class ClassroomController;
class QLabel;

// The class clock of a replay: set by the recording's clock cues and by every seek, and shown
// beside the consultant's name over the main video.
class ClockReplay
{
public:
    explicit ClockReplay(ClassroomController &classroom) : m_classroom(classroom) {}

    // A clock cue's payload, milliseconds as text; anything else leaves the clock as it was.
    void playbackClockTimeByString(const QString &ms);
    void playbackClockTime(double ms);
    // Hidden until the next clock of a replay.
    void clear();
    QLabel *label() const;

private:
    void ensureLabel();

    ClassroomController &m_classroom;
    QPointer<QLabel> m_label;
};
