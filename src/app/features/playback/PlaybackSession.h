#pragma once

#include "features/playback/PlaybackSyncState.h"
#include "features/playback/RecordedStreams.h"
#include "features/playback/RecordingLookup.h"

#include <QObject>
#include <QStringList>

class AppShell;
class ClassroomController;
class EventFileFetch;
class PlaybackNetStream;
class TimeCodeSync;
struct AppContext;

namespace rtmp {
class AmfValue;
}

// One replay, from the review entry's identifiers to playing streams: the recording lookup, the
// playback connection with the server's version, the event file (by HTTP through the record
// store's folders from version 4 on, else by the server's file call), then, once the event file
// is read, the recorded streams and the presenter stream's length. Failures are shown with the
// bundle's texts and end the replay.
//
//     session.open(fileName, clientSn, compStatus);
//     -> eventFileLoaded(lines)         hand the lines to the event-file parser
//     session.startStreams(plan, flags) the parser's users and timeline
//     -> streamsReady(presenter), streamLengthArrived(seconds)
//     session.play() / pause() / resume() / stop(); session.close() when the page is left
class PlaybackSession : public QObject
{
    Q_OBJECT
public:
    // The fixed user name of a playback viewer.
    static QString viewerName() { return QStringLiteral("Lumora"); }

    PlaybackSession(AppContext &context, AppShell &shell, ClassroomController &classroom, QObject *parent = nullptr);
    ~PlaybackSession() override;

    // Starts a replay; a replay still open is closed first. The file name must be
    // "_recording_<room>_<number>_<session>".
    void open(const QString &fileName, const QString &clientSn, const QString &compStatus);

    struct Kind
    {
        bool withTimeCode = false; // "a init4"
        bool webcast = false;
        bool fromBeginning = false;
        bool readLocalWBEvents = false;
    };
    // After the event file was read: makes and positions the streams, starts the drift timer and
    // asks for the presenter stream's length.
    void startStreams(const RecordedStreamPlan &plan, const Kind &kind);

    // The player's commands over every stream.
    void play();
    void pause();
    void resume();
    void stop();
    // Leaves the replay: the drift timer stops, streams and connection close, pending requests end.
    void close();

    // The server's callbacks (rows of the playback connection's call table); each is taken only
    // while its request is pending. Public for the table.
    void readFileFromSrvr(const QString &userName, const rtmp::AmfValue &lines);
    void getStreamLengthFromSrvr(const QString &userName, double length);

    const RecordingInfo &info() const { return m_info; }
    // The replay shows the page combo and the material download buttons only to a member whose
    // serial is known.
    bool showsMaterialControls() const;
    // Still in the integration mode of a class entered from the member area (leaving the class
    // page keeps it): the replay fetches its listed slides from the class folders.
    bool integrationMode() const;
    bool isOpen() const { return m_open; }
    double fmsVersion() const;
    double streamLength() const { return m_length; }
    PlaybackSyncState &syncState() { return m_sync; }
    RecordedStreams &streams() { return *m_streams; }
    TimeCodeSync &timeCodes() { return *m_timeCodes; }
    EventFileFetch &eventFile() { return *m_eventFile; }
    bool isFileCallPending() const { return m_fileCallPending; }
    bool isLengthCallPending() const { return m_lengthCallPending; }

Q_SIGNALS:
    void eventFileLoaded(const QStringList &lines);
    void streamsReady(PlaybackNetStream *presenter);
    void streamLengthArrived(double seconds);
    // A recording cue event of the sync base's stream, for the dispatcher.
    void cuePointEvent(const QString &text);
    // The presenter's stream played to its end.
    void playComplete();
    // The replay ended with this bundle key shown.
    void failed(const QString &bundleKey);

private:
    void onAccepted(const RecordingInfo &info);
    void onConnected();
    void connectPlayback();
    void fail(const QString &bundleKey);
    void dropConnection();
    void registerServerCalls();

    AppContext &m_ctx;
    AppShell &m_shell;
    ClassroomController &m_classroom;
    RecordingLookup *m_lookup;
    EventFileFetch *m_eventFile;
    PlaybackSyncState m_sync;
    RecordedStreams *m_streams;
    TimeCodeSync *m_timeCodes;
    RecordingInfo m_info;
    bool m_open = false;
    bool m_connecting = false;
    bool m_fileCallPending = false;
    bool m_lengthCallPending = false;
    double m_length = -1;
};
