#include "LocalServiceApp.h"

#include "classroom/ClassFixtures.h"
#include "classroom/ClassroomWebApp.h"
#include "files/DataFiles.h"
#include "http/HttpHost.h"
#include "materials/MaterialWebApp.h"
#include "media/MediaServer.h"
#include "member/MemberServices.h"
#include "recordings/RecordStore.h"
#include "rtmp/AdmissionBudget.h"

#include <QDir>
#include <QFileInfo>

#include <sys/resource.h>

namespace {

// A connection on the media port costs up to three descriptors (the client's, the spliced one
// and the listener's end of it); a few more stay for files and listeners. Slots beyond what
// the descriptors allow would let a flood reach the descriptor limit before the budget.
int slotsForDescriptors(int wanted)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return wanted;
    const qint64 usable = (qint64(limit.rlim_cur) - 64) / 3;
    return int(qBound(qint64(1), usable, qint64(wanted)));
}

} // namespace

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

    m_budget = new rtmp::AdmissionBudget(slotsForDescriptors(m_options.pendingSlots), this);
    m_http = new HttpHost(m_budget, this);
    m_http->setRequestTimeout(m_options.requestTimeoutMs);
    m_http->setIdleTimeout(m_options.idleTimeoutMs);
    if (!m_http->listenLocal(m_options.httpPort, error))
        return false;

    m_classes = std::make_unique<ClassFixtures>(roots);
    m_media = new MediaServer(m_classes.get(), m_budget, this);
    m_media->setTimeouts({m_options.requestTimeoutMs, m_options.idleTimeoutMs, m_options.handshakeTimeoutMs,
                          m_options.connectTimeoutMs});
    if (!m_media->listen(m_options.mediaPort, error))
        return false;
    m_media->setWebPort(m_http->port());
    m_media->setRecordDirectory(m_options.recordDir);
    m_media->setClipPath(m_options.clipPath);

    // The event files: the classroom's own recordings first, then the packed ones.
    QStringList stores;
    if (!m_options.recordDir.isEmpty())
        stores.append(QDir(m_options.recordDir).filePath(QStringLiteral("store")));
    if (!m_options.packedDir.isEmpty())
        stores.append(QDir(m_options.packedDir).filePath(QStringLiteral("store")));
    m_records = new RecordStore(stores, roots, this);
    m_records->setHosts(m_http->hostText(), m_media->hostText());
    m_media->setRecordings(m_records, stores.isEmpty() || m_options.recordDir.isEmpty() ? QString() : stores.first(),
                           m_options.packedDir);
    m_recordHttp = new HttpHost(m_budget, this);
    m_recordHttp->setRequestTimeout(m_options.requestTimeoutMs);
    m_recordHttp->setIdleTimeout(m_options.idleTimeoutMs);
    if (!m_recordHttp->listenLocal(m_options.recordPort, error))
        return false;
    m_records->addRoutes(m_recordHttp);

    m_files = std::make_unique<DataFiles>(roots);
    m_files->setPlaceholder("HOST", m_http->hostText().toUtf8());
    m_files->setPlaceholder("RTMP_HOST", m_media->hostText().toUtf8());
    m_classes->setPlaceholder(QStringLiteral("HOST"), m_http->hostText());
    m_classes->setPlaceholder(QStringLiteral("RTMP_HOST"), m_media->hostText());

    // Code routes (web applications, APIs) go here, before the data-file fallback.
    auto *member = new MemberServices(roots, m_options.testRoutes, this);
    member->useClassFixtures(m_classes.get());
    member->addRoutes(m_http);
    auto *classWeb = new ClassroomWebApp(m_classes.get(), m_options.testRoutes, this);
    classWeb->setRecordStore(m_records);
    classWeb->addRoutes(m_http);
    if (m_options.testRoutes)
        m_records->addTestRoutes(m_http);
    (new MaterialWebApp(QStringLiteral(LUMORA_SERVICE_GENERATED_DIR), m_options.testRoutes, this))->addRoutes(m_http);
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
    m_listeners.append({QStringLiteral("recordstore"), QStringLiteral("http://") + m_recordHttp->hostText()});
    return true;
}

QString LocalServiceApp::readyLine() const
{
    QString line = QStringLiteral("READY");
    for (const auto &l : m_listeners)
        line += QLatin1Char(' ') + l.first + QLatin1Char('=') + l.second;
    return line;
}
