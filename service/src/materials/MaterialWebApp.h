#pragma once

#include <QHash>
#include <QJsonArray>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>

class HttpHost;
class QUrlQuery;
struct HttpReply;
struct HttpRequest;

// The class material. On the web host: "/materials/php/copyFiles.php" fills a session folder
// from a lesson's material, "/materials/php/listFiles.php" lists a folder as XML, and
// "/materials-png/php/listFiles.php" lists a lesson's page pictures for the material viewer
// ("lumora_ppt" is the demonstration folder). The slide pictures "/materials/<folder>/<file>"
// come from the material host (a listener of their own on 127.0.0.2, the web host's port) and,
// as the 404 fallback, from the web host: "s1.png" ... "s8.png" (640 x 480) and "b01.png" ...
// "b40.png" (1400 x 1050) from both, "webonly..." from the web host alone (404 on the
// material host), "stall..." never answered, "fail..." 500, "broken..." 200 with bytes that are
// no picture; anything else 404.
//
// Recorded classes keep their slides in the playback folders of the web host too:
// "/<root>/php/listFiles.php?filepath=F&dir=D" for the roots mr4, mr3, mr2, mr1 and mr lists
// "/<root>/D/F/" (a reply without a directory when that folder holds nothing), whose pictures
// are "/<root>/D/F/<file>". The packed recordings' slides lie under mr4, the meeting room's
// under mr.
class MaterialWebApp : public QObject
{
    Q_OBJECT
public:
    // The playback roots, newest first.
    static QStringList playbackRoots();
    // With `testRoutes`: /_test/materials/folder?folder=F&files=a.png,b.png[&holdList=1]
    // [&root=mr2&dir=D] sets a folder's listing (with a root: that playback folder's), and a
    // folder's listing (holdList: its list requests are never answered), /_test/materials/requests lists what arrived (with the host that took it),
    // /_test/materials/reset forgets both.
    MaterialWebApp(QString generatedDir, bool testRoutes, QObject *parent = nullptr);
    ~MaterialWebApp() override;

    void addRoutes(HttpHost *http);
    // The picture routes of the material host.
    void addMaterialHostRoutes(HttpHost *material);
    // The slides a lesson's material holds.
    static QStringList lessonSlides(const QString &materialUrl);
    // The page pictures of a lesson for the viewer, by course number; the demonstration folder
    // is "lumora_ppt".
    static QStringList viewerPages(const QString &course);

private:
    void log(const QString &host, const QString &path, const QUrlQuery &query);
    void picture(const QString &host, const HttpRequest &request, const std::function<void(HttpReply)> &respond);
    void viewerPicture(const HttpRequest &request, const std::function<void(HttpReply)> &respond);
    void playbackList(const QString &root, const HttpRequest &request, const std::function<void(HttpReply)> &respond);
    void playbackPicture(const QString &root, const HttpRequest &request,
                         const std::function<void(HttpReply)> &respond);
    QStringList playbackFolder(const QString &key) const;

    QString m_generated;
    bool m_testRoutes;
    QHash<QString, QStringList> m_folders;
    // Playback folders set by a test: "<root>/<dir>/<folder>".
    QHash<QString, QStringList> m_playbackFolders;
    // Folders whose listing is never answered.
    QSet<QString> m_heldLists;
    QJsonArray m_received;
    // Stalled picture requests: held until the service ends.
    QList<std::function<void(HttpReply)>> m_held;
};
