#pragma once

#include "core/data/User.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The participant entries of a replay, GUI-free: the entry a recorded user gets, whether a login
// adds one, a poll answer, and the simulated bandwidth bars (nothing is measured in a replay).
namespace ReplayRoster {

constexpr int BW_BAR_COUNT = 7;
constexpr double BW_UNIT = 125;
constexpr double RETURNED_BW = 700;
constexpr double BW_LOW = 600;
constexpr double BW_HIGH = 800;
// Staff never get an entry: their lookup answers this instead of an index.
constexpr int STAFF_INDEX = 1000;

// The entry of a recorded user (the name before "~", a blank one as "N/A").
UserPtr playbackUser(const QString &name, const QString &role);
// STAFF_INDEX for a staff name, else the index of the entry of that name, or -1.
int findVidConfUserForAdd(const QList<UserPtr> &users, const QString &name);

struct PollAnswer
{
    QString name; // before "~"
    QString value;
};
// A poll cue's payload, user "|" value; none when empty.
std::optional<PollAnswer> pollAnswer(const QString &payload);
// Gives the answer to the first entry of that name; that entry, or null.
UserPtr applyPoll(const QList<UserPtr> &users, const PollAnswer &answer);

// One tick of the bars: every entry's list keeps its newest values, at most seven, and takes one
// more between 600 and 800 from `random`; the entry shows the list at unit 125.
void addPlaybackBWBar(QHash<QString, QList<double>> &userBWBarMap, const QList<UserPtr> &users,
                      const std::function<double(double low, double high)> &random);

} // namespace ReplayRoster
