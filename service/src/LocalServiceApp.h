#pragma once

#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

class ClassFixtures;
class DataFiles;
class MediaServer;
class HttpHost;

struct ServiceOptions
{
    quint16 httpPort = 0;
    // RTMP and RTMPT on 127.0.0.1; 0 lets the OS pick.
    quint16 mediaPort = 0;
    QString dataDir;
    QString overlayDir;
    // Serves /_test/requests and /_test/reset (what the member services received).
    bool testRoutes = false;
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
    std::unique_ptr<DataFiles> m_files;
    std::unique_ptr<ClassFixtures> m_classes;
    MediaServer *m_media = nullptr;
    HttpHost *m_http = nullptr;
    QList<QPair<QString, QString>> m_listeners;
};
