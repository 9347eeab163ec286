#pragma once

#include <QHash>
#include <QJsonArray>
#include <QObject>
#include <QStringList>

#include <functional>

class HttpHost;
class QUrlQuery;
struct HttpReply;

// The web host's class material: "/materials/php/copyFiles.php" fills a session folder from a
// lesson's material, "/materials/php/listFiles.php" lists a folder as XML, and
// "/materials/<folder>/<file>" serves the slide pictures made at build time. A file named
// "stall..." is never answered and any other unknown file is 404, so clients meet both faults.
class MaterialWebApp : public QObject
{
    Q_OBJECT
public:
    // With `testRoutes`: /_test/materials/folder?folder=F&files=a.png,b.png sets a folder's
    // listing, /_test/materials/requests lists what arrived, /_test/materials/reset forgets both.
    MaterialWebApp(QString generatedDir, bool testRoutes, QObject *parent = nullptr);
    ~MaterialWebApp() override;

    void addRoutes(HttpHost *http);
    // The slides a lesson's material holds.
    static QStringList lessonSlides(const QString &materialUrl);

private:
    void log(const QString &path, const QUrlQuery &query);

    QString m_generated;
    bool m_testRoutes;
    QHash<QString, QStringList> m_folders;
    QJsonArray m_received;
    // Stalled picture requests: held until the service ends.
    QList<std::function<void(HttpReply)>> m_held;
};
