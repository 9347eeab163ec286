#include "LocalServiceApp.h"

#include "files/DataFiles.h"
#include "http/HttpHost.h"
#include "classroom/ClassFixtures.h"
#include "classroom/ClassroomWebApp.h"
#include "media/MediaServer.h"
#include "member/MemberServices.h"

#include <QDir>
#include <QFileInfo>

LocalServiceApp::LocalServiceApp(ServiceOptions options, QObject *parent)
    : QObject(parent), m_options(std::move(options))
{
}

LocalServiceApp::~LocalServiceApp() = default;

bool LocalServiceApp::start(QString *error)
{
    QStringList roots;
    for (const QString &dir : {m_options.overlayDir, m_options.dataDir}) {
        if (dir.isEmpty())
            continue;
        if (!QFileInfo(dir).isDir()) {
            *error = QStringLiteral("no such folder: %1").arg(dir);
            return false;
        }
        roots.append(QDir(dir).absolutePath());
    }

    m_http = new HttpHost(this);
    if (!m_http->listenLocal(m_options.httpPort, error))
        return false;

    m_classes = std::make_unique<ClassFixtures>(roots);
    m_media = new MediaServer(m_classes.get(), this);
    if (!m_media->listen(m_options.mediaPort, error))
        return false;
    m_media->setWebPort(m_http->port());

    m_files = std::make_unique<DataFiles>(roots);
    m_files->setPlaceholder("HOST", m_http->hostText().toUtf8());
    m_files->setPlaceholder("RTMP_HOST", m_media->hostText().toUtf8());
    m_classes->setPlaceholder(QStringLiteral("HOST"), m_http->hostText());
    m_classes->setPlaceholder(QStringLiteral("RTMP_HOST"), m_media->hostText());

    // Code routes (web applications, APIs) go here, before the data-file fallback.
    auto *member = new MemberServices(roots, m_options.testRoutes, this);
    member->addRoutes(m_http);
    (new ClassroomWebApp(m_classes.get(), m_options.testRoutes, this))->addRoutes(m_http);
    if (m_options.testRoutes)
        m_media->addTestRoutes(m_http);
    DataFiles *files = m_files.get();
    m_http->setFallback([files, member](const HttpRequest &request, const HttpRespond &respond) {
        if (request.method != "GET" && request.method != "HEAD" && request.method != "POST") {
            respond(HttpReply::text(405, "Method Not Allowed\n"));
            return;
        }
        if (member->answerNearMiss(request, respond))
            return;
        respond(files->replyFor(request.path));
    });

    m_listeners.append({QStringLiteral("http"), QStringLiteral("http://") + m_http->hostText()});
    // One media port takes RTMP and RTMPT alike.
    m_listeners.append({QStringLiteral("rtmp"), QStringLiteral("rtmp://") + m_media->hostText()});
    m_listeners.append({QStringLiteral("rtmpt"), QStringLiteral("rtmpt://") + m_media->hostText()});
    return true;
}

QString LocalServiceApp::readyLine() const
{
    QString line = QStringLiteral("READY");
    for (const auto &l : m_listeners)
        line += QLatin1Char(' ') + l.first + QLatin1Char('=') + l.second;
    return line;
}
