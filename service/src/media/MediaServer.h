#pragma once

#include "media/ConnectGate.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QStringList>

class ClassFixtures;
class DeviceCheckApp;
class SupportConsoleApp;
class HttpHost;
class KavantApp;
class PlaybackApp;
class QTcpSocket;
class RecordStore;

namespace rtmp {
class AdmissionBudget;
class Listener;
class Server;
class ServerConnection;
} // namespace rtmp

// The media server of the service: the classroom application "kavant", the playback
// application "kavantplayback" and the device-check application "kavantdevicecheck" over RTMP
// and RTMPT. Like the real media hosts it takes both on one
// port: the first byte of a connection tells an RTMP handshake (3 or 6) from HTTP, the request
// line a tunnel command from a web request, and the connection is spliced to the matching
// listener of the protocol library, or to the web port, so the media host also serves the web
// pages (the stand-alone demonstration mode connects to its web host).
class MediaServer : public QObject
{
    Q_OBJECT

public:
    using Mode = ConnectGate::Mode;

    struct Timeouts
    {
        // The first bytes (enough to tell RTMP from HTTP, or the request line), and for the
        // tunnel each request from its first byte to the end of its body.
        int requestMs = 10000;
        // A tunnel connection between requests.
        int idleMs = 30000;
        int handshakeMs = 10000;
        // From the start of the handshake to the connect.
        int connectMs = 15000;
    };

    // Connections hold slots of the budget (not owned) until they are told apart, and again
    // until their connect is accepted.
    MediaServer(ClassFixtures *fixtures, rtmp::AdmissionBudget *budget, QObject *parent = nullptr);
    ~MediaServer() override;

    // Before listen().
    void setTimeouts(const Timeouts &timeouts) { m_timeouts = timeouts; }
    bool listen(quint16 port, QString *error);
    // Where web requests to the media port go.
    void setWebPort(quint16 port) { m_webPort = port; }
    // The classroom's recordings ("append" streams, one folder per room) and the clip its
    // scripted participants publish.
    void setRecordDirectory(const QString &dir);
    void setClipPath(const QString &path);
    // Recorded classes: the store of their event files, where the classroom writes its own
    // (empty: nothing is written), and the recordings packed at build time.
    void setRecordings(RecordStore *store, const QString &writeStore, const QString &packedDir);
    // "127.0.0.1:<port>": the media host for RTMP and RTMPT.
    QString hostText() const;

    // /_test/media, /_test/media/kick, /_test/media/connects, /_test/media/reset, and the
    // class controls: /_test/media/call, /_test/media/calls, /_test/media/sent,
    // /_test/media/ping, /_test/media/bandwidth, /_test/media/participant,
    // /_test/media/devicecheck, /_test/media/streams, /_test/media/board.
    void addTestRoutes(HttpHost *http);

private:
    void addClassRoutes(HttpHost *http);
    void onFrontConnection();
    enum class Target
    {
        Rtmp,
        Rtmpt,
        Web
    };
    void splice(QTcpSocket *client, quint16 port);

    ClassFixtures *m_fixtures;
    rtmp::AdmissionBudget *m_budget;
    // The connects' test modes and their record, which the applications consult.
    ConnectGate *m_gate;
    Timeouts m_timeouts;
    rtmp::Server *m_server = nullptr;
    rtmp::Listener *m_front = nullptr;
    KavantApp *m_kavant = nullptr;
    PlaybackApp *m_playback = nullptr;
    DeviceCheckApp *m_deviceCheck = nullptr;
    SupportConsoleApp *m_support = nullptr;
    quint16 m_webPort = 0;
};
