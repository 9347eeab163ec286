#include "features/playback/ReplayParticipants.h"

#include "core/util/NumberUtil.h"
#include "features/classroom/ClassroomController.h"
#include "features/playback/core/ReplayRoster.h"

void ReplayParticipants::login(const QString &name, const QString &role)
{
    const UserPtr user = ReplayRoster::playbackUser(name, role);
    if (ReplayRoster::findVidConfUserForAdd(m_classroom.vidConfUsers, user->name) == -1)
        m_classroom.participants().addVidConfUser(user);
}

void ReplayParticipants::logout(const QString &name)
{
    m_classroom.participants().removeVidConfUser(ReplayRoster::playbackUser(name, {})->name);
}

void ReplayParticipants::showUsers(const QList<PlaybackParticipant> &users)
{
    m_classroom.participants().clearVidConfUserList();
    for (const PlaybackParticipant &u : users)
        login(u.name, u.role);
}

void ReplayParticipants::poll(const QString &name, const QString &value)
{
    if (const UserPtr user = ReplayRoster::applyPoll(m_classroom.vidConfUsers, {name, value}))
        m_classroom.participants().refreshVidConfUser(user);
}

void ReplayParticipants::replayPolls(const QList<RecordEvent> &polls)
{
    for (const RecordEvent &e : polls) {
        if (const auto answer = ReplayRoster::pollAnswer(e.publishName))
            poll(answer->name, answer->value);
    }
}

void ReplayParticipants::addPlaybackBWBar()
{
    const QList<UserPtr> users = m_classroom.vidConfUsers;
    ReplayRoster::addPlaybackBWBar(
        m_userBWBarMap, users, [](double low, double high) { return NumberUtil::randomNumber(low, high); });
    for (const UserPtr &u : users)
        m_classroom.participants().refreshVidConfUser(u);
}

void ReplayParticipants::clear()
{
    m_classroom.participants().clearVidConfUserList();
    m_userBWBarMap.clear();
}
