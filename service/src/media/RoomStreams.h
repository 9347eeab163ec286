#pragma once

#include "rtmp/AmfValue.h"
#include "rtmp/FlvTag.h"

#include <QHash>
#include <QJsonArray>
#include <QObject>
#include <QStringList>

#include <functional>

class ClipStreamer;

namespace rtmp {
class RtmpConnection;
class ServerConnection;
class ServerStreamService;
} // namespace rtmp

// The streams of the classroom rooms. Each room relays what its participants publish to the
// others of that room, records "append" streams in the room's folder under the recordings
// folder, and streams the packed clip that scripted participants publish.
class RoomStreams : public QObject
{
    Q_OBJECT

public:
    explicit RoomStreams(QObject *parent = nullptr);
    ~RoomStreams() override;

    // Recordings go to <root>/<room>/<stream>.flv; without a root "append" publishes are refused.
    void setRecordRoot(const QString &dir) { m_recordRoot = dir; }
    QString recordRoot() const { return m_recordRoot; }
    // The FLV file that scripted participants publish, read at its first use.
    void setClipPath(const QString &path);

    // The stream names (as keys: without prefix, suffix and query) a connection may publish.
    using PublishNames = std::function<QStringList(rtmp::RtmpConnection *)>;
    void setPublishNames(PublishNames names) { m_publishNames = std::move(names); }

    void attach(const QString &room, rtmp::ServerConnection *connection);
    // Ends the room's streams and clips.
    void dropRoom(const QString &room);

    // A scripted participant publishes the clip under these names; returns what went wrong, or
    // an empty text.
    QString startClip(const QString &room, const QString &userName, const QStringList &names);
    void stopClip(const QString &room, const QString &userName);

    // {"room", "name", "source" ("client"|"server"), "players", "recording" (the file under the
    // root, "" when not recording), "videoCodec", "audioCodec" (FLV ids, -1 none yet),
    // "videoFrames", "audioFrames"} for every stream published now.
    QJsonArray describe() const;
    // The names published in the room now that are being recorded.
    QStringList recordedNames(const QString &room) const;
    // A data message into a published stream of the room (its players and its recording get it).
    bool sendData(const QString &room, const QString &name, const QList<rtmp::AmfValue> &values);

    // One file or folder name from outside text: letters, digits, blanks and "-_.~@+()" stay,
    // anything else (separators, ':', control characters) becomes "_", and a leading dot too,
    // so the name never leaves or climbs out of its folder; at most 80 characters.
    static QString safeFileName(const QString &text);

private:
    rtmp::ServerStreamService *room(const QString &room);

    QString m_recordRoot;
    QString m_clipPath;
    bool m_clipRead = false;
    QString m_clipError;
    QList<rtmp::FlvTag> m_clip;
    PublishNames m_publishNames;
    QHash<QString, rtmp::ServerStreamService *> m_rooms;
    QHash<QString, ClipStreamer *> m_clips; // room, '\n', user name
};
