/*
 * Runs one replay as a chain of asynchronous steps: open() starts the lookup, its acceptance makes
 * the connection, the connection brings the event file by one of two ways, and the owner then
 * calls startStreams(). m_open, m_connecting and the two call-pending flags guard the steps, so a
 * late or unasked reply has no effect. close() clears all four, and a failure goes through fail(),
 * which ends in close(). m_sync is shared by reference with the recorded streams and the time-code
 * alignment, so it has to outlive both.
 */
#include "features/playback/PlaybackSession.h"

#include "core/KavantConstants.h"
#include "features/AppContext.h"
#include "features/AppShell.h"
#include "features/classroom/ClassConnection.h"
#include "features/classroom/ClassroomController.h"
#include "features/playback/EventFileFetch.h"
#include "features/playback/PlaybackNetStream.h"
#include "features/playback/PlaybackSafety.h"
#include "features/playback/TimeCodeSync.h"
#include "rtmp/ClientCallTable.h"
#include "rtmp/NetConnection.h"

#include <cmath>

using K = KavantConstants;
using Arg = rtmp::ClientCallTable::Arg;

namespace {
// An event file of the file call: a list of texts, at most this many lines.
constexpr qsizetype MaxFileLines = 1000000;
} // namespace

// Members are initialised in the header's order, which matters here: m_sync exists before
// m_streams takes it, and m_streams is set before m_timeCodes dereferences it.
PlaybackSession::PlaybackSession(AppContext &context, AppShell &shell, ClassroomController &classroom,
                                 QObject *parent)
    : QObject(parent), m_ctx(context), m_shell(shell), m_classroom(classroom),
      m_lookup(new RecordingLookup(context.requests.networkAccess, this)),
      m_eventFile(new EventFileFetch(context.requests.networkAccess, this)), m_streams(new RecordedStreams(m_sync, this)),
      m_timeCodes(new TimeCodeSync(m_sync, *m_streams, this))
{
    connect(m_lookup, &RecordingLookup::accepted, this, &PlaybackSession::onAccepted);
    connect(m_lookup, &RecordingLookup::refused, this, [this] { fail(QStringLiteral("lblRecordNotFound")); });
    // handleHttpRecordedServiceFault
    connect(m_lookup, &RecordingLookup::failed, this, [this] { fail(QStringLiteral("lblTipsNoNetwork")); });
    connect(m_eventFile, &EventFileFetch::loaded, this, &PlaybackSession::eventFileLoaded);
    // The new host goes into both m_info and the shared hosts, so a later connection and other
    // readers of the hosts agree. Clearing the flag also rules out the fallback in
    // readFileFromSrvr().
    connect(m_eventFile, &EventFileFetch::hostChanged, this, [this](const QString &host) {
        m_info.mestrelServerIPFlag = false;
        m_info.FMSHost = host;
        m_ctx.hosts.FMSHost = host;
    });
    connect(m_eventFile, &EventFileFetch::failed, this, [this] { fail(QStringLiteral("lblTipsNoNetwork")); });
    connect(&m_classroom, &ClassroomController::playbackConnected, this, &PlaybackSession::onConnected);
    // RecordedStreams emits this before it calls play() on the stream, so these connections are in
    // place before anything can arrive.
    connect(m_streams, &RecordedStreams::streamCreated, this, [this](PlaybackNetStream *s) {
        m_timeCodes->watch(s);
        connect(s, &PlaybackNetStream::cuePointEvent, this, &PlaybackSession::cuePointEvent);
    });
    connect(m_streams, &RecordedStreams::presenterStreamReady, this, [this](PlaybackNetStream *s) {
        connect(s, &PlaybackNetStream::playComplete, this, &PlaybackSession::playComplete);
    });
    registerServerCalls();
}

PlaybackSession::~PlaybackSession() = default;

void PlaybackSession::registerServerCalls()
{
    rtmp::ClientCallTable *table = m_classroom.serverCallTable();
    table->add(QStringLiteral("readFileFromSrvr"), QList<Arg>{Arg::String, Arg::Any},
               [this](const QList<rtmp::AmfValue> &a) {
                   readFileFromSrvr(a[0].toString(), a[1]);
                   return rtmp::AmfValue();
               });
    table->add(QStringLiteral("getStreamLengthFromSrvr"), QList<Arg>{Arg::String, Arg::Number},
               [this](const QList<rtmp::AmfValue> &a) {
                   getStreamLengthFromSrvr(a[0].toString(), a[1].toDouble());
                   return rtmp::AmfValue();
               });
    // Taken and without effect here.
    table->add(QStringLiteral("setFirstPlaybackUser"), QList<Arg>{Arg::Boolean},
               [](const QList<rtmp::AmfValue> &) { return rtmp::AmfValue(); });
    table->add(QStringLiteral("getPlayHeadCounterFromSrvr"), QList<Arg>{Arg::Number},
               [](const QList<rtmp::AmfValue> &) { return rtmp::AmfValue(); });
}

double PlaybackSession::fmsVersion() const
{
    return m_classroom.fmsVersion;
}

bool PlaybackSession::showsMaterialControls() const
{
    return !m_classroom.userSn.isEmpty();
}

bool PlaybackSession::integrationMode() const
{
    return m_classroom.integrationMode;
}

void PlaybackSession::open(const QString &fileName, const QString &clientSn, const QString &compStatus)
{
    // Closing first clears the pending flags of the previous replay, so its late answers cannot
    // reach this one.
    close();
    m_info = RecordingInfo();
    m_sync.reset();
    m_length = -1;
    // Set after close(), which clears it, and before the name check, so that a bad name still
    // makes fail() emit failed().
    m_open = true;
    m_shell.showSpinner();
    if (!PlaybackSafety::isRecordingFileName(fileName)) {
        fail(QStringLiteral("lblRecordNotFound"));
        return;
    }
    // "_recording_r1_12_345" splits into "", "recording", "r1", "12" and "345", because the
    // leading underscore yields an empty first part. The check above guarantees five parts, so
    // indexes 2 and 4 exist.
    const QStringList parts = fileName.split(QLatin1Char('_'));
    m_classroom.recordingFileName = fileName;
    m_classroom.sessionRoomId = parts.at(2);
    m_classroom.sessionSn = parts.at(4);
    m_lookup->getPlaybackInfo(m_ctx.hosts.webAuthHostName, fileName, clientSn, compStatus);
}

void PlaybackSession::onAccepted(const RecordingInfo &info)
{
    if (!m_open)
        return;
    m_info = info;
    m_classroom.compStatus = info.compStatus;
    m_classroom.loginUsername = viewerName();
    m_classroom.loggedInSuccessUserName = viewerName();
    m_ctx.hosts.FMSHost = info.FMSHost;
    connectPlayback();
}

// Used for the first connection and again when the file call falls back to the other host. The old
// connection goes first, and m_connecting lets onConnected() accept the next success.
void PlaybackSession::connectPlayback()
{
    dropConnection();
    m_connecting = true;
    m_classroom.loginRetry = true;
    m_classroom.nc = m_classroom.connection().createFMSPlaybackConnection(m_info.sessionRoomId, viewerName(), QString());
    if (!m_classroom.nc)
        fail(QStringLiteral("lblTipsNoNetwork"));
}

void PlaybackSession::dropConnection()
{
    if (m_classroom.nc) {
        rtmp::NetConnection *nc = m_classroom.nc;
        // The shared pointer is cleared before the connection is dropped, so code that runs during
        // the drop finds no connection in it.
        m_classroom.nc = nullptr;
        m_classroom.connection().dropConnection(nc);
    }
}

// playBackLoginSuccess, for the replay: the event file from the record store or the server.
void PlaybackSession::onConnected()
{
    // The signal comes from the classroom controller, so a connection that connectPlayback() did
    // not ask for is ignored here.
    if (!m_open || !m_connecting)
        return;
    m_connecting = false;
    m_classroom.loggedInSuccessUserName = viewerName();
    // From version 4 on the file comes through m_eventFile; below it the server is asked and
    // answers by calling readFileFromSrvr().
    if (fmsVersion() >= 4) {
        m_eventFile->start(m_info.FMSHost, m_info.FMSPlaybackOrignalHost, m_info.mestrelServerIPFlag,
                           m_info.sessionRoomId, m_info.sessionSn);
        return;
    }
    m_fileCallPending = true;
    m_classroom.nc->call(QStringLiteral("readFileFromClient"), nullptr,
                         {rtmp::AmfValue(viewerName()),
                          rtmp::AmfValue(m_info.sessionRoomId + QLatin1Char('_') + m_info.sessionSn)});
}

void PlaybackSession::readFileFromSrvr(const QString &userName, const rtmp::AmfValue &lines)
{
    // Only the answer to our own call: a server cannot push another recording in.
    if (!m_fileCallPending || userName != viewerName())
        return;
    m_fileCallPending = false;
    const bool none = !lines.isArray() || lines.size() == 0;
    if (none) {
        // An empty answer allows one more try on the original host. The flag is cleared before
        // reconnecting, so a second empty answer ends in the failure below instead of a loop.
        if (m_info.mestrelServerIPFlag) {
            m_info.mestrelServerIPFlag = false;
            m_info.FMSHost = m_info.FMSPlaybackOrignalHost;
            m_ctx.hosts.FMSHost = m_info.FMSHost;
            connectPlayback();
            return;
        }
        fail(QStringLiteral("lblRecordNotFound"));
        return;
    }
    QStringList out;
    const qsizetype n = qMin(lines.size(), MaxFileLines);
    out.reserve(n);
    // An entry that is not a string becomes an empty line rather than being skipped, so the lines
    // after it keep their index.
    for (qsizetype i = 0; i < n; ++i)
        out.append(lines.at(i).isString() ? lines.at(i).toString() : QString());
    Q_EMIT eventFileLoaded(out);
}

void PlaybackSession::startStreams(const RecordedStreamPlan &plan, const Kind &kind)
{
    if (!m_open || !m_classroom.nc)
        return;
    // The flags are set before preload(), since the streams hold a reference to m_sync and may
    // read it as soon as they are made.
    m_sync.recordingWithTimeCode = kind.withTimeCode;
    m_sync.webcast = kind.webcast;
    m_sync.fromBeginning = kind.fromBeginning;
    m_sync.readLocalWBEventsFlag = kind.readLocalWBEvents;
    m_streams->setRecording(m_info.sessionRoomId, m_info.sessionSn, m_info.playbackNSIncludeSN);
    m_streams->setPlan(plan);
    m_streams->preload(m_classroom.nc);
    m_timeCodes->startDriftTimer();
    // The pointer is null when the plan has no presenter; in that case no length is asked for
    // either.
    Q_EMIT streamsReady(m_streams->presenterStream());
    if (!plan.presenter)
        return;
    m_lengthCallPending = true;
    m_classroom.nc->call(QStringLiteral("getStreamLengthFromClient"), nullptr,
                         {rtmp::AmfValue(viewerName()), rtmp::AmfValue(m_streams->presenterStreamName())});
}

void PlaybackSession::getStreamLengthFromSrvr(const QString &userName, double length)
{
    if (!m_lengthCallPending || userName != viewerName())
        return;
    m_lengthCallPending = false;
    // NaN, infinity, zero and negative lengths all become 0, which stays distinct from the -1 that
    // open() sets for "no answer yet".
    m_length = std::isfinite(length) && length > 0 ? length : 0;
    m_shell.removeSpinner();
    Q_EMIT streamLengthArrived(m_length);
}

void PlaybackSession::play()
{
    m_streams->playAll();
}

void PlaybackSession::pause()
{
    m_streams->pauseAll();
}

void PlaybackSession::resume()
{
    m_streams->resumeAll();
}

void PlaybackSession::stop()
{
    m_streams->stopAll();
}

void PlaybackSession::fail(const QString &bundleKey)
{
    m_shell.errorText(m_shell.bundleText(bundleKey));
    m_shell.removeSpinner();
    // Read before close() clears it. The signal goes out last, when everything is closed, so a
    // receiver may open another replay at once, and a second failure after the end emits nothing.
    const bool wasOpen = m_open;
    close();
    if (wasOpen)
        Q_EMIT failed(bundleKey);
}

void PlaybackSession::close()
{
    // The flags fall first, so a signal raised by the aborts or the closing below meets guards
    // that already refuse it. Calling this with nothing open is allowed, as open() does it each
    // time.
    m_open = false;
    m_connecting = false;
    m_fileCallPending = false;
    m_lengthCallPending = false;
    m_lookup->abort();
    m_eventFile->abort();
    m_timeCodes->stopDriftTimer();
    m_streams->closeStreams();
    dropConnection();
}
