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
constexpr int maxHeld = 64;
constexpr int maxFolders = 256;

// A session folder: the room id and the session serial joined by "_".
bool isFolder(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9]{1,40}_[A-Za-z0-9]{1,40}$"));
    return re.match(s).hasMatch();
}

bool isFileName(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,63}$"));
    return re.match(s).hasMatch() && !s.contains(QLatin1String(".."));
}

HttpReply jsonOk(const QJsonObject &o)
{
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

QStringList MaterialWebApp::lessonSlides(const QString &materialUrl)
{
    if (materialUrl == QLatin1String("mat/lesson-a"))
        return {QStringLiteral("s1.png"), QStringLiteral("s2.png"), QStringLiteral("s3.png")};
    if (materialUrl == QLatin1String("mat/lesson-b"))
        return {QStringLiteral("s1.png")};
    return {};
}

void MaterialWebApp::log(const QString &path, const QUrlQuery &query)
{
    QJsonObject fields;
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded))
        fields.insert(key, value);
    if (m_received.size() < 1000)
        m_received.append(QJsonObject{{QStringLiteral("path"), path}, {QStringLiteral("query"), fields}});
}

void MaterialWebApp::addRoutes(HttpHost *http)
{
    http->addExactRoute(QStringLiteral("/materials/php/copyFiles.php"),
                        [this](const HttpRequest &request, const HttpRespond &respond) {
                            log(request.path, request.query);
                            const QString folder = request.query.queryItemValue(QStringLiteral("sessionSn"),
                                                                                 QUrl::FullyDecoded);
                            if (!isFolder(folder)) {
                                respond(HttpReply::text(400, "bad sessionSn\n"));
                                return;
                            }
                            // A folder a test filled keeps its files.
                            if (!m_folders.contains(folder) && m_folders.size() < maxFolders)
                                m_folders.insert(folder, lessonSlides(request.query.queryItemValue(
                                                             QStringLiteral("materialUrl"), QUrl::FullyDecoded)));
                            respond(HttpReply::text(200, "copied\n"));
                        });
    http->addExactRoute(QStringLiteral("/materials/php/listFiles.php"),
                        [this](const HttpRequest &request, const HttpRespond &respond) {
                            log(request.path, request.query);
                            const QString folder = request.query.queryItemValue(QStringLiteral("filepath"),
                                                                                 QUrl::FullyDecoded);
                            if (!isFolder(folder)) {
                                respond(HttpReply::text(400, "bad filepath\n"));
                                return;
                            }
                            QByteArray xml;
                            QXmlStreamWriter w(&xml);
                            w.writeStartDocument();
                            w.writeStartElement(QStringLiteral("directory"));
                            for (const QString &name : m_folders.value(folder)) {
                                w.writeStartElement(QStringLiteral("file"));
                                w.writeAttribute(QStringLiteral("name"), name);
                                w.writeAttribute(QStringLiteral("size"), QStringLiteral("4096"));
                                w.writeAttribute(QStringLiteral("w"), QStringLiteral("640"));
                                w.writeAttribute(QStringLiteral("h"), QStringLiteral("480"));
                                w.writeEndElement();
                            }
                            w.writeEndElement();
                            w.writeEndDocument();
                            HttpReply r = HttpReply::text(200, xml);
                            r.contentType = "text/xml; charset=utf-8";
                            respond(r);
                        });
    http->addPrefixRoute(QStringLiteral("/materials/"), [this](const HttpRequest &request,
                                                               const HttpRespond &respond) {
        const QStringList parts = request.path.mid(int(sizeof("/materials/")) - 1).split(QLatin1Char('/'));
        log(request.path, request.query);
        if (request.method != "GET" || parts.size() != 2 || !isFolder(parts.at(0)) || !isFileName(parts.at(1))) {
            respond(HttpReply::notFound());
            return;
        }
        const QString name = parts.at(1);
        if (name.startsWith(QLatin1String("stall"))) {
            if (m_held.size() < maxHeld)
                m_held.append(respond);
            return;
        }
        static const QRegularExpression slide(QStringLiteral("^s[1-3]\\.png$"));
        QFile f(m_generated + QStringLiteral("/materials/") + name);
        if (!slide.match(name).hasMatch() || !f.open(QIODevice::ReadOnly)) {
            respond(HttpReply::notFound());
            return;
        }
        HttpReply r = HttpReply::text(200, f.readAll());
        r.contentType = "image/png";
        respond(r);
    });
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
                            m_folders.insert(folder, files.isEmpty() ? QStringList()
                                                                     : files.split(QLatin1Char(',')));
                            respond(jsonOk({{QStringLiteral("folder"), folder}}));
                        });
    http->addExactRoute(QStringLiteral("/_test/materials/requests"),
                        [this](const HttpRequest &, const HttpRespond &respond) {
                            respond(jsonOk({{QStringLiteral("requests"), m_received}}));
                        });
    http->addExactRoute(QStringLiteral("/_test/materials/reset"),
                        [this](const HttpRequest &, const HttpRespond &respond) {
                            m_received = {};
                            m_folders.clear();
                            m_held.clear();
                            respond(jsonOk({{QStringLiteral("reset"), true}}));
                        });
}
