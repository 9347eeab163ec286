#pragma once

#include "rtmp/AmfValue.h"
#include "rtmp/FlvTag.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace rtmp {

class RtmpConnection;
struct RtmpMessage;

// The server's stream side for one application: streams created on its connections, live relay
// from each publisher to its players, recording ("record", "append") to FLV files, and playing
// those files back with pause and seek.
class ServerStreamService : public QObject
{
    Q_OBJECT
public:
    explicit ServerStreamService(QObject *parent = nullptr);
    ~ServerStreamService() override;

    // Recordings are written and played under this folder (stream names never leave it).
    void setRecordDirectory(const QString &path) { m_root = path; }
    QString recordDirectory() const { return m_root; }

    // May this connection publish under this name? Refused names get "NetStream.Publish.BadName".
    using PublishFilter = std::function<bool(RtmpConnection *, const QString &name, const QString &type)>;
    void setPublishFilter(PublishFilter filter) { m_publishFilter = std::move(filter); }

    // Where a recording of a published name goes, as a stream name relative to the record
    // folder (the classroom keeps each class's recordings in a folder of its own). The result is
    // checked like any stream name. Default: the published name itself.
    using RecordNamer = std::function<QString(RtmpConnection *, const QString &name)>;
    void setRecordNamer(RecordNamer namer) { m_recordNamer = std::move(namer); }

    void attach(RtmpConnection *connection);
    void detach(RtmpConnection *connection);

    // Streams the server publishes itself, with no connection behind them (a scripted
    // participant's clip). startSource fails when the name is invalid or already published;
    // sourceTag relays one tag (a script tag "onMetaData" is kept for players that join later).
    bool startSource(const QString &name);
    void sourceTag(const QString &name, const FlvTag &tag);
    void stopSource(const QString &name);

    // What is published now, for a look from outside.
    struct PublishedStream
    {
        QString name;
        bool fromServer = false;
        int players = 0;
        QString recordFile;  // empty when not recording
        int videoCodec = -1; // FLV codec ids of the last frames, -1 none yet
        int audioCodec = -1;
        quint64 videoFrames = 0;
        quint64 audioFrames = 0;
    };
    QList<PublishedStream> publishedStreams() const;

    // A data message from the server into a client's published stream, as if its publisher had
    // sent it: its players get it and its recording keeps it, at the publisher's latest time.
    // False when nobody publishes the name.
    bool sendData(const QString &name, const QList<AmfValue> &values);

    bool isPublished(const QString &name) const;
    int playerCount(const QString &name) const;
    // Length of a recorded stream in seconds, -1 when there is no such recording.
    double recordedLength(const QString &name) const;

Q_SIGNALS:
    void publishStarted(const QString &name);
    void publishStopped(const QString &name);

private:
    struct Stream;
    struct Live;
    struct Client;
    class Handler;
    friend class Handler;

    bool handleCommand(Client *client, const RtmpMessage &message, const QString &name, double transactionId,
                       const QList<AmfValue> &args);
    void onMessage(Client *client, const RtmpMessage &message);
    void onUserControl(Client *client, quint16 event, const QByteArray &data);

    void publish(Stream *s, const QString &name, const QString &type);
    void play(Stream *s, const QString &name, double start, double length, bool reset);
    void pause(Stream *s, bool pause, double position);
    void seek(Stream *s, double position);
    void closeStream(Stream *s);
    void stopPublishing(Stream *s);
    void stopPlaying(Stream *s);
    void publisherData(Stream *s, const RtmpMessage &message);
    void publisherMedia(Stream *s, const FlvTag &tag);
    void sendTag(Stream *s, const FlvTag &tag);
    bool passes(Stream *s, const FlvTag &tag);
    void startLivePlayer(Stream *s, Live *live);
    void becomePublisher(Stream *s);
    static bool recordedMetadata(FlvTag *tag, bool *haveMetadata);
    void status(Stream *s, const QString &code, const QString &level, const QString &description);
    Live *live(const QString &key, bool create);
    void dropLiveIfUnused(const QString &key);

    QString m_root;
    PublishFilter m_publishFilter;
    RecordNamer m_recordNamer;
    QHash<RtmpConnection *, Client *> m_clients;
    QHash<QString, Live *> m_live;
    // The owner of server-published streams, which has no connection.
    std::unique_ptr<Client> m_serverClient;
    QHash<QString, Stream *> m_sources;
};

} // namespace rtmp
