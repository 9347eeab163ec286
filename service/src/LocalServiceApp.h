#pragma once

#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

namespace rtmp {
class AdmissionBudget;
}

class ClassFixtures;
class DataFiles;
class MediaServer;
class HttpHost;
class RecordStore;

struct ServiceOptions
{
    quint16 httpPort = 0;
    // RTMP and RTMPT on 127.0.0.1; 0 lets the OS pick.
    quint16 mediaPort = 0;
    QString dataDir;
    QString overlayDir;
    // Where the classroom records "append" streams; the clip scripted participants publish.
    QString recordDir;
    QString clipPath;
    // The record store's port (the event files of recorded classes) and the recordings packed at
    // build time.
    quint16 recordPort = 0;
    QString packedDir;
    // Serves /_test/requests and /_test/reset (what the member services received).
    bool testRoutes = false;
    // HTTP (both ports) and the tunnel: a request from its first byte (a new connection: from
    // its start) to the end of its body; a kept connection between requests.
    int requestTimeoutMs = 10000;
    int idleTimeoutMs = 30000;
    // RTMP and RTMPT: the handshake; the connect, from the start of the handshake.
    int handshakeTimeoutMs = 10000;
    int connectTimeoutMs = 15000;
    // Connections that have not proved themselves (see rtmp::AdmissionBudget); fewer when the
    // descriptor limit is low.
    int pendingSlots = 512;
};

// The service: its listeners, their routes, and the one ready line that names every listener.
class LocalServiceApp : public QObject
{
    Q_OBJECT

public:
    explicit LocalServiceApp(ServiceOptions options, QObject *parent = nullptr);
    ~LocalServiceApp() override;

    // Opens every listener; on failure says why.
    bool start(QString *error);
    // "READY http=http://127.0.0.1:<port>" and one "key=value" per further listener.
    QString readyLine() const;

private:
    ServiceOptions m_options;
    rtmp::AdmissionBudget *m_budget = nullptr;
    std::unique_ptr<DataFiles> m_files;
    std::unique_ptr<ClassFixtures> m_classes;
    MediaServer *m_media = nullptr;
    HttpHost *m_http = nullptr;
    HttpHost *m_recordHttp = nullptr;
    RecordStore *m_records = nullptr;
    QList<QPair<QString, QString>> m_listeners;
};
