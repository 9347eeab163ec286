#include "features/playback/core/SeekRebuild.h"

#include "core/KavantConstants.h"
#include "features/playback/core/CueDispatcher.h"
#include "features/playback/core/ShapeCueRecord.h"

#include <QSet>

#include <algorithm>

using K = KavantConstants;

const SeekStream *PlaybackState::stream(SeekStream::Kind kind, int index) const
{
    for (const SeekStream &s : streams)
        if (s.kind == kind && s.index == index)
            return &s;
    return nullptr;
}

SeekRebuild::Presence SeekRebuild::presenceAt(const QList<RecordEvent> &logins, const QString &name,
                                              double position, bool anyLogout)
{
    Presence p;
    bool loggedIn = false;
    double openedAt = 0;
    for (const RecordEvent &e : logins) {
        if (e.time > position)
            break;
        if (e.name != name)
            continue;
        p.met = true;
        if (e.action == K::PLAYBACK_RECORD_EVENT) {
            if (p.open) {
                p.offline += e.time - openedAt;
                p.open = false;
            }
            loggedIn = true;
        } else if (e.action == K::PLAYBACK_LOGOUT_EVENT) {
            if ((loggedIn || anyLogout) && !p.open) {
                p.open = true;
                openedAt = e.time;
            }
            loggedIn = false;
        }
    }
    return p;
}

QString SeekRebuild::chatHistoryLine(const QString &stored)
{
    static const QString h1End = QStringLiteral("</h1>");
    QString header, line;
    const qsizetype end = stored.indexOf(h1End);
    if (end >= 0 && QStringView(stored).mid(end + h1End.size()).startsWith(QLatin1String("<h3>"))) {
        // Stored already as a line to everyone (board events replayed from the file).
        header = stored.left(end + h1End.size());
        line = stored;
    } else {
        const qsizetype bar = stored.indexOf(QLatin1Char('|'));
        if (bar < 0)
            return {};
        header = stored.left(bar);
        line = header + QStringLiteral("<h3>") + stored.mid(bar + 1) + QStringLiteral("</h3>");
    }
    if (header.contains(QLatin1String(" to ")) || header.startsWith(QStringLiteral("<h1>") + K::STAFF_IT) ||
        header.startsWith(QStringLiteral("<h1>") + K::STAFF_CS))
        return {};
    return line;
}

SeekRebuild::BoardState SeekRebuild::boardAt(const ParsedRecording &rec, double P)
{
    BoardState s;
    const auto upTo = [P](const RecordEvent &e) { return e.time <= P; };
    // The page: its last cue up to P.
    for (const RecordEvent &e : rec.list(K::PLAYBACK_PAGE_EVENT)) {
        if (!upTo(e))
            break;
        s.page = e.publishName;
        s.hasPageCue = true;
    }

    // Shapes of that page: the newest state of each, none deleted, none before the last clear.
    const QList<RecordEvent> &board = rec.list(QLatin1Char('p') + s.page);
    QSet<QString> deleted, drawn;
    qsizetype last = 0;
    for (const RecordEvent &e : board) {
        if (!upTo(e))
            break;
        ++last;
        if (e.action == K::PLAYBACK_DELETE_SHAPE_EVENT)
            deleted.insert(e.publishName.section(QLatin1Char('|'), 0, 0));
    }
    for (qsizetype i = last - 1; i >= 0; --i) {
        const RecordEvent &e = board.at(i);
        if (e.action == K::PLAYBACK_CLEAR_SHAPES_EVENT)
            break;
        if (e.action != K::PLAYBACK_SHAPE_EVENT)
            continue;
        const QString sID = ShapeCueRecord::getShapeSID(e.publishName);
        if (deleted.contains(sID) || drawn.contains(sID))
            continue;
        drawn.insert(sID);
        s.shapes.append(e);
    }
    // Drawn in the order they were last drawn, so later shapes lie over earlier ones.
    std::reverse(s.shapes.begin(), s.shapes.end());

    return s;
}

QStringList SeekRebuild::localLoginCues(const ParsedRecording &rec, double lastSeek, double p,
                                        QSet<int> &replayed)
{
    QStringList cues;
    if (p == 0)
        return cues;
    const QList<RecordEvent> &logins = rec.list(K::PLAYBACK_RECORD_EVENT);
    for (int i = 0; i < logins.size(); ++i) {
        const RecordEvent &e = logins.at(i);
        if (e.time > p)
            break;
        if (e.time <= lastSeek || replayed.contains(i))
            continue;
        replayed.insert(i);
        cues << e.action + QLatin1Char('-') + e.name + QLatin1Char('|') + e.role;
    }
    return cues;
}

PlaybackState SeekRebuild::stateAt(const ParsedRecording &rec, double P)
{
    PlaybackState s;
    s.position = P;
    s.clockTime = rec.playbackTimeBase + P * 1000 + rec.startTimeGap;
    const QList<RecordEvent> &logins = rec.list(K::PLAYBACK_RECORD_EVENT);
    const bool fromBeginning = rec.playbackStartFromBeginning;
    const auto upTo = [P](const RecordEvent &e) { return e.time <= P; };

    // Presenter.
    if (rec.presenterRecordEvent) {
        const RecordEvent &pr = *rec.presenterRecordEvent;
        SeekStream st;
        st.kind = SeekStream::Presenter;
        st.name = pr.name;
        if (fromBeginning) {
            const Presence p = presenceAt(logins, pr.name, P, true);
            if (p.online()) {
                st.syncBase = true;
                st.seek = st.timeCodeSeek = true;
                st.seekTo = P - p.offline - pr.time;
                st.hasUsed = true;
            } else {
                st.isLogout = true;
                s.presenterTimeCodeReset = true;
            }
            st.resume = !st.isLogout;
        } else {
            st.syncBase = true;
            for (const RecordEvent &e : logins) {
                if (e.name == pr.name) {
                    st.isLogout = P < e.time;
                    break;
                }
            }
            st.seek = st.timeCodeSeek = true;
            st.seekTo = P + rec.startTimeGap;
            st.resume = true;
        }
        s.streams.append(st);
    }

    // Attendees who came before the presenter (their times in epoch milliseconds).
    for (int i = 0; i < rec.beforePlaybackStreamList.size(); ++i) {
        const RecordEvent &r = rec.beforePlaybackStreamList.at(i);
        SeekStream st;
        st.kind = SeekStream::Before;
        st.index = i;
        st.name = r.name;
        const Presence p = presenceAt(logins, r.name, P);
        if (p.online()) {
            const double login = fromBeginning ? r.time : (r.time - rec.playbackTimeBase) / 1000;
            st.seek = true;
            st.seekTo = P - login - p.offline;
            st.awaitsAlignment = true;
        } else {
            st.isLogout = true;
        }
        st.resume = !st.isLogout;
        s.streams.append(st);
    }

    // Attendees who came after, in login order; those not yet there stay paused.
    bool beyond = false;
    for (int i = 0; i < rec.afterPlaybackStreamList.size(); ++i) {
        const RecordEvent &r = rec.afterPlaybackStreamList.at(i);
        SeekStream st;
        st.kind = SeekStream::After;
        st.index = i;
        st.name = r.name;
        beyond = beyond || r.time > P;
        if (r.time > P) {
            st.touched = false;
        } else {
            const Presence p = presenceAt(logins, r.name, P);
            if (p.online()) {
                st.seek = true;
                st.seekTo = P - p.offline - r.time;
                st.hasUsed = true;
                st.awaitsAlignment = true;
            } else {
                st.isLogout = true;
            }
            st.resume = !beyond && !st.isLogout;
        }
        s.streams.append(st);
    }
    s.resumeNow = fromBeginning || !rec.recordingWithTimeCode;

    const BoardState board = boardAt(rec, P);
    s.page = board.page;
    s.hasPageCue = board.hasPageCue;
    s.shapes = board.shapes;

    // Participants.
    for (const RecordEvent &e : logins) {
        if (!upTo(e))
            break;
        const QString name = CueDispatcher::checkVidConfUserName(e.name);
        const auto at = std::find_if(s.users.begin(), s.users.end(),
                                     [&](const PlaybackParticipant &u) { return u.name == name; });
        if (e.action == K::PLAYBACK_RECORD_EVENT) {
            if (at == s.users.end() && !EventFileParser::isStaffName(name))
                s.users.append({name, e.role});
        } else if (at != s.users.end()) {
            s.users.erase(at);
        }
    }

    // Chat lines to everyone, whole.
    for (const RecordEvent &e : rec.list(K::PLAYBACK_CHAT_EVENT)) {
        if (!upTo(e))
            break;
        const QString line = chatHistoryLine(e.publishName);
        if (!line.isEmpty())
            s.chatLines.append(line);
    }

    // Polls in order, so each user's last one wins.
    for (const RecordEvent &e : rec.list(K::PLAYBACK_POLL_EVENT)) {
        if (!upTo(e))
            break;
        s.polls.append(e);
    }
    return s;
}
