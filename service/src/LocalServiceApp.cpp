#include "LocalServiceApp.h"

#include "files/DataFiles.h"
#include "http/HttpHost.h"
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

    m_files = std::make_unique<DataFiles>(roots);
    m_files->setPlaceholder("HOST", m_http->hostText().toUtf8());

    // Code routes (web applications, APIs) go here, before the data-file fallback.
    auto *member = new MemberServices(roots, m_options.testRoutes, this);
    member->addRoutes(m_http);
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
    return true;
}

QString LocalServiceApp::readyLine() const
{
    QString line = QStringLiteral("READY");
    for (const auto &l : m_listeners)
        line += QLatin1Char(' ') + l.first + QLatin1Char('=') + l.second;
    return line;
}
