#include "features/playback/core/ReplayRoster.h"

#include "features/playback/core/CueDispatcher.h"
#include "features/playback/core/EventFileParser.h"
#include "core/data/RecordingEvent.h"

namespace ReplayRoster {

UserPtr playbackUser(const QString &loginName, const QString &role)
{
    const QString name = CueDispatcher::checkVidConfUserName(RecordingEvent::userName(loginName));
    auto u = std::make_shared<User>();
    u->name = u->firstName = u->id = name;
    u->role = role;
    u->speak = QStringLiteral("1");
    u->classType = 1;
    u->userType = 1;
    u->videoToken = QStringLiteral("0");
    u->bwUnit = 0;
    u->liveDelay = false;
    u->poll.clear();
    return u;
}

int findVidConfUserForAdd(const QList<UserPtr> &users, const QString &name)
{
    if (EventFileParser::isStaffName(name))
        return STAFF_INDEX;
    for (qsizetype i = 0; i < users.size(); ++i) {
        if (users.at(i)->name == name)
            return int(i);
    }
    return -1;
}

std::optional<PollAnswer> pollAnswer(const QString &payload)
{
    if (payload.isEmpty())
        return std::nullopt;
    const qsizetype bar = payload.indexOf(QLatin1Char('|'));
    return PollAnswer{RecordingEvent::userName(payload.left(bar)),
                      bar < 0 ? QString() : payload.mid(bar + 1)};
}

UserPtr applyPoll(const QList<UserPtr> &users, const PollAnswer &answer)
{
    for (const UserPtr &u : users) {
        if (u->name == answer.name) {
            u->poll = answer.value;
            return u;
        }
    }
    return nullptr;
}

void addPlaybackBWBar(QHash<QString, QList<double>> &map, const QList<UserPtr> &users,
                      const std::function<double(double, double)> &random)
{
    for (const UserPtr &u : users) {
        QList<double> &bars = map[u->name];
        while (bars.size() >= BW_BAR_COUNT)
            bars.removeFirst();
        bars.append(random(BW_LOW, BW_HIGH));
        u->bwUnit = BW_UNIT;
        u->bw = bars;
    }
}

} // namespace ReplayRoster
