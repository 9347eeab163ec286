/*
 * Makes and steers the recorded streams of one replay: one for the presenter and one for each user
 * in the plan's before and after lists. setRecording() and setPlan() come first, as the stream
 * names and start positions derive from them; preload() then makes the streams, paused and
 * positioned. Afterwards the player's commands act on whole groups, while login and logout cues
 * act on single users by name. The plan's entries hold the stream pointers as well as the isLogout
 * and hasUsed marks that decide which streams a resume may start.
 */
#include "features/playback/RecordedStreams.h"

#include "core/KavantConstants.h"
#include "features/playback/PlaybackNetStream.h"
#include "features/playback/PlaybackSafety.h"
#include "rtmp/NetConnection.h"

#include <QTimer>

using K = KavantConstants;

RecordedStreams::RecordedStreams(PlaybackSyncState &sync, QObject *parent) : QObject(parent), m_sync(sync) {}

RecordedStreams::~RecordedStreams()
{
    closeStreams();
}

// Cuts a login name at its first '~': "anna~2" becomes "anna", the form the plan's users are
// compared with.
QString RecordedStreams::baseName(const QString &loginName)
{
    const qsizetype t = loginName.indexOf(QLatin1Char('~'));
    return t < 0 ? loginName : loginName.left(t);
}

void RecordedStreams::setRecording(const QString &roomId, const QString &sessionSn, bool includeSN)
{
    m_roomId = roomId;
    m_sessionSn = sessionSn;
    m_includeSN = includeSN;
}

void RecordedStreams::setPlan(const RecordedStreamPlan &plan)
{
    // Must run before the plan is replaced, because the old plan holds the only pointers through
    // which the old streams are found.
    closeStreams();
    m_plan = plan;
    playbackPlayHeadCounter = 0;
}

namespace {
// A prefix or format outside the character list is left out rather than put into a stream name.
QString part(const QString &text)
{
    return PlaybackSafety::isStreamPart(text) ? text : QString();
}
} // namespace

QString RecordedStreams::presenterStreamName() const
{
    // Without a presenter an empty user stands in. For room "r1", session "20", prefix "mp4:" and
    // format ".flv" the name is "mp4:r1_20/20_", then the presenter constant, then ".flv".
    const RecordedUser p = m_plan.presenter.value_or(RecordedUser());
    return part(p.streamFileFormatPrefix) + m_roomId + QLatin1Char('_') + m_sessionSn + QLatin1Char('/') +
           m_sessionSn + QLatin1Char('_') + K::PRESENTER_VIDEO_NAME + part(p.streamFileFormat);
}

QString RecordedStreams::attendeeStreamName(const RecordedUser &user) const
{
    return part(user.streamFileFormatPrefix) + m_roomId + QLatin1Char('_') + m_sessionSn + QLatin1Char('/') +
           m_sessionSn + QLatin1Char('_') + (m_includeSN ? user.publishName : user.name) +
           part(user.streamFileFormat);
}

// The stream is a child of this object. Listeners hear of it before play(), so they miss none of
// its events, and it is returned paused, so the caller can seek without the stream running on.
PlaybackNetStream *RecordedStreams::makeStream(const RecordedUser &user, bool presenter)
{
    auto *ns = new PlaybackNetStream(user.name, m_connection, m_sync, presenter, this);
    ns->delayAdjustTime = user.delayAdjustTime;
    ns->setVolume(user.volume);
    Q_EMIT streamCreated(ns);
    ns->play(presenter ? presenterStreamName() : attendeeStreamName(user), 0);
    ns->pause();
    return ns;
}

void RecordedStreams::preload(rtmp::NetConnection *connection)
{
    closeStreams();
    m_connection = connection;
    if (!m_connection)
        return;
    seekRecordedStreamBeforePresenter();
    seekRecordedStreamAfterPresenter();
    preloadRecordedStreamForPresenter();
}

// Adds up the gaps between a user's logout and his next record event, up to and including time 0.
// A logout at -30 and a return at -10 give 20; a logout with no return adds nothing. The early
// break relies on the cues being sorted by time.
double RecordedStreams::offlineSecondsBeforeBase(const QString &name) const
{
    double offline = 0;
    double loggedOutAt = 0;
    bool out = false;
    for (const LoginCue &c : m_plan.logins) {
        if (c.time > 0)
            break;
        if (c.name != name)
            continue;
        if (c.action == K::PLAYBACK_LOGOUT_EVENT) {
            out = true;
            loggedOutAt = c.time;
        } else if (c.action == K::PLAYBACK_RECORD_EVENT && out) {
            out = false;
            offline += c.time - loggedOutAt;
        }
    }
    return offline;
}

void RecordedStreams::seekRecordedStreamBeforePresenter()
{
    for (RecordedUser &u : m_plan.before) {
        PlaybackNetStream *ns = makeStream(u, false);
        u.ns = ns;
        // The division turns milliseconds into seconds. With a time base of 60000 and a user time
        // of 15000 he joined 45 seconds earlier; after 20 seconds offline, his stream is sought to
        // 25, since the time away is taken out.
        ns->seek((m_plan.playbackTimeBase - u.time) / 1000.0 - offlineSecondsBeforeBase(u.name));
    }
}

void RecordedStreams::seekRecordedStreamAfterPresenter()
{
    for (RecordedUser &u : m_plan.after) {
        PlaybackNetStream *ns = makeStream(u, false);
        u.ns = ns;
        ns->seek(0);
    }
}

void RecordedStreams::preloadRecordedStreamForPresenter()
{
    if (!m_plan.presenter)
        return;
    PlaybackNetStream *ns = makeStream(*m_plan.presenter, true);
    m_plan.presenter->ns = ns;
    ns->seek1(m_plan.startTimeGap);
    Q_EMIT presenterStreamReady(ns);
}

// Adds up the user's finished online spans before p, which is where his recording continues. With
// a record event at 10, a logout at 40 and a record event at 60, p = 100 gives 30: the span still
// open at 60 is not counted. Cues at p itself are left out, so the login being handled does not
// matter. The cues must be sorted by time.
double RecordedStreams::findElapseTime(const QString &name, double p) const
{
    double online = 0;
    double lastLogin = 0;
    bool in = false;
    for (const LoginCue &c : m_plan.logins) {
        if (c.time >= p)
            break;
        if (c.name != name)
            continue;
        if (c.action == K::PLAYBACK_RECORD_EVENT) {
            lastLogin = c.time;
            in = true;
        } else if (c.action == K::PLAYBACK_LOGOUT_EVENT && in) {
            online += c.time - lastLogin;
            in = false;
        }
    }
    return online;
}

bool RecordedStreams::pauseByName(QList<RecordedUser> &list, const QString &loginName)
{
    const QString name = baseName(loginName);
    for (RecordedUser &u : list) {
        // An empty name matches every user, which is how pauseAll() pauses a whole list; a given
        // name stops at its first user with a stream.
        if ((name.isEmpty() || u.name == name) && u.ns) {
            u.ns->pause();
            if (!name.isEmpty())
                return true;
        }
    }
    return false;
}

void RecordedStreams::pauseRecordedStreamForPresenter()
{
    if (m_plan.presenter && m_plan.presenter->ns)
        m_plan.presenter->ns->pause();
}

void RecordedStreams::pauseRecordedStreamBeforePresenter(const QString &name)
{
    pauseByName(m_plan.before, name);
}

void RecordedStreams::pauseRecordedStreamAfterPresenter(const QString &name)
{
    pauseByName(m_plan.after, name);
}

void RecordedStreams::resumeRecordedStreamForPresenter()
{
    if (m_plan.presenter && m_plan.presenter->ns)
        m_plan.presenter->ns->resume();
}

void RecordedStreams::resumeRecordedStreamBeforePresenter()
{
    for (RecordedUser &u : m_plan.before) {
        if (u.ns)
            u.ns->resume();
    }
}

void RecordedStreams::resumeRecordedStreamAfterPresenter()
{
    for (RecordedUser &u : m_plan.after) {
        if (u.ns)
            u.ns->resume();
    }
}

void RecordedStreams::playRecordedStreamAfterPresenter()
{
    for (RecordedUser &u : m_plan.after) {
        // Only users whose time is 0 start here; the others stay paused until a login cue or
        // resumeAt() reaches them.
        if (u.ns && u.time == 0)
            u.ns->resume();
    }
}

void RecordedStreams::resetRecordedStreamForPresenter()
{
    if (m_plan.presenter && m_plan.presenter->ns) {
        m_plan.presenter->ns->pause();
        // The presenter's zero position lies at startTimeGap in his stream, the same offset
        // preload used.
        m_plan.presenter->ns->seek(0 + m_plan.startTimeGap);
    }
}

void RecordedStreams::resetRecordedStreamBeforePresenter()
{
    for (RecordedUser &u : m_plan.before) {
        if (u.ns) {
            u.ns->pause();
            u.ns->seek((m_plan.playbackTimeBase - u.time) / 1000.0);
        }
    }
}

void RecordedStreams::resetRecordedStreamAfterPresenter()
{
    for (RecordedUser &u : m_plan.after) {
        if (u.ns) {
            u.ns->pause();
            u.ns->seek(0);
        }
    }
}

void RecordedStreams::playAll()
{
    // From the stopped state: the presenter (a from-the-beginning presenter waits for its login
    // cue), the users online at the time base.
    if (!m_sync.fromBeginning)
        resumeRecordedStreamForPresenter();
    playRecordedStreamBeforePresenter();
    playRecordedStreamAfterPresenter();
}

void RecordedStreams::pauseAll()
{
    pauseRecordedStreamForPresenter();
    pauseRecordedStreamBeforePresenter();
    pauseRecordedStreamAfterPresenter();
}

void RecordedStreams::resumeAll()
{
    // Users marked as logged out stay paused; their next login cue clears the mark and restarts
    // them.
    if (m_plan.presenter && m_plan.presenter->ns && !m_plan.presenter->isLogout)
        m_plan.presenter->ns->resume();
    for (QList<RecordedUser> *list : {&m_plan.before, &m_plan.after}) {
        for (RecordedUser &u : *list) {
            if (u.ns && !u.isLogout)
                u.ns->resume();
        }
    }
}

void RecordedStreams::resumeAt(double position)
{
    // In a from-the-beginning recording the presenter must also have been started by a login cue,
    // which hasUsed records; otherwise he would play before his entry.
    if (m_plan.presenter && m_plan.presenter->ns && !m_plan.presenter->isLogout &&
        (!m_sync.fromBeginning || m_plan.presenter->hasUsed))
        m_plan.presenter->ns->resume();
    for (RecordedUser &u : m_plan.before) {
        if (u.ns && !u.isLogout)
            u.ns->resume();
    }
    // Only this list is compared with the position: a user who joins later than it stays paused,
    // while those in the before list are already there at the start.
    for (RecordedUser &u : m_plan.after) {
        if (u.ns && !u.isLogout && u.time <= position)
            u.ns->resume();
    }
}

void RecordedStreams::stopAll()
{
    // The streams are paused and moved back but stay open, so playAll() can start them again
    // without a new preload().
    resetRecordedStreamForPresenter();
    resetRecordedStreamBeforePresenter();
    resetRecordedStreamAfterPresenter();
    playbackPlayHeadCounter = 0;
}

void RecordedStreams::playAfterRecordedStream(const QString &loginName)
{
    if (!m_plan.presenter || !m_plan.presenter->ns)
        return;
    // The presenter's stream time is the clock here, so without his stream the cue has no effect.
    const double p = m_plan.presenter->ns->time();
    const QString name = baseName(loginName);
    for (RecordedUser &u : m_plan.after) {
        if (u.name != name || !u.ns)
            continue;
        u.ns->pause();
        u.isLogout = false;
        u.ns->seek(findElapseTime(name, p));
        u.ns->resume();
        return;
    }
}

void RecordedStreams::playPresenterRecordedStream(const QString &)
{
    // Started once and still online: the login that started it came again (stream and file).
    // Back after a logout, his stream goes on from where he left.
    if (!m_plan.presenter || !m_plan.presenter->ns ||
        (m_plan.presenter->hasUsed && !m_plan.presenter->isLogout))
        return;
    RecordedUser &p = *m_plan.presenter;
    p.hasUsed = true;
    p.ns->pause();
    p.isLogout = false;
    // The position comes from playbackPlayHeadCounter, not from his own stream, which may be
    // paused at this point. With no earlier span in the cues the result is 0, the start of his
    // stream.
    p.ns->seek(findElapseTime(p.name, playbackPlayHeadCounter));
    p.ns->resume();
    Q_EMIT presenterStarted();
}

void RecordedStreams::playBeforeAfterRecordedStream(const QString &loginName)
{
    const QString name = baseName(loginName);
    // The before list is searched first, and only the first user with this name and a stream is
    // started.
    for (QList<RecordedUser> *list : {&m_plan.before, &m_plan.after}) {
        for (RecordedUser &u : *list) {
            if (u.name != name || !u.ns)
                continue;
            u.ns->pause();
            u.hasUsed = true;
            u.isLogout = false;
            u.ns->seek(findElapseTime(name, playbackPlayHeadCounter));
            u.ns->resume();
            // Asks for a new alignment 2 seconds after the stream restarts. With this object as
            // the timer's context, the call lapses if the object is destroyed first.
            QTimer::singleShot(2000, this, [this] { Q_EMIT forceTimeCodeAdjustHandler(); });
            return;
        }
    }
}

void RecordedStreams::removePlaybackUser(const QString &loginName, bool pause)
{
    // Looks in the after list only; removePlaybackBeforeAfterUser() covers both. An empty login
    // name would pause the whole list.
    if (pause)
        pauseByName(m_plan.after, loginName);
}

void RecordedStreams::removePlaybackPresenter(const QString &, bool pause)
{
    if (!pause)
        return;
    pauseRecordedStreamForPresenter();
    // Offline now: a resume leaves him paused, and his next login starts him again.
    if (m_plan.presenter)
        m_plan.presenter->isLogout = true;
}

void RecordedStreams::removePlaybackBeforeAfterUser(const QString &loginName, bool pause)
{
    if (!pause)
        return;
    pauseByName(m_plan.before, loginName);
    pauseByName(m_plan.after, loginName);
}

PlaybackNetStream *RecordedStreams::presenterStream() const
{
    return m_plan.presenter ? m_plan.presenter->ns.data() : nullptr;
}

// The presenter comes first if he has a stream. Entries without one are skipped, so callers need
// no null check.
QList<PlaybackNetStream *> RecordedStreams::allStreams() const
{
    QList<PlaybackNetStream *> out;
    if (PlaybackNetStream *p = presenterStream())
        out.append(p);
    for (const QList<RecordedUser> *list : {&m_plan.before, &m_plan.after}) {
        for (const RecordedUser &u : *list) {
            if (u.ns)
                out.append(u.ns.data());
        }
    }
    return out;
}

void RecordedStreams::closeStreams()
{
    for (PlaybackNetStream *s : allStreams()) {
        s->close();
        // Deletion waits for the event loop, so a stream may be closed from within one of its own
        // signals.
        s->deleteLater();
    }
    // Until that deletion the QPointers would still lead to the closed streams, so they are
    // cleared at once. A second call then finds no streams and does nothing, which setPlan(),
    // preload() and the destructor rely on.
    if (m_plan.presenter)
        m_plan.presenter->ns = nullptr;
    for (QList<RecordedUser> *list : {&m_plan.before, &m_plan.after}) {
        for (RecordedUser &u : *list)
            u.ns = nullptr;
    }
}
