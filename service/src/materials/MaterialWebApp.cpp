/*
 * Answers HTTP requests for slide folders and their pictures from fixed name lists and whatever
 * tests set, reading the picture bytes from the generated directory. addRoutes binds the web
 * host's paths and addMaterialHostRoutes the material host's; both lead to one picture handler
 * that tells them apart by a host string. A copy request fills m_folders for later list requests,
 * while that picture handler goes by the file name's pattern and not by the map. Playback folders
 * have their own map, laid over a built-in table. The copy, list and picture handlers log a
 * request before checking it, so refused ones are recorded too.
 */
#include "materials/MaterialWebApp.h"

#include "http/HttpHost.h"
#include "http/HttpMessage.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QXmlStreamWriter>

namespace {
// One cap for everything in m_held: stalled pictures and held folder lists together.
constexpr int maxHeld = 64;
// Applied to m_folders by the copy route and, separately, to m_playbackFolders by the test route.
constexpr int maxFolders = 256;

// A session folder: the room id (letters, digits, "_") and the session serial joined by "_".
bool isFolder(const QString &s)
{
    // At least two runs of letters or digits are needed: "room1_2026" passes, while "room1",
    // "_2026" and "a__b" do not. Neither "/" nor "." can appear, so the name stays one path part.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9]+(_[A-Za-z0-9]+)+$"));
    return s.size() <= 81 && re.match(s).hasMatch();
}

// The first character must be a letter or digit, up to 63 more may follow, and two dots in a row
// are refused even though single dots are allowed.
bool isFileName(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,63}$"));
    return re.match(s).hasMatch() && !s.contains(QLatin1String(".."));
}

HttpReply jsonOk(const QJsonObject &o)
{
    // text() builds the reply first, then its content type is replaced; the same two steps are
    // used for the pictures and XML below.
    HttpReply r = HttpReply::text(200, QJsonDocument(o).toJson(QJsonDocument::Compact));
    r.contentType = "application/json";
    return r;
}
} // namespace

MaterialWebApp::MaterialWebApp(QString generatedDir, bool testRoutes, QObject *parent)
    : QObject(parent), m_generated(std::move(generatedDir)), m_testRoutes(testRoutes)
{
}

MaterialWebApp::~MaterialWebApp() = default;

// An unknown material gives an empty list, which the copy route stores like any other, so the
// folder then exists without files.
QStringList MaterialWebApp::lessonSlides(const QString &materialUrl)
{
    if (materialUrl == QLatin1String("mat/lesson-a"))
        return {QStringLiteral("s1.png"), QStringLiteral("s2.png"), QStringLiteral("s3.png")};
    if (materialUrl == QLatin1String("mat/lesson-b"))
        return {QStringLiteral("s1.png")};
    return {};
}

// Used twice: the viewer's list request prints these names, and viewerPicture accepts a page only
// if it is among them. A page added here therefore needs a matching picture file under the number
// viewerPicture works out.
QStringList MaterialWebApp::viewerPages(const QString &course)
{
    if (course == QLatin1String("lumora_ppt"))
        return {QStringLiteral("d1.png"), QStringLiteral("d2.png"), QStringLiteral("d3.png")};
    if (course == QLatin1String("M10234"))
        return {QStringLiteral("v1.png"), QStringLiteral("v2.png"), QStringLiteral("v3.png"), QStringLiteral("v4.png")};
    if (course == QLatin1String("M20411"))
        return {QStringLiteral("v1.png")};
    return {};
}

void MaterialWebApp::log(const QString &host, const QString &path, const QUrlQuery &query)
{
    // A key given twice keeps its last value here, as insert replaces: "a=1&a=2" is logged as a =
    // 2. The handlers read with queryItemValue, which takes the first.
    QJsonObject fields;
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded))
        fields.insert(key, value);
    // After 1000 entries new requests are no longer recorded, though still answered, until the
    // test reset empties the list.
    if (m_received.size() < 1000)
        m_received.append(QJsonObject{{QStringLiteral("host"), host},
                                      {QStringLiteral("path"), path},
                                      {QStringLiteral("query"), fields}});
}

namespace {
// A file that cannot be opened becomes a 404 and not a server error, so a missing generated
// picture looks to the client like an unknown name.
HttpReply pngFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return HttpReply::notFound();
    HttpReply r = HttpReply::text(200, f.readAll());
    r.contentType = "image/png";
    return r;
}

// Describes the names without looking at any file: the size is a constant, and the dimensions come
// from the caller except for names starting with "b". An empty list still yields a directory
// element, just with nothing in it.
QByteArray listing(const QStringList &names, int w, int h)
{
    QByteArray xml;
    QXmlStreamWriter out(&xml);
    out.writeStartDocument();
    out.writeStartElement(QStringLiteral("directory"));
    for (const QString &name : names) {
        out.writeStartElement(QStringLiteral("file"));
        out.writeAttribute(QStringLiteral("name"), name);
        out.writeAttribute(QStringLiteral("size"), QStringLiteral("4096"));
        // The "b" slides are the large ones, so they override the caller's 640 x 480 (or 360 x
        // 270) with 1400 x 1050.
        out.writeAttribute(QStringLiteral("w"), QString::number(name.startsWith(QLatin1Char('b')) ? 1400 : w));
        out.writeAttribute(QStringLiteral("h"), QString::number(name.startsWith(QLatin1Char('b')) ? 1050 : h));
        out.writeEndElement();
    }
    out.writeEndElement();
    out.writeEndDocument();
    return xml;
}
} // namespace

void MaterialWebApp::picture(const QString &host, const HttpRequest &request,
                             const std::function<void(HttpReply)> &respond)
{
    // sizeof counts the literal's closing zero byte, hence the - 1: 11 characters are skipped, and
    // "/materials/r1_5/s1.png" leaves "r1_5" and "s1.png".
    const QStringList parts = request.path.mid(int(sizeof("/materials/")) - 1).split(QLatin1Char('/'));
    log(host, request.path, request.query);
    // The size test must come before the at() calls, which need both parts to exist. The folder is
    // checked for its form only; it need not have been copied first.
    if (request.method != "GET" || parts.size() != 2 || !isFolder(parts.at(0)) || !isFileName(parts.at(1))) {
        respond(HttpReply::notFound());
        return;
    }
    const QString name = parts.at(1);
    const bool materialHost = host == QLatin1String("material");
    // These special names are tested before the slide pattern, which would turn them into a 404.
    // Only the beginning counts, so "stall1.png" and "stall2.png" both stall.
    if (name.startsWith(QLatin1String("stall"))) {
        // Keeping the callback leaves the request open without a reply. Beyond the cap it is not
        // stored, and still nothing is sent from here.
        if (m_held.size() < maxHeld)
            m_held.append(respond);
        return;
    }
    if (name.startsWith(QLatin1String("fail"))) {
        respond(HttpReply::text(500, "failed\n"));
        return;
    }
    if (name.startsWith(QLatin1String("broken"))) {
        // The bytes start with the real PNG signature, so a client that looks only at the
        // signature or content type accepts them and fails when it decodes the picture.
        HttpReply r = HttpReply::text(200, QByteArray("\x89PNG\r\n\x1a\n not a picture after all"));
        r.contentType = "image/png";
        respond(r);
        return;
    }
    if (name.startsWith(QLatin1String("webonly"))) {
        // The material host refuses while the web host sends s8.png, so a client shows this
        // picture only if it really falls back to the second host.
        respond(materialHost ? HttpReply::notFound() : pngFile(m_generated + QStringLiteral("/materials/s8.png")));
        return;
    }
    // Matches s1 to s8 and b01 to b40; "b00", "b7" and "b41" fall through to the 404. The name
    // becomes part of a file path below, so this pattern decides which files can be asked for.
    static const QRegularExpression slide(QStringLiteral("^(s[1-8]|b(0[1-9]|[1-3][0-9]|40))\\.png$"));
    if (!slide.match(name).hasMatch()) {
        respond(HttpReply::notFound());
        return;
    }
    respond(pngFile(m_generated + QStringLiteral("/materials/") + name));
}

// The viewer's page pictures: "/materials-png/<course>/<page>".
void MaterialWebApp::viewerPicture(const HttpRequest &request, const std::function<void(HttpReply)> &respond)
{
    const QStringList parts = request.path.mid(int(sizeof("/materials-png/")) - 1).split(QLatin1Char('/'));
    log(QStringLiteral("web"), request.path, request.query);
    // An unknown course has an empty page list, so it fails the same test as an unknown page.
    // Passing it also guarantees a digit in the name's second place, which the number below is
    // read from.
    if (request.method != "GET" || parts.size() != 2 || !viewerPages(parts.at(0)).contains(parts.at(1))) {
        respond(HttpReply::notFound());
        return;
    }
    // The demonstration pages and the lesson's pages are different pictures.
    const QString name = parts.at(1);
    // The digit after the letter picks the file, moved up by 3 for "d" names: "v2.png" reads
    // m2.png and "d2.png" reads m5.png. Just one digit is read, so a page 10 would be taken for
    // page 1.
    const int n = name.mid(1, 1).toInt() + (name.startsWith(QLatin1Char('d')) ? 3 : 0);
    respond(pngFile(m_generated + QStringLiteral("/lessons/materials/m%1.png").arg(n)));
}

// The handlers hold a plain pointer to this object, here and in addRoutes, so it must still exist
// whenever a host calls them.
void MaterialWebApp::addMaterialHostRoutes(HttpHost *material)
{
    material->addPrefixRoute(QStringLiteral("/materials/"),
                             [this](const HttpRequest &request, const HttpRespond &respond) {
                                 picture(QStringLiteral("material"), request, respond);
                             });
    material->setFallback([](const HttpRequest &, const HttpRespond &respond) { respond(HttpReply::notFound()); });
}

// Each name here gets its own list and picture routes in addRoutes, and the test route accepts no
// other root.
QStringList MaterialWebApp::playbackRoots()
{
    return {QStringLiteral("mr4"), QStringLiteral("mr3"), QStringLiteral("mr2"), QStringLiteral("mr1"),
            QStringLiteral("mr")};
}

QStringList MaterialWebApp::playbackFolder(const QString &key) const
{
    // Asks contains() and not whether the list is empty, so a test can set an empty folder that
    // hides a packed recording of the same key.
    if (m_playbackFolders.contains(key))
        return m_playbackFolders.value(key);
    // The packed recordings (see recordings/packed.json): two slides each, under the newest root
    // but for the meeting room's.
    static const QHash<QString, QStringList> packed = {
        {QStringLiteral("mr4/202612/room8101_202612018101"), {QStringLiteral("s1.png"), QStringLiteral("s2.png")}},
        {QStringLiteral("mr4/202612/room8103_202612018103"), {QStringLiteral("s1.png"), QStringLiteral("s2.png")}},
        {QStringLiteral("mr4/202612/room8106_202612018106"), {QStringLiteral("s1.png"), QStringLiteral("s2.png")}},
        {QStringLiteral("mr4/202612/room8120_202612018120"), {QStringLiteral("s1.png"), QStringLiteral("s2.png")}},
        {QStringLiteral("mr4/5002/room5002_5002"), {QStringLiteral("s3.png"), QStringLiteral("s4.png")}},
        // The meeting room's only under mr, in its company-status folder: the tenth list request.
        {QStringLiteral("mr/202612/quendameeting0008107"), {QStringLiteral("s5.png"), QStringLiteral("s6.png")}},
    };
    // An unknown key gives an empty list, which playbackList reports as no folder and
    // playbackPicture as a 404.
    return packed.value(key);
}

void MaterialWebApp::playbackList(const QString &root, const HttpRequest &request,
                                  const std::function<void(HttpReply)> &respond)
{
    log(QStringLiteral("web"), request.path, request.query);
    const QString folder = request.query.queryItemValue(QStringLiteral("filepath"), QUrl::FullyDecoded);
    const QString dir = request.query.queryItemValue(QStringLiteral("dir"), QUrl::FullyDecoded);
    static const QRegularExpression dirRe(QStringLiteral("^[A-Za-z0-9]{1,6}$"));
    // isFolder would not do here: it insists on a "_" between two parts, and the meeting room's
    // folder "quendameeting0008107" has none.
    static const QRegularExpression folderRe(QStringLiteral("^[A-Za-z0-9_]{1,81}$"));
    if (!dirRe.match(dir).hasMatch() || !folderRe.match(folder).hasMatch()) {
        respond(HttpReply::text(400, "bad filepath\n"));
        return;
    }
    // The key must be joined exactly as in the packed table and the test route: root, dir and
    // folder with single slashes.
    const QStringList files = playbackFolder(root + QLatin1Char('/') + dir + QLatin1Char('/') + folder);
    // An empty folder is no folder here: the reply has no directory.
    HttpReply r = HttpReply::text(200, files.isEmpty() ? QByteArray("<?xml version=\"1.0\"?>\n<nofolder/>\n")
                                                       : listing(files, 640, 480));
    r.contentType = "text/xml; charset=utf-8";
    respond(r);
}

void MaterialWebApp::playbackPicture(const QString &root, const HttpRequest &request,
                                     const std::function<void(HttpReply)> &respond)
{
    log(QStringLiteral("web"), request.path, request.query);
    // Skips the root and the slash on either side of it: for "mr4" that is 5 characters, and
    // "/mr4/202612/a_1/s1.png" leaves "202612", "a_1" and "s1.png".
    const QStringList parts = request.path.mid(root.size() + 2).split(QLatin1Char('/'));
    static const QRegularExpression slide(QStringLiteral("^(s[1-8]|b(0[1-9]|[1-3][0-9]|40))\\.png$"));
    // The part count guards the at() calls after it. Both name checks are needed: the folder must
    // list the file, and since a test may list any name at all, the pattern must also allow it
    // before it goes into a path.
    if (request.method != "GET" || parts.size() != 3 ||
        !playbackFolder(root + QLatin1Char('/') + parts.at(0) + QLatin1Char('/') + parts.at(1)).contains(parts.at(2)) ||
        !slide.match(parts.at(2)).hasMatch()) {
        respond(HttpReply::notFound());
        return;
    }
    respond(pngFile(m_generated + QStringLiteral("/materials/") + parts.at(2)));
}

void MaterialWebApp::addRoutes(HttpHost *http)
{
    for (const QString &root : playbackRoots()) {
        // This path also begins with the picture prefix registered next, where its two parts would
        // give a 404, so it depends on the host preferring the exact route.
        http->addExactRoute(QLatin1Char('/') + root + QStringLiteral("/php/listFiles.php"),
                            [this, root](const HttpRequest &request, const HttpRespond &respond) {
                                playbackList(root, request, respond);
                            });
        http->addPrefixRoute(QLatin1Char('/') + root + QLatin1Char('/'),
                             [this, root](const HttpRequest &request, const HttpRespond &respond) {
                                 playbackPicture(root, request, respond);
                             });
    }
    http->addExactRoute(QStringLiteral("/materials/php/copyFiles.php"),
                        [this](const HttpRequest &request, const HttpRespond &respond) {
                            log(QStringLiteral("web"), request.path, request.query);
                            const QString folder = request.query.queryItemValue(QStringLiteral("sessionSn"),
                                                                                 QUrl::FullyDecoded);
                            // The folder becomes a key of m_folders, so a malformed one is refused
                            // before anything is stored.
                            if (!isFolder(folder)) {
                                respond(HttpReply::text(400, "bad sessionSn\n"));
                                return;
                            }
                            // A folder a test filled keeps its files.
                            if (!m_folders.contains(folder) && m_folders.size() < maxFolders)
                                m_folders.insert(folder, lessonSlides(request.query.queryItemValue(
                                                             QStringLiteral("materialUrl"), QUrl::FullyDecoded)));
                            // The answer is the same whether the folder was filled now, was there
                            // already or found the map full. In the last case a later list request
                            // shows it empty.
                            respond(HttpReply::text(200, "copied\n"));
                        });
    http->addExactRoute(QStringLiteral("/materials/php/listFiles.php"),
                        [this](const HttpRequest &request, const HttpRespond &respond) {
                            log(QStringLiteral("web"), request.path, request.query);
                            const QString folder = request.query.queryItemValue(QStringLiteral("filepath"),
                                                                                 QUrl::FullyDecoded);
                            if (!isFolder(folder)) {
                                respond(HttpReply::text(400, "bad filepath\n"));
                                return;
                            }
                            // A held folder's request joins the stalled pictures in m_held and
                            // gets no reply.
                            if (m_heldLists.contains(folder)) {
                                if (m_held.size() < maxHeld)
                                    m_held.append(respond);
                                return;
                            }
                            // An unknown folder is listed as an empty directory with status 200,
                            // unlike the playback list, which then sends no directory at all.
                            HttpReply r = HttpReply::text(200, listing(m_folders.value(folder), 640, 480));
                            r.contentType = "text/xml; charset=utf-8";
                            respond(r);
                        });
    http->addExactRoute(QStringLiteral("/materials-png/php/listFiles.php"),
                        [this](const HttpRequest &request, const HttpRespond &respond) {
                            log(QStringLiteral("web"), request.path, request.query);
                            const QString course = request.query.queryItemValue(QStringLiteral("filepath"),
                                                                                 QUrl::FullyDecoded);
                            // Course names such as "M10234" have no "_", so isFolder would refuse
                            // them.
                            static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]{1,40}$"));
                            if (!re.match(course).hasMatch()) {
                                respond(HttpReply::text(400, "bad filepath\n"));
                                return;
                            }
                            HttpReply r = HttpReply::text(200, listing(viewerPages(course), 360, 270));
                            r.contentType = "text/xml; charset=utf-8";
                            respond(r);
                        });
    http->addPrefixRoute(QStringLiteral("/materials-png/"),
                         [this](const HttpRequest &request, const HttpRespond &respond) {
                             viewerPicture(request, respond);
                         });
    http->addPrefixRoute(QStringLiteral("/materials/"), [this](const HttpRequest &request,
                                                               const HttpRespond &respond) {
        picture(QStringLiteral("web"), request, respond);
    });
    // Everything below changes or reveals the state above, so these paths are registered only when
    // the constructor was told to.
    if (!m_testRoutes)
        return;
    http->addExactRoute(QStringLiteral("/_test/materials/folder"),
                        [this](const HttpRequest &request, const HttpRespond &respond) {
                            const QString folder = request.query.queryItemValue(QStringLiteral("folder"),
                                                                                 QUrl::FullyDecoded);
                            const QString files = request.query.queryItemValue(QStringLiteral("files"),
                                                                                QUrl::FullyDecoded);
                            if (!isFolder(folder)) {
                                respond(HttpReply::text(400, "bad folder\n"));
                                return;
                            }
                            const QString root = request.query.queryItemValue(QStringLiteral("root"),
                                                                               QUrl::FullyDecoded);
                            // With a root the call sets a playback folder and returns before
                            // m_folders and the hold list are touched, so holdList has no effect
                            // there.
                            if (!root.isEmpty()) {
                                const QString dir = request.query.queryItemValue(QStringLiteral("dir"),
                                                                                  QUrl::FullyDecoded);
                                // Once the map is full, even replacing a folder already in it is
                                // refused.
                                if (!playbackRoots().contains(root) || dir.isEmpty() || dir.size() > 6 ||
                                    m_playbackFolders.size() >= maxFolders) {
                                    respond(HttpReply::text(400, "bad root\n"));
                                    return;
                                }
                                // Splitting an empty string would give one empty name, and the
                                // folder would count as holding a file; hence the separate empty
                                // list, here and below.
                                m_playbackFolders.insert(root + QLatin1Char('/') + dir + QLatin1Char('/') + folder,
                                                         files.isEmpty() ? QStringList()
                                                                         : files.split(QLatin1Char(',')));
                                respond(jsonOk({{QStringLiteral("folder"), folder}}));
                                return;
                            }
                            m_folders.insert(folder, files.isEmpty() ? QStringList()
                                                                     : files.split(QLatin1Char(',')));
                            // Leaving holdList out lifts an earlier hold, but only for requests
                            // still to come; those already in m_held stay unanswered.
                            if (request.query.queryItemValue(QStringLiteral("holdList")) == QLatin1String("1"))
                                m_heldLists.insert(folder);
                            else
                                m_heldLists.remove(folder);
                            respond(jsonOk({{QStringLiteral("folder"), folder}}));
                        });
    http->addExactRoute(QStringLiteral("/_test/materials/requests"),
                        [this](const HttpRequest &, const HttpRespond &respond) {
                            // The test routes do not log themselves, so asking for the list does
                            // not change it.
                            respond(jsonOk({{QStringLiteral("requests"), m_received}}));
                        });
    http->addExactRoute(QStringLiteral("/_test/materials/reset"),
                        [this](const HttpRequest &, const HttpRespond &respond) {
                            m_received = {};
                            m_folders.clear();
                            m_playbackFolders.clear();
                            m_heldLists.clear();
                            // Drops the stored callbacks without calling them, which also frees
                            // their places under maxHeld.
                            m_held.clear();
                            respond(jsonOk({{QStringLiteral("reset"), true}}));
                        });
}
