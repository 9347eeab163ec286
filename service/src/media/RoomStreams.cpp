#include "media/RoomStreams.h"

#include "media/ClipStreamer.h"
#include "rtmp/ServerConnection.h"
#include "rtmp/ServerStreamService.h"
#include "rtmp/StreamName.h"

#include <QDir>
#include <QJsonObject>

#include <cstdio>

namespace {
QString clipKey(const QString &room, const QString &userName)
{
    return room + QLatin1Char('\n') + userName;
}
} // namespace

RoomStreams::RoomStreams(QObject *parent) : QObject(parent) {}

RoomStreams::~RoomStreams()
{
    qDeleteAll(m_clips);
    m_clips.clear();
}

void RoomStreams::setClipPath(const QString &path)
{
    m_clipPath = path;
    m_clipRead = false;
    m_clip.clear();
}

QString RoomStreams::safeFileName(const QString &text)
{
    static const QString kept = QStringLiteral(" -_.~@+()");
    // 80 characters of at most three UTF-8 bytes each stay within a file name's 255 bytes.
    constexpr qsizetype maxChars = 80;
    QString out;
    out.reserve(qMin(text.size(), maxChars));
    for (QChar c : text.left(maxChars)) {
        if (c.isSurrogate() || !(c.isLetterOrNumber() || kept.contains(c)))
            out.append(QLatin1Char('_'));
        else
            out.append(c);
    }
    if (out.isEmpty() || out.startsWith(QLatin1Char('.')))
        out.prepend(QLatin1Char('_'));
    return out;
}

rtmp::ServerStreamService *RoomStreams::room(const QString &room)
{
    rtmp::ServerStreamService *&s = m_rooms[room];
    if (s)
        return s;
    s = new rtmp::ServerStreamService(this);
    s->setRecordDirectory(m_recordRoot);
    // Each participant publishes its own streams only: another's name would take over its tile.
    s->setPublishFilter([this](rtmp::RtmpConnection *c, const QString &name, const QString &) {
        return c && m_publishNames && m_publishNames(c).contains(rtmp::StreamName::parse(name).key());
    });
    // The file name is made from the names, never taken as a path.
    const QString folder = safeFileName(room);
    s->setRecordNamer([folder](rtmp::RtmpConnection *, const QString &name) {
        QString path = folder;
        path += QLatin1Char('/');
        path += safeFileName(rtmp::StreamName::parse(name).key());
        path += QStringLiteral(".flv");
        return path;
    });
    return s;
}

void RoomStreams::attach(const QString &roomName, rtmp::ServerConnection *connection)
{
    room(roomName)->attach(connection);
}

void RoomStreams::dropRoom(const QString &roomName)
{
    for (auto it = m_clips.begin(); it != m_clips.end();) {
        if (it.key().startsWith(roomName + QLatin1Char('\n'))) {
            delete it.value();
            it = m_clips.erase(it);
        } else {
            ++it;
        }
    }
    if (rtmp::ServerStreamService *s = m_rooms.take(roomName))
        s->deleteLater();
}

QString RoomStreams::startClip(const QString &roomName, const QString &userName, const QStringList &names)
{
    if (!m_clipRead) {
        m_clipRead = true;
        m_clipError.clear();
        m_clip = m_clipPath.isEmpty() ? QList<rtmp::FlvTag>() : ClipStreamer::load(m_clipPath, &m_clipError);
        if (m_clipPath.isEmpty())
            m_clipError = QStringLiteral("no clip file set");
        if (m_clip.isEmpty())
            std::fprintf(stderr, "media: the scripted participants' clip %s: %s\n", qPrintable(m_clipPath),
                         qPrintable(m_clipError));
    }
    if (m_clip.isEmpty())
        return QStringLiteral("no clip: ") + m_clipError;
    stopClip(roomName, userName);
    auto *streamer = new ClipStreamer(room(roomName), names, m_clip);
    if (streamer->names().isEmpty()) {
        delete streamer;
        return QStringLiteral("the clip's names are published already");
    }
    m_clips.insert(clipKey(roomName, userName), streamer);
    return {};
}

void RoomStreams::stopClip(const QString &roomName, const QString &userName)
{
    delete m_clips.take(clipKey(roomName, userName));
}

QJsonArray RoomStreams::describe() const
{
    QStringList rooms = m_rooms.keys();
    rooms.sort();
    QJsonArray out;
    const QString root = m_recordRoot.isEmpty() ? QString() : QDir(m_recordRoot).absolutePath();
    for (const QString &r : std::as_const(rooms)) {
        for (const auto &p : m_rooms.value(r)->publishedStreams()) {
            QString recording = p.recordFile;
            if (!recording.isEmpty() && !root.isEmpty())
                recording = QDir(root).relativeFilePath(recording);
            out.append(QJsonObject{
                {QStringLiteral("room"), r},
                {QStringLiteral("name"), p.name},
                {QStringLiteral("source"),
                 p.fromServer ? QStringLiteral("server") : QStringLiteral("client")},
                {QStringLiteral("players"), p.players},
                {QStringLiteral("recording"), recording},
                {QStringLiteral("videoCodec"), p.videoCodec},
                {QStringLiteral("audioCodec"), p.audioCodec},
                {QStringLiteral("videoFrames"), double(p.videoFrames)},
                {QStringLiteral("audioFrames"), double(p.audioFrames)},
            });
        }
    }
    return out;
}

QStringList RoomStreams::recordedNames(const QString &roomName) const
{
    QStringList out;
    if (const rtmp::ServerStreamService *s = m_rooms.value(roomName)) {
        for (const auto &p : s->publishedStreams()) {
            if (!p.recordFile.isEmpty())
                out.append(p.name);
        }
    }
    return out;
}

bool RoomStreams::sendData(const QString &roomName, const QString &name, const QList<rtmp::AmfValue> &values)
{
    rtmp::ServerStreamService *s = m_rooms.value(roomName);
    return s && s->sendData(name, values);
}
