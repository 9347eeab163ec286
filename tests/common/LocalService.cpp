/*
 * Starts the service program, learns from its ready line where it listens, and then steers it in
 * two ways. Canned replies are written as files into the overlay folder named on the service's
 * command line, while test controls and records of received requests go over HTTP to paths under
 * /_test/. The HTTP calls need a successful start(), since their port comes from the listener map
 * it fills; overlay files can be written earlier, because the folder exists from construction. The
 * HTTP calls block the calling thread and report a failed request as an empty, false or -1 result.
 */
#include "LocalService.h"

#include "IsolatedEnvironment.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

namespace {

// One GET over a fresh connection, waited for (tests only); the body of a 200, else null.
QByteArray getBody(quint16 port, const QByteArray &target)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return {};
    socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    const QDeadlineTimer deadline(10000);
    // The request asks for Connection: close, so the server's hang-up marks the end of the answer
    // and no length is parsed. Waiting in slices of 200 ms keeps the deadline in view.
    while (!deadline.hasExpired() && socket.state() == QAbstractSocket::ConnectedState) {
        socket.waitForReadyRead(200);
        answer += socket.readAll();
    }
    // Bytes that arrived together with the disconnect are still buffered after the loop.
    answer += socket.readAll();
    const qsizetype headEnd = answer.indexOf("\r\n\r\n");
    if (headEnd < 0 || !answer.startsWith("HTTP/1.1 200 "))
        return {};
    // Callers that only want to know whether the service answered test isNull(), not isEmpty(), so
    // that a 200 with an empty body still counts as success.
    return answer.mid(headEnd + 4);
}

// Missing parent folders are made first, so a URL path of any depth can be overlaid. A short write
// counts as failure.
bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(data) == data.size();
}

} // namespace

LocalService::LocalService()
{
    // The service's request log goes straight into the test's output.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

LocalService::~LocalService()
{
    stop();
}

bool LocalService::start(const QStringList &extraArguments, int timeoutMs)
{
#ifndef LUMORA_SERVICE_EXE
    Q_UNUSED(extraArguments);
    Q_UNUSED(timeoutMs);
    m_error = QStringLiteral("this test program was built without the local service");
    return false;
#else
    if (isRunning()) {
        m_error = QStringLiteral("already running");
        return false;
    }
    if (!m_overlay.isValid() || !m_home.isValid()) {
        m_error = QStringLiteral("no temporary overlay folder: ") + m_overlay.errorString();
        return false;
    }
    // isRunning() looks at the ready line and the URLs come from the listener map, so leftovers of
    // an earlier run would describe a process that has ended.
    m_error.clear();
    m_readyLine.clear();
    m_listeners.clear();

    // Port 0 lets the system pick a free port, so several tests can run side by side; the ready
    // line tells which one it was.
    QStringList args{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--overlay"),
                     m_overlay.path(), QStringLiteral("--watch-stdin")};
    if (m_testRoutes)
        args.append(QStringLiteral("--test-routes"));
    args += extraArguments;
    m_process.setProcessEnvironment(isolatedEnvironment(m_home.path()));
    m_process.start(QStringLiteral(LUMORA_SERVICE_EXE), args);
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("cannot start the service: ") + m_process.errorString();
        return false;
    }

    // The clock starts afresh once the process is up, so launch and ready line may each take up to
    // timeoutMs.
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray pending;
    while (!deadline.hasExpired()) {
        // Buffered lines are checked first, because waitForReadyRead() waits for new data and
        // would not report them. A wait without result ends the loop only if the process is gone;
        // otherwise the deadline decides.
        if (!m_process.canReadLine() &&
            !m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            if (m_process.state() != QProcess::Running)
                break;
            continue;
        }
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            if (!line.startsWith(QLatin1String("READY ")))
                continue;
            m_readyLine = line;
            const QStringList tokens = line.mid(6).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (const QString &t : tokens) {
                const qsizetype eq = t.indexOf(QLatin1Char('='));
                if (eq > 0)
                    m_listeners.insert(t.left(eq), t.mid(eq + 1));
            }
            if (!m_listeners.contains(QStringLiteral("http"))) {
                m_error = QStringLiteral("ready line without an http listener: ") + line;
                stop();
                return false;
            }
            return true;
        }
    }
    // The message depends on the process state, so it has to be built before stop() changes that
    // state.
    m_error = m_process.state() == QProcess::Running
                  ? QStringLiteral("no ready line from the service in time")
                  : QStringLiteral("the service ended before it was ready (exit code %1)")
                        .arg(m_process.exitCode());
    stop();
    return false;
#endif
}

// Does nothing once the process has ended, so the destructor may follow an explicit stop(). The
// ready line and the listeners stay readable until the next start() clears them.
void LocalService::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool LocalService::isRunning() const
{
    // A launched process does not count until its ready line has been read.
    return m_process.state() == QProcess::Running && !m_readyLine.isEmpty();
}

QUrl LocalService::baseUrl() const
{
    return QUrl(m_listeners.value(QStringLiteral("http")));
}

QString LocalService::host() const
{
    const QUrl u = baseUrl();
    return u.host() + QLatin1Char(':') + QString::number(u.port());
}

quint16 LocalService::port() const
{
    // Meaningful only after a successful start(): without an http listener QUrl::port() gives -1,
    // which the cast turns into 65535.
    return quint16(baseUrl().port());
}

QString LocalService::mediaHost() const
{
    return QUrl(m_listeners.value(QStringLiteral("rtmp"))).authority();
}

QUrl LocalService::url(const QString &path) const
{
    QUrl u = baseUrl();
    // Takes a path only: a '?' in it is percent-encoded and does not begin a query.
    u.setPath(path);
    return u;
}

bool LocalService::overlayClassesWithoutDeviceWizard() const
{
    QFile in(QStringLiteral(LUMORA_SOURCE_DIR "/service/data/fixtures/classes/classes.json"));
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QJsonObject all = QJsonDocument::fromJson(in.readAll()).object();
    QJsonArray classes = all.value(QStringLiteral("classes")).toArray();
    // Malformed JSON ends here too, since it parses to a null document and so to an empty array.
    if (classes.isEmpty())
        return false;
    for (int i = 0; i < classes.size(); ++i) {
        QJsonObject c = classes.at(i).toObject();
        // The Qt JSON types are values and toObject() returns a copy, so each changed level must
        // be put back into its parent: the record into the class, the class into the array, the
        // array into the document.
        QJsonObject record = c.value(QStringLiteral("record")).toObject();
        record.insert(QStringLiteral("deviceWizardShow"), QStringLiteral("N"));
        c.insert(QStringLiteral("record"), record);
        classes[i] = c;
    }
    all.insert(QStringLiteral("classes"), classes);
    const QString dir = m_overlay.path() + QStringLiteral("/fixtures/classes");
    QFile out(dir + QStringLiteral("/classes.json"));
    return QDir().mkpath(dir) && out.open(QIODevice::WriteOnly) && out.write(QJsonDocument(all).toJson()) > 0;
}

QString LocalService::overlayPath(const QString &urlPath) const
{
    QString rel = urlPath;
    // Leading slashes are dropped, so "/a/b.txt" and "a/b.txt" name the same overlay file.
    while (rel.startsWith(QLatin1Char('/')))
        rel.remove(0, 1);
    return m_overlay.path() + QLatin1Char('/') + rel;
}

void LocalService::putReply(const QString &urlPath, const QByteArray &body, int status, int delayMs,
                            const QByteArray &contentType)
{
    const QString path = overlayPath(urlPath);
    const QString meta = path + QStringLiteral(".meta.json");
    // A meta file left by an earlier call would otherwise give a plain 200 reply the old status or
    // delay.
    QFile::remove(meta);
    writeFile(path, body);
    // A delay of 500 with status 200, for instance, writes {"status": 200, "delayMs": 500} beside
    // the body.
    if (status != 200 || delayMs != 0 || !contentType.isEmpty()) {
        QJsonObject o{{QStringLiteral("status"), status}, {QStringLiteral("delayMs"), delayMs}};
        if (!contentType.isEmpty())
            o.insert(QStringLiteral("contentType"), QString::fromUtf8(contentType));
        writeFile(meta, QJsonDocument(o).toJson());
    }
}

void LocalService::putStatus(const QString &urlPath, int status, int delayMs)
{
    const QString path = overlayPath(urlPath);
    // A body from an earlier putReply() must go, so that the meta file stands alone.
    QFile::remove(path);
    const QJsonObject o{{QStringLiteral("status"), status}, {QStringLiteral("delayMs"), delayMs}};
    writeFile(path + QStringLiteral(".meta.json"), QJsonDocument(o).toJson());
}

void LocalService::removeReply(const QString &urlPath)
{
    // Either file may be absent; QFile::remove() then merely returns false, which is ignored here.
    const QString path = overlayPath(urlPath);
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".meta.json"));
}

QJsonArray LocalService::receivedRequests(int last) const
{
    const QByteArray body = getBody(port(), "/_test/requests?last=" + QByteArray::number(last));
    // A null body parses to an empty document, so a failed request looks the same as an empty
    // record.
    return QJsonDocument::fromJson(body).object().value(QStringLiteral("requests")).toArray();
}

bool LocalService::resetReceivedRequests() const
{
    return !getBody(port(), "/_test/reset").isNull();
}

bool LocalService::setMediaMode(const QString &mode, const QString &transport) const
{
    // Encoding keeps characters such as '&' or '=' in an argument from splitting the query.
    const QByteArray target = "/_test/media?mode=" + QUrl::toPercentEncoding(mode) +
                              "&transport=" + QUrl::toPercentEncoding(transport);
    return !getBody(port(), target).isNull();
}

int LocalService::kickMediaUser(const QString &fullUserName) const
{
    const QByteArray body =
        getBody(port(), "/_test/media/kick?user=" + QUrl::toPercentEncoding(fullUserName));
    const QJsonValue n = QJsonDocument::fromJson(body).object().value(QStringLiteral("kicked"));
    // Zero is a valid count, and toInt() would also give 0 for a missing field, so the type is
    // checked to report failure as -1.
    return n.isDouble() ? n.toInt() : -1;
}

QJsonArray LocalService::mediaConnects() const
{
    const QByteArray body = getBody(port(), "/_test/media/connects");
    return QJsonDocument::fromJson(body).object().value(QStringLiteral("connects")).toArray();
}

QJsonObject LocalService::mediaControl(const QString &control,
                                       const QList<QPair<QString, QString>> &query) const
{
    QList<QByteArray> fields;
    // The pair {"args", "[3]"} becomes args=%5B3%5D; the fields keep the order given.
    for (const auto &f : query)
        fields.append(QUrl::toPercentEncoding(f.first) + '=' + QUrl::toPercentEncoding(f.second));
    const QByteArray body = getBody(port(), "/_test/media/" + QUrl::toPercentEncoding(control) +
                                                (fields.isEmpty() ? QByteArray() : '?' + fields.join('&')));
    return QJsonDocument::fromJson(body).object();
}

QJsonObject LocalService::testControl(const QString &control,
                                      const QList<QPair<QString, QString>> &query) const
{
    QList<QByteArray> fields;
    for (const auto &f : query)
        fields.append(QUrl::toPercentEncoding(f.first) + '=' + QUrl::toPercentEncoding(f.second));
    // A slash in the control is encoded as %2F, so it names a single path segment; controls under
    // media/ go through mediaControl().
    const QByteArray body = getBody(port(), "/_test/" + QUrl::toPercentEncoding(control) +
                                                (fields.isEmpty() ? QByteArray() : '?' + fields.join('&')));
    return QJsonDocument::fromJson(body).object();
}

bool LocalService::resetMedia() const
{
    return !getBody(port(), "/_test/media/reset").isNull();
}

QJsonArray LocalService::classWebRequests() const
{
    const QByteArray body = getBody(port(), "/_test/kavantweb/requests");
    return QJsonDocument::fromJson(body).object().value(QStringLiteral("requests")).toArray();
}

QList<QStringList> LocalService::classWebRequestFields(const QString &action) const
{
    QList<QStringList> out;
    for (const QJsonValue &r : classWebRequests()) {
        if (r.toObject().value(QStringLiteral("action")).toString() != action)
            continue;
        if (r.toObject().value(QStringLiteral("status")).toInt() != 200) {
            qWarning() << "refused" << r.toObject().value(QStringLiteral("reason")).toString();
            continue;
        }
        // A list of strings and not a map, so order and repeated names stay visible to the test.
        // Name "id" with value "7" gives "id=7", without any encoding.
        QStringList fields;
        for (const QJsonValue &f : r.toObject().value(QStringLiteral("fields")).toArray())
            fields << f.toObject().value(QStringLiteral("name")).toString() + QLatin1Char('=') +
                          f.toObject().value(QStringLiteral("value")).toString();
        out << fields;
    }
    return out;
}

bool LocalService::resetClassWebRequests() const
{
    return !getBody(port(), "/_test/kavantweb/reset").isNull();
}

QString LocalService::fixturePassword(const QString &account)
{
#ifndef LUMORA_SOURCE_DIR
    Q_UNUSED(account);
    return {};
#else
    // Read from the source tree at each call, so no running service is needed. An unreadable file
    // gives the same null string as an unknown account.
    QFile f(QStringLiteral(LUMORA_SOURCE_DIR "/service/data/fixtures/members.json"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QJsonArray members =
        QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("members")).toArray();
    for (const QJsonValue &m : members) {
        if (m[QStringLiteral("account")].toString() == account)
            return m[QStringLiteral("password")].toString();
    }
    return {};
#endif
}
