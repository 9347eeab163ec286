/*
 * Carries out the stream commands of clients: publishing, recording to FLV, and playing live or
 * recorded streams. Each Client owns its Streams, and a Stream has one role at a time. Streams of
 * one name meet in a Live entry, which links publisher and players. Media from a client
 * (onMessage) or the server (startSource, sourceTag) runs through publisherMedia, which updates
 * the entry, writes the recording and feeds the players. Live keeps bare pointers, so closeStream
 * or stopPublishing must end a role before its Stream is deleted.
 */
#include "rtmp/ServerStreamService.h"

#include "rtmp/Amf0.h"
#include "rtmp/CommandHandler.h"
#include "rtmp/FlvPlayback.h"
#include "rtmp/FlvWriter.h"
#include "rtmp/MessageSession.h"
#include "rtmp/RtmpConnection.h"
#include "rtmp/RtmpMessage.h"
#include "rtmp/ServerConnection.h"
#include "rtmp/StreamName.h"
#include "rtmp/Transport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace rtmp {

namespace {
// Data, audio and video for players use separate chunk streams, so RTMP can interleave their
// chunks and a large video frame need not hold up the sound.
constexpr quint32 StatusChunkStream = 5;
constexpr quint32 AudioChunkStream = 6;
constexpr quint32 VideoChunkStream = 7;
constexpr int MaxStreamsPerConnection = 64;
} // namespace

// The role tells which of the fields are in use. Closing sets it back to None but keeps the
// Stream, so a client can publish or play on it again.
struct ServerStreamService::Stream
{
    Client *client = nullptr;
    quint32 id = 0;
    enum class Role
    {
        None,
        Publisher,
        LivePlayer,
        FilePlayer
    } role = Role::None;
    QString name;
    // Names the Live entry of a publisher or live player; a file player does not use it.
    QString key;
    // player side
    bool audio = true;
    bool video = true;
    // The frame rate the player asked for; zero or less means no limit.
    double fps = -1;
    // Holds video back until the next key frame, because the frames in between build on ones the
    // player did not get.
    bool needKey = true;
    // Tells whether lastVideo is usable. It is cleared when the timeline may jump, so that an old
    // timestamp does not cause drops.
    bool haveLastVideo = false;
    quint32 lastVideo = 0;
    bool paused = false;
    // Kept even without a playback, because the client may send its buffer length before it plays.
    quint32 bufferMs = 0;
    std::unique_ptr<FlvPlayback> playback;
    // publisher side
    std::unique_ptr<QFile> recordFile;
    // Works on recordFile through a bare pointer and must go before it; the order of these two
    // members ensures that on destruction. Null while not recording, and after a failed write.
    std::unique_ptr<FlvWriter> writer;
    QString recordPath;
    bool recordHasMetadata = false;
    bool haveFirst = false;
    // The first recorded tag's timestamp, subtracted from those that follow, so a recording begins
    // at recordOffset whatever clock the publisher uses.
    quint32 firstTimestamp = 0;
    quint32 recordOffset = 0;
    // The highest timestamp seen, not the newest, so data sent by the server is never placed
    // before media already sent.
    quint32 lastTimestamp = 0;
};

// Exists as long as it has a publisher or a player. Players may wait here before a stream is
// published and stay on when it ends.
struct ServerStreamService::Live
{
    Stream *publisher = nullptr;
    QList<Stream *> players;
    QByteArray metadata; // AMF0 "onMetaData" + object, as players receive it
    // The latest sequence headers. A decoder needs them before the first frame, so players who
    // join midway get these copies.
    FlvTag videoHeader;
    FlvTag audioHeader;
    // Codec numbers as they stand in the FLV tag; -1 until a first frame shows them.
    int videoCodec = -1;
    int audioCodec = -1;
    quint64 videoFrames = 0;
    quint64 audioFrames = 0;
};

// Gives a command its Client, so the service knows whose streams it concerns. The Client owns it
// and the connection is only lent it, so detach must unregister it before deleting the Client.
class ServerStreamService::Handler : public CommandHandler
{
public:
    Handler(ServerStreamService *service, Client *client) : m_service(service), m_client(client) {}
    bool handleCommand(RtmpConnection *, const RtmpMessage &message, const QString &name,
                       double transactionId, const QList<AmfValue> &args) override
    {
        return m_service->handleCommand(m_client, message, name, transactionId, args);
    }

private:
    ServerStreamService *m_service;
    Client *m_client;
};

struct ServerStreamService::Client
{
    // Becomes null when the connection is destroyed; the senders below test it, so closing streams
    // still works then.
    QPointer<RtmpConnection> connection;
    RtmpConnection *key = nullptr;
    std::unique_ptr<Handler> handler;
    // Owned here: deleteStream and detach delete the Streams.
    QHash<quint32, Stream *> streams;
    quint32 nextId = 1;
    QList<QMetaObject::Connection> links;
};

// The server's own sources belong to m_serverClient. It has no connection, so status events for
// them are dropped.
ServerStreamService::ServerStreamService(QObject *parent)
    : QObject(parent), m_serverClient(std::make_unique<Client>())
{
}

// Both key lists are copies, since stopSource and detach remove entries while the loops run.
ServerStreamService::~ServerStreamService()
{
    const auto sources = m_sources.keys();
    for (const QString &key : sources)
        stopSource(key);
    const auto clients = m_clients.keys();
    for (RtmpConnection *c : clients)
        detach(c);
}

// Attaching the same connection twice is ignored, or its media would be handled twice. The handler
// is registered before the signals are linked, and detach undoes both.
void ServerStreamService::attach(RtmpConnection *connection)
{
    if (!connection || m_clients.contains(connection))
        return;
    auto *client = new Client;
    client->connection = connection;
    client->key = connection;
    client->handler = std::make_unique<Handler>(this, client);
    m_clients.insert(connection, client);
    connection->addCommandHandler(client->handler.get());
    client->links.append(QObject::connect(connection, &RtmpConnection::messageReceived, this,
                                          [this, client](const RtmpMessage &m) { onMessage(client, m); }));
    client->links.append(QObject::connect(
        connection, &RtmpConnection::userControlReceived, this,
        [this, client](quint16 event, const QByteArray &data) { onUserControl(client, event, data); }));
    client->links.append(
        QObject::connect(connection, &QObject::destroyed, this, [this, connection] { detach(connection); }));
    if (auto *sc = qobject_cast<ServerConnection *>(connection)) {
        client->links.append(QObject::connect(sc, &ServerConnection::disconnected, this,
                                              [this, connection] { detach(connection); }));
    }
}

// Can be reached from disconnected and again from destroyed; the second call finds nothing and
// returns. The connection may be half destroyed, so it is used through the QPointer alone.
void ServerStreamService::detach(RtmpConnection *connection)
{
    Client *client = m_clients.take(connection);
    if (!client)
        return;
    for (const auto &l : std::as_const(client->links))
        QObject::disconnect(l);
    const auto streams = client->streams.values();
    // Closing takes the stream out of its Live entry and finishes a recording, and must come
    // before the Streams are deleted. It also reads the Client, which therefore goes last.
    for (Stream *s : streams)
        closeStream(s);
    qDeleteAll(client->streams);
    if (client->connection)
        client->connection->removeCommandHandler(client->handler.get());
    delete client;
}

bool ServerStreamService::isPublished(const QString &name) const
{
    const Live *l = m_live.value(StreamName::parse(name).key());
    // An entry with waiting players but no publisher does not count as published.
    return l && l->publisher;
}

int ServerStreamService::playerCount(const QString &name) const
{
    const Live *l = m_live.value(StreamName::parse(name).key());
    return l ? int(l->players.size()) : 0;
}

// In seconds, so 5500 ms gives 5.5. An invalid name, a missing file and one that cannot be opened
// all give -1. The file is opened on each call.
double ServerStreamService::recordedLength(const QString &name) const
{
    const QString path = StreamName::parse(name).filePath(m_root);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return -1;
    FlvPlayback p;
    QString error;
    if (!p.open(path, &error))
        return -1;
    return p.duration() / 1000.0;
}

// Without create, an unknown key gives null and the table stays unchanged.
ServerStreamService::Live *ServerStreamService::live(const QString &key, bool create)
{
    Live *l = m_live.value(key);
    if (!l && create) {
        l = new Live;
        m_live.insert(key, l);
    }
    return l;
}

// Called after a publisher or player has left. The entry is deleted here, so callers must not use
// their Live pointer afterwards.
void ServerStreamService::dropLiveIfUnused(const QString &key)
{
    Live *l = m_live.value(key);
    if (l && !l->publisher && l->players.isEmpty()) {
        m_live.remove(key);
        delete l;
    }
}

// Sends an onStatus on the stream itself, with transaction 0 because no reply is expected. Does
// nothing when the connection is gone.
void ServerStreamService::status(Stream *s, const QString &code, const QString &level,
                                 const QString &description)
{
    RtmpConnection *c = s->client->connection;
    if (!c)
        return;
    AmfValue info = RtmpConnection::statusInfo(code, level, description);
    info.insert(QStringLiteral("details"), AmfValue(s->name));
    info.insert(QStringLiteral("clientid"), AmfValue(double(s->id)));
    c->sendCommand(s->id, QStringLiteral("onStatus"), 0, {AmfValue(nullptr), info});
}

// True means the command was dealt with here, even if the answer was an error; false leaves it
// unhandled. The first argument is the command object, so the real arguments begin at index 1, and
// missing ones read as default values.
bool ServerStreamService::handleCommand(Client *client, const RtmpMessage &message, const QString &name,
                                        double transactionId, const QList<AmfValue> &args)
{
    RtmpConnection *c = client->connection;
    if (!c)
        return false;
    if (auto *sc = qobject_cast<ServerConnection *>(c); sc && !sc->isConnected())
        return false; // the connection refuses everything before its connect is accepted
    // Transaction 0 means that the caller wants no result.
    const auto answer = [&](const AmfValue &v) {
        if (transactionId != 0)
            c->sendResult(message.streamId, transactionId, v);
    };
    if (name == QLatin1String("createStream")) {
        if (client->streams.size() >= MaxStreamsPerConnection) {
            c->sendError(message.streamId, transactionId,
                         RtmpConnection::statusInfo(QStringLiteral("NetConnection.Call.Failed"),
                                                    QStringLiteral("error"),
                                                    QStringLiteral("too many streams")));
            return true;
        }
        // Stream 0 stands for the connection itself, so it is skipped, as are ids still in use
        // once the counter has wrapped.
        while (client->streams.contains(client->nextId) || client->nextId == 0)
            ++client->nextId;
        auto *s = new Stream;
        s->client = client;
        s->id = client->nextId++;
        client->streams.insert(s->id, s);
        answer(AmfValue(double(s->id)));
        return true;
    }
    // These are just acknowledged; the work is done by publish, play and closeStream.
    if (name == QLatin1String("releaseStream") || name == QLatin1String("FCPublish") ||
        name == QLatin1String("FCUnpublish") || name == QLatin1String("FCSubscribe")) {
        answer(AmfValue(nullptr));
        return true;
    }
    if (name == QLatin1String("getStreamLength")) {
        // A missing recording is reported as length 0 rather than -1.
        answer(AmfValue(qMax(0.0, recordedLength(args.value(1).toString()))));
        return true;
    }
    if (name == QLatin1String("deleteStream")) {
        const quint32 id = quint32(args.value(1).toDouble());
        // Taken out of the table first, then closed while it is still valid, then deleted. An
        // unknown id is accepted silently.
        if (Stream *s = client->streams.take(id)) {
            closeStream(s);
            delete s;
        }
        return true;
    }
    // The remaining commands act on the stream the message was sent on, which must have been made
    // by createStream.
    Stream *s = client->streams.value(message.streamId);
    if (!s)
        return false;
    if (name == QLatin1String("publish")) {
        const AmfValue type = args.value(2);
        publish(s, args.value(1).toString(), type.isString() ? type.toString() : QStringLiteral("live"));
    } else if (name == QLatin1String("play")) {
        const AmfValue start = args.value(2);
        const AmfValue length = args.value(3);
        const AmfValue reset = args.value(4);
        // Left-out arguments mean: live if published, else recorded; to the end; and with a reset.
        play(s, args.value(1).toString(), start.isNumber() ? start.toDouble() : -2000,
             length.isNumber() ? length.toDouble() : -1, reset.isBool() ? reset.toBool() : true);
    } else if (name == QLatin1String("pause") || name == QLatin1String("pauseRaw")) {
        pause(s, args.value(1).toBool(), args.value(2).toDouble());
    } else if (name == QLatin1String("seek")) {
        seek(s, args.value(1).toDouble());
    } else if (name == QLatin1String("closeStream")) {
        closeStream(s);
    } else if (name == QLatin1String("receiveAudio")) {
        s->audio = args.value(1).toBool();
    } else if (name == QLatin1String("receiveVideo")) {
        const bool on = args.value(1).toBool();
        // Frames were missed while video was off, so the picture can resume only at a key frame.
        // Repeating the request while video is on changes nothing.
        if (on && !s->video)
            s->needKey = true;
        s->video = on;
    } else if (name == QLatin1String("receiveVideoFPS")) {
        s->fps = args.value(1).toDouble();
    } else {
        return false;
    }
    return true;
}

// A refused or failed publish leaves the stream open without a role, so the client can try again.
void ServerStreamService::publish(Stream *s, const QString &name, const QString &type)
{
    // Closed before the name changes, so the unpublish status carries the old name. It also frees
    // the name, so a stream can publish its own name again without finding it taken.
    if (s->role != Stream::Role::None)
        closeStream(s);
    s->name = name;
    const StreamName parsed = StreamName::parse(name);
    const bool record = type == QLatin1String("record") || type == QLatin1String("append");
    Live *existing = m_live.value(parsed.key());
    const bool taken = existing && existing->publisher;
    const bool refused = m_publishFilter && !m_publishFilter(s->client->connection, name, type);
    // The namer's result is parsed like a client's name, and filePath then places it under the
    // recording root. Live publishing needs no path.
    const QString path = !record ? QString()
                         : m_recordNamer
                             ? StreamName::parse(m_recordNamer(s->client->connection, name)).filePath(m_root)
                             : parsed.filePath(m_root);
    if (!parsed.isValid() || taken || refused || (record && (m_root.isEmpty() || path.isEmpty()))) {
        status(s, QStringLiteral("NetStream.Publish.BadName"), QStringLiteral("error"),
               taken ? QStringLiteral("%1 is already being published").arg(name)
                     : QStringLiteral("%1 may not be published").arg(name));
        return;
    }
    if (record) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        s->recordFile = std::make_unique<QFile>(path);
        QString error;
        bool ok;
        if (type == QLatin1String("append")) {
            // Appending hands back the offset at which new tags continue. If the file already has
            // tags, their metadata is taken to be present and the publisher's is left out.
            ok = FlvWriter::openForAppend(s->recordFile.get(), &s->recordOffset, &error);
            // Past the file header and its first tag-size field the file has tags of its own.
            s->recordHasMetadata = ok && s->recordFile->size() > 13;
        } else {
            s->recordHasMetadata = false;
            s->recordOffset = 0;
            // The temporary writer puts down just the file header; the one made below writes the
            // tags.
            ok = s->recordFile->open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                 FlvWriter(s->recordFile.get()).writeHeader(true, true);
            // The error text is read before the file object is released.
            if (!ok)
                error = s->recordFile->errorString();
        }
        if (!ok) {
            s->recordFile.reset();
            status(s, QStringLiteral("NetStream.Record.NoAccess"), QStringLiteral("error"), error);
            return;
        }
        s->writer = std::make_unique<FlvWriter>(s->recordFile.get());
        s->recordPath = path;
    }
    // Reached only when the recording, if one was asked for, is open, so a failed one never takes
    // the name.
    s->role = Stream::Role::Publisher;
    s->key = parsed.key();
    s->haveFirst = false;
    becomePublisher(s);
    if (record)
        status(s, QStringLiteral("NetStream.Record.Start"), QStringLiteral("status"),
               QStringLiteral("Recording %1").arg(name));
    Q_EMIT publishStarted(name);
}

// The stream's name now stands for this publisher; its players start over from a key frame.
void ServerStreamService::becomePublisher(Stream *s)
{
    // Players may have made the entry already by waiting for the name. Headers, metadata and
    // counts of an earlier publisher are cleared, so nobody is sent a header that does not fit the
    // new stream.
    Live *l = live(s->key, true);
    l->publisher = s;
    l->metadata.clear();
    l->videoHeader = {};
    l->audioHeader = {};
    l->videoCodec = l->audioCodec = -1;
    l->videoFrames = l->audioFrames = 0;
    status(s, QStringLiteral("NetStream.Publish.Start"), QStringLiteral("status"),
           QStringLiteral("%1 is now published").arg(s->name));
    for (Stream *p : std::as_const(l->players)) {
        p->needKey = true;
        // The new publisher's timestamps may start lower or higher, so the last one no longer
        // counts for the frame rate limit.
        p->haveLastVideo = false;
        status(p, QStringLiteral("NetStream.Play.PublishNotify"), QStringLiteral("status"),
               QStringLiteral("%1 is now published").arg(p->name));
    }
}

// Publishes a stream whose media the server supplies through sourceTag. Gives false for an invalid
// name or one already published; the publish filter is not asked.
bool ServerStreamService::startSource(const QString &name)
{
    const StreamName parsed = StreamName::parse(name);
    const Live *existing = m_live.value(parsed.key());
    if (!parsed.isValid() || (existing && existing->publisher) || m_sources.contains(parsed.key()))
        return false;
    auto *s = new Stream;
    s->client = m_serverClient.get();
    s->name = name;
    s->role = Stream::Role::Publisher;
    s->key = parsed.key();
    // m_sources owns this Stream; stopSource takes it out and deletes it.
    m_sources.insert(s->key, s);
    becomePublisher(s);
    Q_EMIT publishStarted(name);
    return true;
}

// Tags for a name that was not started with startSource are ignored.
void ServerStreamService::sourceTag(const QString &name, const FlvTag &tag)
{
    Stream *s = m_sources.value(StreamName::parse(name).key());
    if (!s)
        return;
    if (tag.type == FlvTag::Script) {
        const AmfDecodeResult r = decodeAmfValues(tag.data);
        if (r.ok() && r.values.size() >= 2 && r.values[0].toString() == QLatin1String("onMetaData")) {
            // A source sends its metadata without the "@setDataFrame" marker, so it is kept here
            // for later players. The tag then goes on like other media.
            if (Live *l = m_live.value(s->key))
                l->metadata = tag.data;
        }
    }
    publisherMedia(s, tag);
}

void ServerStreamService::stopSource(const QString &name)
{
    // Taken out first, so a slot on publishStopped can start the same name again.
    Stream *s = m_sources.take(StreamName::parse(name).key());
    if (!s)
        return;
    stopPublishing(s);
    delete s;
}

QList<ServerStreamService::PublishedStream> ServerStreamService::publishedStreams() const
{
    QList<PublishedStream> out;
    for (const Live *l : m_live) {
        // Entries that only hold waiting players are left out.
        if (!l->publisher)
            continue;
        PublishedStream p;
        p.name = l->publisher->name;
        p.fromServer = l->publisher->client == m_serverClient.get();
        p.players = int(l->players.size());
        p.recordFile = l->publisher->recordFile ? l->publisher->recordPath : QString();
        p.videoCodec = l->videoCodec;
        p.audioCodec = l->audioCodec;
        p.videoFrames = l->videoFrames;
        p.audioFrames = l->audioFrames;
        out.append(p);
    }
    // The hash has no fixed order, so the list is sorted by name to stay the same between calls.
    std::sort(out.begin(), out.end(),
              [](const PublishedStream &a, const PublishedStream &b) { return a.name < b.name; });
    return out;
}

// Ends the recording first, then tells the publisher and the players. The players stay in the
// entry and go on with the next publisher of the name.
void ServerStreamService::stopPublishing(Stream *s)
{
    Live *l = m_live.value(s->key);
    if (s->recordFile) {
        s->recordFile->close();
        // The writer goes before the file it writes to. After a failed write both are already
        // gone, and no Record.Stop is sent.
        s->writer.reset();
        s->recordFile.reset();
        status(s, QStringLiteral("NetStream.Record.Stop"), QStringLiteral("status"), s->name);
    }
    status(s, QStringLiteral("NetStream.Unpublish.Success"), QStringLiteral("status"),
           QStringLiteral("%1 is now unpublished").arg(s->name));
    if (l && l->publisher == s) {
        l->publisher = nullptr;
        for (Stream *p : std::as_const(l->players)) {
            status(p, QStringLiteral("NetStream.Play.UnpublishNotify"), QStringLiteral("status"),
                   QStringLiteral("%1 is now unpublished").arg(p->name));
        }
    }
    const QString name = s->name;
    s->role = Stream::Role::None;
    // May delete the entry, so it comes after the last use of l. The signal follows when the
    // stream is already without a role, so a slot sees the finished state.
    dropLiveIfUnused(s->key);
    Q_EMIT publishStopped(name);
}

void ServerStreamService::stopPlaying(Stream *s)
{
    if (s->role == Stream::Role::LivePlayer) {
        if (Live *l = m_live.value(s->key))
            l->players.removeOne(s);
        dropLiveIfUnused(s->key);
    }
    if (s->playback) {
        // Disconnected before the stop, so that nothing the playback still emits reaches a Stream
        // that is about to be reused or deleted.
        s->playback->disconnect(this);
        s->playback->stop();
        // Deleted later: this may run inside one of its signals.
        s->playback.release()->deleteLater();
    }
    s->role = Stream::Role::None;
}

// Does nothing on a stream without a role, so closing twice does no harm.
void ServerStreamService::closeStream(Stream *s)
{
    if (s->role == Stream::Role::Publisher)
        stopPublishing(s);
    else if (s->role != Stream::Role::None)
        stopPlaying(s);
}

// Chooses between file and live. With the default start of -2000 a published stream wins over a
// file, and if there is neither, the player waits for a publisher. A start of 0 or more takes the
// file first, then a published stream, and fails if there is neither. Live only never looks at the
// file.
void ServerStreamService::play(Stream *s, const QString &name, double start, double length, bool reset)
{
    // Ends the earlier role under its old name and may delete a Live entry, so the lookup comes
    // after it.
    closeStream(s);
    s->name = name;
    s->paused = false;
    s->needKey = true;
    s->haveLastVideo = false;
    RtmpConnection *c = s->client->connection;
    const StreamName parsed = StreamName::parse(name);
    // Start in ms: -1000 (or -1) live only; other negatives live, else recorded; >= 0 recorded.
    const bool liveOnly = start == -1 || start == -1000;
    const bool anyKind = start < 0 && !liveOnly;
    const QString path = parsed.filePath(m_root);
    const bool haveFile = !liveOnly && !m_root.isEmpty() && !path.isEmpty() && QFileInfo::exists(path);
    Live *existing = m_live.value(parsed.key());
    const bool published = existing && existing->publisher;
    if (!parsed.isValid()) {
        status(s, QStringLiteral("NetStream.Play.StreamNotFound"), QStringLiteral("error"), name);
        return;
    }
    c->sendMessage(Control::streamBegin(s->id));
    if (haveFile && !(anyKind && published)) {
        auto playback = std::make_unique<FlvPlayback>();
        QString error;
        if (!playback->open(path, &error)) {
            status(s, QStringLiteral("NetStream.Play.StreamNotFound"), QStringLiteral("error"), error);
            return;
        }
        s->role = Stream::Role::FilePlayer;
        s->playback = std::move(playback);
        // The lead follows the client's buffer time within 300 to 5000 ms; with no buffer time
        // sent yet it is 300.
        s->playback->setLead(qBound<int>(300, int(s->bufferMs), 5000));
        c->sendMessage(Control::streamIsRecorded(s->id));
        if (reset)
            status(s, QStringLiteral("NetStream.Play.Reset"), QStringLiteral("status"),
                   QStringLiteral("Playing and resetting %1").arg(name));
        status(s, QStringLiteral("NetStream.Play.Start"), QStringLiteral("status"),
               QStringLiteral("Started playing %1").arg(name));
        FlvPlayback *p = s->playback.get();
        // File tags pass the same filter as live ones, so the audio, video and frame rate choices
        // apply here too. The bare pointer s stays valid because stopPlaying disconnects the
        // playback before the Stream goes.
        QObject::connect(p, &FlvPlayback::tag, this, [this, s](const FlvTag &t) {
            if (passes(s, t))
                sendTag(s, t);
        });
        // The stream keeps its role and playback at the end, so the client can still seek back.
        // The order is the completion data, then the stop status, then the end of stream.
        QObject::connect(p, &FlvPlayback::finished, this, [this, s, name] {
            RtmpConnection *conn = s->client->connection;
            if (!conn)
                return;
            const quint32 at = s->playback ? s->playback->position() : 0;
            RtmpMessage m;
            m.type = MessageType::DataAmf0;
            m.streamId = s->id;
            m.timestamp = at;
            m.chunkStreamId = StatusChunkStream;
            // Milliseconds become seconds: a file of 90500 ms is reported as 90.5.
            m.payload = Amf0Writer::encodeAll(
                {AmfValue("onPlayStatus"),
                 AmfValue::object({{"code", "NetStream.Play.Complete"},
                                   {"level", "status"},
                                   {"duration", double(s->playback ? s->playback->duration() : 0) / 1000.0},
                                   {"bytes", 0.0}})});
            conn->sendMessage(m);
            status(s, QStringLiteral("NetStream.Play.Stop"), QStringLiteral("status"),
                   QStringLiteral("Stopped playing %1").arg(name));
            conn->sendMessage(Control::streamEof(s->id));
        });
        const qint64 startMs = start > 0 ? qint64(start) : 0;
        // Started last, after the signals are connected and the start status is sent, so no tag is
        // lost or sent ahead of it. A negative length is passed on as -1.
        s->playback->start(startMs, length >= 0 ? qint64(length) : -1);
        return;
    }
    if (!liveOnly && start >= 0 && !published) {
        status(s, QStringLiteral("NetStream.Play.StreamNotFound"), QStringLiteral("error"),
               QStringLiteral("%1 is not recorded").arg(name));
        return;
    }
    s->role = Stream::Role::LivePlayer;
    s->key = parsed.key();
    Live *l = live(s->key, true);
    // Added even when nobody publishes yet; becomePublisher notifies the player once somebody
    // does.
    l->players.append(s);
    if (reset)
        status(s, QStringLiteral("NetStream.Play.Reset"), QStringLiteral("status"),
               QStringLiteral("Playing and resetting %1").arg(name));
    status(s, QStringLiteral("NetStream.Play.Start"), QStringLiteral("status"),
           QStringLiteral("Started playing %1").arg(name));
    startLivePlayer(s, l);
}

// Brings a late player up to date with the stored metadata and sequence headers; pictures follow
// from the next key frame. Without a publisher there is nothing to send.
void ServerStreamService::startLivePlayer(Stream *s, Live *l)
{
    if (!l->publisher)
        return;
    RtmpConnection *c = s->client->connection;
    if (!l->metadata.isEmpty()) {
        RtmpMessage m;
        m.type = MessageType::DataAmf0;
        m.streamId = s->id;
        m.chunkStreamId = StatusChunkStream;
        m.payload = l->metadata;
        c->sendMessage(m);
    }
    if (!l->videoHeader.data.isEmpty())
        sendTag(s, l->videoHeader);
    if (!l->audioHeader.data.isEmpty())
        sendTag(s, l->audioHeader);
}

// Streams that are not playing are ignored without a status. The position the client names is not
// used.
void ServerStreamService::pause(Stream *s, bool doPause, double)
{
    if (s->role != Stream::Role::FilePlayer && s->role != Stream::Role::LivePlayer)
        return;
    if (doPause) {
        // A live player stays in the list while paused and publisherMedia skips it, so what is
        // sent meanwhile is lost to it.
        s->paused = true;
        if (s->playback)
            s->playback->pause();
        status(s, QStringLiteral("NetStream.Pause.Notify"), QStringLiteral("status"),
               QStringLiteral("Pausing %1").arg(s->name));
        return;
    }
    s->paused = false;
    // A live player has missed frames during the pause and must wait for a key frame.
    s->needKey = true;
    if (s->playback)
        s->playback->resume();
    status(s, QStringLiteral("NetStream.Unpause.Notify"), QStringLiteral("status"),
           QStringLiteral("Unpausing %1").arg(s->name));
}

// Works for files alone; live players get Seek.Failed. The position is in milliseconds.
void ServerStreamService::seek(Stream *s, double position)
{
    if (s->role != Stream::Role::FilePlayer || !s->playback) {
        status(s, QStringLiteral("NetStream.Seek.Failed"), QStringLiteral("error"),
               QStringLiteral("%1 cannot seek").arg(s->name));
        return;
    }
    // Bounded to the 32-bit range before the conversion, so -5 becomes 0. The status reports the
    // place the playback returns, which need not be the one asked for.
    const quint32 at = s->playback->seek(quint32(qBound(0.0, position, 4294967295.0)));
    s->needKey = true;
    // After a jump back or ahead the last frame's time means nothing to the frame rate limit.
    s->haveLastVideo = false;
    if (RtmpConnection *c = s->client->connection)
        c->sendMessage(Control::streamBegin(s->id));
    status(s, QStringLiteral("NetStream.Seek.Notify"), QStringLiteral("status"),
           QStringLiteral("Seeking %1 (stream ID: %2).").arg(at).arg(s->id));
    if (!s->paused)
        status(s, QStringLiteral("NetStream.Play.Start"), QStringLiteral("status"),
               QStringLiteral("Started playing %1").arg(s->name));
}

// Decides whether one tag goes to this player, and remembers the result for the next video frame.
// Call it once per tag and player, just before sending, since a passed frame sets the time the
// next is measured from.
bool ServerStreamService::passes(Stream *s, const FlvTag &t)
{
    if (t.type == FlvTag::Audio)
        return s->audio;
    if (t.type != FlvTag::Video)
        return true;
    if (!s->video)
        return false;
    // Headers pass even while a key frame is awaited, because the decoder needs them to read that
    // frame.
    if (t.isSequenceHeader())
        return true;
    const bool key = t.isVideoKeyFrame();
    // The upper four bits of the first byte are the FLV frame type; type 3 is an inter frame that
    // no other frame depends on.
    const bool disposable = !t.data.isEmpty() && (quint8(t.data[0]) >> 4) == 3;
    if (s->needKey) {
        if (!key)
            return false;
        s->needKey = false;
    }
    // At 30 fps the limit is 33.3 - 1 = 32.3 ms, so frames 33 ms apart pass in spite of rounded
    // timestamps. At 10 fps it is 99 ms, and a frame 40 ms after the last one is dropped. A
    // timestamp that goes backwards is not limited.
    if (s->fps > 0 && s->haveLastVideo && t.timestamp >= s->lastVideo &&
        double(t.timestamp - s->lastVideo) < 1000.0 / s->fps - 1) {
        // Dropping a frame others depend on breaks the picture until the next key frame.
        if (!disposable)
            s->needKey = true;
        return false;
    }
    s->haveLastVideo = true;
    s->lastVideo = t.timestamp;
    return true;
}

void ServerStreamService::sendTag(Stream *s, const FlvTag &t)
{
    RtmpConnection *c = s->client->connection;
    if (!c)
        return;
    RtmpMessage m;
    // FLV audio and video tag types have the same numbers as the RTMP message types, so they are
    // used directly; script tags go out as AMF0 data.
    m.type = t.type == FlvTag::Script ? quint8(MessageType::DataAmf0) : t.type;
    m.streamId = s->id;
    m.timestamp = t.timestamp;
    m.chunkStreamId = t.type == FlvTag::Video   ? VideoChunkStream
                      : t.type == FlvTag::Audio ? AudioChunkStream
                                                : StatusChunkStream;
    m.payload = t.data;
    c->sendMessage(m);
}

// The payload is two big-endian 32-bit numbers, stream id then buffer time in ms, hence the
// minimum of 8 bytes. Unknown streams are ignored.
void ServerStreamService::onUserControl(Client *client, quint16 event, const QByteArray &data)
{
    if (event != UserControlEvent::SetBufferLength || data.size() < 8)
        return;
    Stream *s = client->streams.value(readUInt32BE(data.constData()));
    if (!s)
        return;
    s->bufferMs = readUInt32BE(data.constData() + 4);
    // Applied at once to a running file. 100 ms becomes 300 and 60000 becomes 5000; the upper
    // limit is taken before the conversion, so huge values cannot turn negative.
    if (s->playback)
        s->playback->setLead(qBound<int>(300, int(qMin<quint32>(s->bufferMs, 5000)), 5000));
}

// Media counts only on a stream that is publishing; on others it is dropped without an answer.
void ServerStreamService::onMessage(Client *client, const RtmpMessage &message)
{
    Stream *s = client->streams.value(message.streamId);
    if (!s || s->role != Stream::Role::Publisher)
        return;
    switch (message.type) {
    case MessageType::Audio:
    case MessageType::Video:
        publisherMedia(s, {message.type, message.timestamp, message.payload});
        break;
    case MessageType::DataAmf0:
    case MessageType::DataAmf3:
        publisherData(s, message);
        break;
    case MessageType::Aggregate: {
        // Each part is handled like a message of its own. An aggregate inside an aggregate is
        // skipped, which keeps the recursion one level deep.
        for (const RtmpMessage &sub : splitAggregate(message)) {
            if (sub.type != MessageType::Aggregate)
                onMessage(client, sub);
        }
        break;
    }
    default:
        break;
    }
}

// Data that does not decode, or does not begin with a string, is dropped and reaches neither the
// players nor the recording.
void ServerStreamService::publisherData(Stream *s, const RtmpMessage &message)
{
    // An AMF3 data message has one extra byte in front of its values.
    QByteArray payload = message.type == MessageType::DataAmf3 ? message.payload.mid(1) : message.payload;
    const AmfDecodeResult r = decodeAmfValues(payload);
    if (!r.ok() || r.values.isEmpty() || !r.values[0].isString())
        return;
    Live *l = m_live.value(s->key);
    if (r.values[0].toString() == QLatin1String("@setDataFrame")) {
        // Metadata is kept for players that join later, without the marker.
        if (r.values.size() < 3)
            return;
        // The values "@setDataFrame", "onMetaData" and an object become "onMetaData" and the
        // object, which is what players expect.
        payload = Amf0Writer::encodeAll(r.values.mid(1));
        if (l && r.values[1].toString() == QLatin1String("onMetaData"))
            l->metadata = payload;
    } else if (r.values[0].toString() == QLatin1String("@clearDataFrame")) {
        // Affects later players only; the command is neither passed on nor recorded.
        if (l)
            l->metadata.clear();
        return;
    }
    publisherMedia(s, {FlvTag::Script, message.timestamp, payload});
}

// A recording keeps one "onMetaData", at its start, without the publisher's duration and size:
// the file grows past them (appends, a publisher that does not know its length). False when the
// tag is to be left out.
bool ServerStreamService::recordedMetadata(FlvTag *tag, bool *haveMetadata)
{
    const AmfDecodeResult r = decodeAmfValues(tag->data);
    // Other script data, and data that cannot be read, is recorded unchanged.
    if (!r.ok() || r.values.size() < 2 || r.values[0].toString() != QLatin1String("onMetaData"))
        return true;
    if (*haveMetadata)
        return false;
    *haveMetadata = true;
    // Works on copies and replaces the data of the recording's tag; players get the publisher's
    // metadata in full.
    AmfValue meta = r.values[1];
    meta.remove(u"duration");
    meta.remove(u"filesize");
    QList<AmfValue> values = r.values;
    values[1] = meta;
    tag->data = Amf0Writer::encodeAll(values);
    return true;
}

// Sends the server's own data into a published stream. False when nobody publishes the name or
// there are no values.
bool ServerStreamService::sendData(const QString &name, const QList<AmfValue> &values)
{
    Live *l = m_live.value(StreamName::parse(name).key());
    if (!l || !l->publisher || values.isEmpty())
        return false;
    // Goes the way of the publisher's media, so it is recorded too, at the latest time seen. It is
    // not kept for players who join later.
    publisherMedia(l->publisher, {FlvTag::Script, l->publisher->lastTimestamp, Amf0Writer::encodeAll(values)});
    return true;
}

// The one way for media of clients and of the server. The entry is updated first, then the
// recording is written, then the players are served.
void ServerStreamService::publisherMedia(Stream *s, const FlvTag &tag)
{
    s->lastTimestamp = qMax(s->lastTimestamp, tag.timestamp);
    Live *l = m_live.value(s->key);
    // A header is stored for later players but still recorded and sent below. It does not count as
    // a frame.
    if (tag.isSequenceHeader() && l) {
        if (tag.type == FlvTag::Video)
            l->videoHeader = tag;
        else
            l->audioHeader = tag;
    } else if (l && !tag.data.isEmpty()) {
        // In the first byte, video has the codec in the lower four bits and audio in the upper
        // four: video 0x27 gives codec 7, audio 0xAF gives 10.
        const quint8 flags = quint8(tag.data[0]);
        if (tag.type == FlvTag::Video && (flags >> 4) != 5) { // 5: a command frame, not a picture
            l->videoCodec = flags & 0x0f;
            ++l->videoFrames;
        } else if (tag.type == FlvTag::Audio) {
            l->audioCodec = flags >> 4;
            ++l->audioFrames;
        }
    }
    if (s->writer) {
        if (!s->haveFirst) {
            s->haveFirst = true;
            s->firstTimestamp = tag.timestamp;
        }
        FlvTag rec = tag;
        // With an offset of 10000 and a first timestamp of 500, a tag at 540 is written at 10040.
        // A tag earlier than the first is written at the offset, since the unsigned difference
        // would wrap.
        rec.timestamp =
            s->recordOffset + (tag.timestamp >= s->firstTimestamp ? tag.timestamp - s->firstTimestamp : 0);
        if (rec.type == FlvTag::Script && !recordedMetadata(&rec, &s->recordHasMetadata)) {
            // Nothing to write: a later part's metadata would end players at the first part.
        } else if (!s->writer->writeTag(rec)) {
            // The text is read before the writer is released. Just the recording ends; the stream
            // stays published and its players go on.
            status(s, QStringLiteral("NetStream.Record.Failed"), QStringLiteral("error"),
                   s->writer->errorString());
            s->writer.reset();
            s->recordFile.reset();
        }
    }
    if (!l)
        return;
    for (Stream *p : std::as_const(l->players)) {
        // The pause is tested first, so skipped tags leave the player's frame state alone.
        if (!p->paused && passes(p, tag))
            sendTag(p, tag);
    }
}

} // namespace rtmp
