#pragma once

#include "features/playback/core/SeekRebuild.h"

#include <QHash>
#include <QList>
#include <QString>

class ClassroomController;

// The class page's participant list during a replay: the recorded users come and go with the
// login and logout cues and are laid out afresh at every seek and fresh start; each entry shows
// its poll answer and carries its simulated bandwidth bars.
class ReplayParticipants
{
public:
    explicit ReplayParticipants(ClassroomController &classroom) : m_classroom(classroom) {}

    // A login cue: listed once, staff never.
    void login(const QString &name, const QString &role);
    void logout(const QString &name);
    // The list as of a position: emptied, then these users in order.
    void showUsers(const QList<PlaybackParticipant> &users);
    void poll(const QString &name, const QString &value);
    // The stored poll events up to a position, in order: each user's last one wins.
    void replayPolls(const QList<RecordEvent> &polls);
    // A tick of the bandwidth bars.
    void addPlaybackBWBar();
    // Nothing kept from the last recording.
    void clear();

    const QHash<QString, QList<double>> &userBWBarMap() const { return m_userBWBarMap; }

private:
    ClassroomController &m_classroom;
    QHash<QString, QList<double>> m_userBWBarMap;
};
