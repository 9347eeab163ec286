#include "SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// A running program that has taken the lock may still be building its window; a later start
// waits for its socket this long.
constexpr int kRetryMs = 100;
constexpr int kAttempts = 100;
// An invocation is one launch link; anything longer is not one.
constexpr qint64 kMaxMessage = 64 * 1024;

} // namespace

SingleInstance::SingleInstance(const QString &folder, QObject *parent) : QObject(parent)
{
    // The runtime folder is the user's own (XDG_RUNTIME_DIR, or a private folder Qt makes per
    // user), so two users, or two test runs with their own runtime folders, never meet.
    QString dir =
        folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : folder;
    if (dir.isEmpty())
        dir = QDir::tempPath();
    m_socketPath = QDir(dir).filePath(QStringLiteral("lumora-instance"));
    m_lockPath = m_socketPath + QStringLiteral(".lock");
}

SingleInstance::~SingleInstance()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

SingleInstance::Role SingleInstance::claim()
{
    // The file stays; holding it open and locked is the claim. (QLockFile wrote its owner into
    // it and synced that to disk: milliseconds of every start on a disk-backed runtime folder.)
    m_lockFd = ::open(QFile::encodeName(m_lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lockFd < 0) {
        m_error = QStringLiteral("cannot create the lock file %1").arg(m_lockPath);
        return Role::Failed;
    }
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        const bool taken = errno == EWOULDBLOCK;
        ::close(m_lockFd);
        m_lockFd = -1;
        if (taken)
            return Role::Secondary;
        m_error = QStringLiteral("cannot lock the lock file %1").arg(m_lockPath);
        return Role::Failed;
    }
    return Role::Primary;
}

bool SingleInstance::listen()
{
    if (m_lockFd < 0 || m_server)
        return m_server != nullptr;
    // Whatever socket file is here belongs to a program that is gone: the lock was free.
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        m_error = m_server->errorString();
        delete m_server;
        m_server = nullptr;
        // Unheard, the lock would keep later starts waiting for nothing: they run on their own.
        ::close(m_lockFd);
        m_lockFd = -1;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection())
            serve(socket);
    });
    return true;
}

void SingleInstance::serve(QLocalSocket *socket)
{
    socket->setParent(this);
    auto *buffer = new QByteArray;
    connect(socket, &QObject::destroyed, this, [buffer] { delete buffer; });
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket, buffer] {
        *buffer += socket->readAll();
        if (buffer->size() > kMaxMessage) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        const qsizetype end = buffer->indexOf('\n');
        if (end < 0)
            return;
        const QJsonDocument doc = QJsonDocument::fromJson(buffer->left(end));
        QStringList invocation;
        for (const QJsonValue &v : doc.array())
            if (v.isString())
                invocation << v.toString();
        // The answer tells the later start it may leave.
        socket->write("ok\n");
        socket->disconnectFromServer();
        if (doc.isArray())
            Q_EMIT invocationReceived(invocation);
    });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
}

void SingleInstance::handOff(const QStringList &invocation)
{
    m_message = QJsonDocument(QJsonArray::fromStringList(invocation)).toJson(QJsonDocument::Compact) + '\n';
    m_retry = new QTimer(this);
    m_retry->setSingleShot(true);
    m_retry->setInterval(kRetryMs);
    connect(m_retry, &QTimer::timeout, this, &SingleInstance::tryConnect);
    tryConnect();
}

void SingleInstance::tryConnect()
{
    if (m_client)
        m_client->deleteLater();
    m_client = new QLocalSocket(this);
    QLocalSocket *client = m_client;
    connect(client, &QLocalSocket::connected, client, [client, this] { client->write(m_message); });
    connect(client, &QLocalSocket::readyRead, client, [client, this] {
        if (!client->canReadLine())
            return;
        const bool ok = client->readLine().trimmed() == "ok";
        m_done = true;
        client->disconnectFromServer();
        m_retry->stop();
        Q_EMIT finished(ok);
    });
    connect(client, &QLocalSocket::errorOccurred, client, [client, this](QLocalSocket::LocalSocketError) {
        if (m_done || client != m_client)
            return;
        if (++m_attempts >= kAttempts) {
            m_error = QStringLiteral("the running program at %1 does not answer: %2")
                          .arg(m_socketPath, client->errorString());
            Q_EMIT finished(false);
            return;
        }
        m_retry->start();
    });
    client->connectToServer(m_socketPath);
}
