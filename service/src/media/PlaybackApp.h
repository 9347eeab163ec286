#pragma once

#include "rtmp/ServerApplication.h"

#include <QHash>
#include <QSet>

class ClassFixtures;
class ConnectGate;
class RecordStore;

namespace rtmp {
class ServerSharedObjectService;
class ServerStreamService;
} // namespace rtmp

// The playback application "kavantplayback". A connect carries four plain texts (user name,
// password, role, "false") and the instance <session serial>_<user name>_<number>; the
// instance's "users_so" holds the participants of the recorded class (the fixture's
// "recordedUsers"), and the connection's streams are served from the stream service.
class PlaybackApp : public rtmp::ServerApplication
{
    Q_OBJECT

public:
    PlaybackApp(ConnectGate *media, ClassFixtures *fixtures, QObject *parent = nullptr);
    ~PlaybackApp() override;

    void installServices(rtmp::ServerConnection *connection) override;
    rtmp::ConnectDecision onConnect(rtmp::ServerConnection *connection,
                                    const QList<rtmp::AmfValue> &args) override;
    void onCall(rtmp::ServerConnection *connection, const QString &name, const QList<rtmp::AmfValue> &args,
                rtmp::CallReply reply) override;
    void onDisconnect(rtmp::ServerConnection *connection) override;

    int kick(const QString &userName);

    // The recorded streams it plays: the classroom's recordings folder, where a recorded class's
    // streams are <room>_<session>/<session>_<publish name>.flv.
    void setRecordDirectory(const QString &dir);
    // The recordings packed at build time (same layout), served to the playbacks of their
    // session serials.
    void setPackedDirectory(const QString &dir);
    // The event files ("readFileFromClient") and the version each playback is told.
    void setRecordStore(RecordStore *store) { m_store = store; }

    // The version a playback is told when the store names none: 4 and later fetch the event file
    // over HTTP, older servers answer the file call.
    static QString defaultVersion() { return QStringLiteral("4,5,0,297"); }

private:
    ConnectGate *m_media;
    ClassFixtures *m_fixtures;
    QHash<QString, rtmp::ServerSharedObjectService *> m_instances;
    QHash<rtmp::ServerConnection *, QString> m_users;
    rtmp::ServerStreamService *streamsFor(const QString &sessionSn);
    rtmp::ServerStreamService *m_streams = nullptr;
    rtmp::ServerStreamService *m_packedStreams = nullptr;
    QString m_recordDir;
    QString m_packedDir;
    QSet<QString> m_packedSessions;
    QHash<rtmp::ServerConnection *, rtmp::ServerStreamService *> m_connectionStreams;
    RecordStore *m_store = nullptr;
};
