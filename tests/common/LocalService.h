#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

// Test fixture: runs the local service on a port the OS picks, with a fresh overlay folder that is
// searched before the built-in data, and stops it when it goes out of scope.
//
//     LocalService service;
//     QVERIFY2(service.start(), qPrintable(service.errorString()));
//     service.putReply("/kavant/config/kavant_init.txt", "not json");
//     ... request service.url("/kavant/config/kavant_init.txt") ...
class LocalService
{
public:
    LocalService();
    ~LocalService();
    LocalService(const LocalService &) = delete;
    LocalService &operator=(const LocalService &) = delete;

    // Starts the service and waits (bounded) for its ready line. Extra arguments go to the
    // service as they stand (e.g. {"--data", dir}). The service runs with --test-routes unless
    // setTestRoutes(false) came first.
    bool start(const QStringList &extraArguments = {}, int timeoutMs = 15000);
    void stop();
    bool isRunning() const;
    // Whether the next start serves /_test/requests and /_test/reset (what it received).
    void setTestRoutes(bool on) { m_testRoutes = on; }
    QString errorString() const { return m_error; }

    // "http://127.0.0.1:<port>"
    QUrl baseUrl() const;
    // "127.0.0.1:<port>", as a bootstrap file names a web host.
    QString host() const;
    quint16 port() const;
    // "127.0.0.1:<port>" of the media server (RTMP and RTMPT on one port), the media host of
    // the init configuration and the class session records.
    QString mediaHost() const;
    // baseUrl() + path ("/kavant/config/kavant_init.txt").
    QUrl url(const QString &path) const;
    // Every key=value token of the ready line ("http" -> "http://127.0.0.1:<port>", later
    // "rtmp" ...).
    QString listener(const QString &key) const { return m_listeners.value(key); }
    QString readyLine() const { return m_readyLine; }
    qint64 processId() const { return m_process.processId(); }

    QString overlayDir() const { return m_overlay.path(); }
    // Puts the service's class fixtures into the overlay with every class record's
    // "deviceWizardShow" at "N", so a class login goes straight to the class.
    bool overlayClassesWithoutDeviceWizard() const;
    // Puts the reply for a URL path into the overlay: its body, and a sidecar meta file when the
    // status, delay or content type differ from a plain 200. Takes effect for the next request.
    void putReply(const QString &urlPath, const QByteArray &body, int status = 200, int delayMs = 0,
                  const QByteArray &contentType = {});
    // Only a meta file: a status (and delay) without a body, e.g. a 404 over a built-in file.
    void putStatus(const QString &urlPath, int status, int delayMs = 0);
    // Drops what the overlay holds for the path, so the built-in reply comes back.
    void removeReply(const QString &urlPath);

    // What the member web, booking and free-lobby routes received, oldest first (needs the test
    // routes): each {"method", "path", "raw", "fields": [{"name", "value"}], "status", "reason"}.
    // Empty when the service does not answer.
    QJsonArray receivedRequests(int last = 100) const;
    // Forgets them; false when the service did not answer.
    bool resetReceivedRequests() const;

    // The media server's test controls (need the test routes). Mode "normal", "refuse", "drop"
    // or "silent" for new connections of "rtmp", "rtmpt" or "all"; false when refused.
    bool setMediaMode(const QString &mode, const QString &transport = QStringLiteral("rtmp")) const;
    // Closes the connections of a full user name ("Amy~30001"); how many, -1 on failure.
    int kickMediaUser(const QString &fullUserName) const;
    // The connects the media server received, oldest first: each with "app", "instance",
    // "tcUrl", "relay", "args", "record" ([{"name", "type", "value"}] in order), "accepted",
    // "reason", "msg".
    QJsonArray mediaConnects() const;
    // Forgets the connects and the classroom's kept calls and callbacks, and sets every mode,
    // the ping clock and the device-check delays back to their defaults.
    bool resetMedia() const;
    // One of the classroom's test controls (service/README.md): GET /_test/media/<control> with
    // the query fields, e.g. mediaControl("call", {{"name", "classExpired"}, {"user", "Amy~30001"},
    // {"args", "[3]"}}); its JSON answer, empty when refused or not answered.
    QJsonObject mediaControl(const QString &control, const QList<QPair<QString, QString>> &query = {}) const;
    // Any other test control, "/_test/<control>" with that query, as JSON.
    QJsonObject testControl(const QString &control, const QList<QPair<QString, QString>> &query = {}) const;
    // What the classroom web application (/kavantweb/) received, as receivedRequests().
    QJsonArray classWebRequests() const;
    // The accepted classroom web requests of one action, each as its "name=value" fields in order;
    // a refused one is left out with a warning naming its reason.
    QList<QStringList> classWebRequestFields(const QString &action) const;
    bool resetClassWebRequests() const;

    // A fixture member's password as the built-in fixture file holds it (empty for an unknown
    // account), so tests name accounts and never repeat passwords.
    static QString fixturePassword(const QString &account);

private:
    QString overlayPath(const QString &urlPath) const;

    QTemporaryDir m_overlay;
    // HOME and the XDG folders of the service process.
    QTemporaryDir m_home;
    QProcess m_process;
    QString m_error;
    QString m_readyLine;
    QMap<QString, QString> m_listeners;
    bool m_testRoutes = true;
};
