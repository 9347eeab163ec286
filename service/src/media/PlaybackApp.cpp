#include "media/PlaybackApp.h"

#include "classroom/ClassFixtures.h"
#include "media/ConnectGate.h"
#include "media/ConnectRecord.h"
#include "recordings/RecordStore.h"
#include "rtmp/ServerConnection.h"
#include "rtmp/ServerSharedObjectService.h"
#include "rtmp/ServerStreamService.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QDir>
#include <QSet>

using rtmp::AmfValue;
using rtmp::ConnectDecision;

namespace {

constexpr int maxInstances = 256;

// Slots of a fixture are JSON; the client reads numbers and Booleans by type, so they keep theirs.
AmfValue fromJson(const QJsonValue &v, int depth = 0)
{
    if (v.isBool())
        return AmfValue(v.toBool());
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (d == double(qint32(d)) && d >= -(1 << 28) && d < (1 << 28))
            return AmfValue::integer(qint32(d));
        return AmfValue::number(d);
    }
    if (v.isString())
        return AmfValue(v.toString());
    if (v.isObject() && depth < 8) {
        AmfValue o = AmfValue::object();
        const QJsonObject obj = v.toObject();
        for (auto it = obj.begin(); it != obj.end(); ++it)
            o.insert(it.key(), fromJson(it.value(), depth + 1));
        return o;
    }
    return AmfValue::null();
}

} // namespace

PlaybackApp::PlaybackApp(ConnectGate *media, ClassFixtures *fixtures, QObject *parent)
    : rtmp::ServerApplication(parent), m_media(media), m_fixtures(fixtures)
{
}

PlaybackApp::~PlaybackApp() = default;

void PlaybackApp::setRecordDirectory(const QString &dir)
{
    m_recordDir = dir;
    if (m_streams)
        m_streams->setRecordDirectory(dir);
}

void PlaybackApp::setPackedDirectory(const QString &dir)
{
    m_packedDir = dir;
    m_packedSessions.clear();
    // Folders are "<room id>_<session serial>".
    for (const QString &folder : QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const qsizetype cut = folder.lastIndexOf(QLatin1Char('_'));
        if (cut > 0)
            m_packedSessions.insert(folder.mid(cut + 1));
    }
    if (m_packedStreams)
        m_packedStreams->setRecordDirectory(dir);
}

rtmp::ServerStreamService *PlaybackApp::streamsFor(const QString &sessionSn)
{
    const auto make = [this](const QString &root) {
        auto *s = new rtmp::ServerStreamService(this);
        s->setRecordDirectory(root);
        // A playback only plays what was recorded.
        s->setPublishFilter([](rtmp::RtmpConnection *, const QString &, const QString &) { return false; });
        return s;
    };
    if (!m_packedDir.isEmpty() && m_packedSessions.contains(sessionSn)) {
        if (!m_packedStreams)
            m_packedStreams = make(m_packedDir);
        return m_packedStreams;
    }
    if (!m_streams)
        m_streams = make(m_recordDir);
    return m_streams;
}

void PlaybackApp::installServices(rtmp::ServerConnection *connection)
{
    const QString instance = connection->instanceName();
    rtmp::ServerSharedObjectService *&s = m_instances[instance];
    if (!s) {
        // Each playback opens an instance of its own; forget the oldest unused ones.
        if (m_instances.size() > maxInstances) {
            QSet<QString> inUse;
            for (rtmp::ServerConnection *c : connections())
                inUse.insert(c->instanceName());
            for (auto it = m_instances.begin(); it != m_instances.end();) {
                if (it.value() && !inUse.contains(it.key())) {
                    it.value()->deleteLater();
                    it = m_instances.erase(it);
                } else {
                    ++it;
                }
            }
        }
        s = new rtmp::ServerSharedObjectService(this);
        s->object(QStringLiteral("users_so"));
        s->setServerOnly(QStringLiteral("users_so"));
        s->setMaxObjects(16);
    }
    s->attach(connection);
    const QString sessionSn = instance.section(QLatin1Char('_'), 0, 0);
    rtmp::ServerStreamService *streams = streamsFor(sessionSn);
    m_connectionStreams.insert(connection, streams);
    streams->attach(connection);
}

ConnectDecision PlaybackApp::onConnect(rtmp::ServerConnection *connection, const QList<AmfValue> &args)
{
    if (!m_media->admitConnect(connection))
        return ConnectDecision::pending();
    auto refuse = [&](const QString &why) {
        m_media->recordConnect(connection, false, why);
        return ConnectDecision::reject(AmfValue(), why);
    };
    if (args.size() != 4)
        return refuse(QStringLiteral("%1 connect arguments, not four").arg(args.size()));
    static const char *const names[] = {"user name", "password", "role", "fourth argument"};
    for (int i = 0; i < 4; ++i) {
        if (!args.at(i).isString())
            return refuse(QStringLiteral("the %1 is no text").arg(QLatin1String(names[i])));
    }
    if (args.at(3).toString() != QLatin1String("false"))
        return refuse(QStringLiteral("the fourth argument is not \"false\""));
    // <session serial>_<user name>_<0..10000>
    static const QRegularExpression instanceForm(QStringLiteral("^(.+)_(.*)_(\\d{1,5})$"));
    const QRegularExpressionMatch m = instanceForm.match(connection->instanceName());
    if (!m.hasMatch() || m.captured(3).toInt() > 10000)
        return refuse(QStringLiteral("the instance is not <session>_<user>_<number>"));

    QString error;
    rtmp::ServerSharedObjectService *objects = m_instances.value(connection->instanceName());
    if (objects && m_fixtures->load(&error)) {
        const QJsonObject c = m_fixtures->classBySessionSn(m.captured(1));
        const QJsonObject users = c.value(QStringLiteral("recordedUsers")).toObject();
        for (auto it = users.begin(); it != users.end(); ++it)
            objects->setSlot(QStringLiteral("users_so"), it.key(), fromJson(it.value()));
    }
    m_users.insert(connection, args.at(0).toString());
    const QString version = m_store ? m_store->playbackVersion(m.captured(1)) : QString();
    connection->setVersionText(version.isEmpty() ? defaultVersion() : version);
    m_media->recordConnect(connection, true, {});
    return ConnectDecision::accept();
}

void PlaybackApp::onCall(rtmp::ServerConnection *connection, const QString &name, const QList<AmfValue> &args,
                         rtmp::CallReply reply)
{
    reply.result();
    const bool twoTexts = args.size() == 2 && args.at(0).isString() && args.at(1).isString();
    if (!twoTexts)
        return;
    if (name == QLatin1String("readFileFromClient")) {
        // "<room id>_<session serial>": the lines of its event file, or "" without one.
        const QString key = args.at(1).toString();
        const qsizetype cut = key.lastIndexOf(QLatin1Char('_'));
        const QStringList lines =
            m_store && cut > 0 ? m_store->eventLines(key.left(cut), key.mid(cut + 1)) : QStringList();
        AmfValue list = AmfValue::strictArray({});
        for (const QString &line : lines)
            list.append(AmfValue(line));
        connection->call(QStringLiteral("readFileFromSrvr"), nullptr,
                         {args.at(0), lines.isEmpty() ? AmfValue(QString()) : list});
    } else if (name == QLatin1String("getStreamLengthFromClient")) {
        rtmp::ServerStreamService *streams = m_connectionStreams.value(connection);
        const double length = streams ? streams->recordedLength(args.at(1).toString()) : -1;
        connection->call(QStringLiteral("getStreamLengthFromSrvr"), nullptr,
                         {args.at(0), AmfValue::number(qMax(0.0, length))});
    }
}

void PlaybackApp::onDisconnect(rtmp::ServerConnection *connection)
{
    m_users.remove(connection);
    m_connectionStreams.remove(connection);
}

int PlaybackApp::kick(const QString &userName)
{
    int n = 0;
    const auto all = m_users.keys();
    for (rtmp::ServerConnection *c : all) {
        if (m_users.value(c) == userName) {
            c->close();
            ++n;
        }
    }
    return n;
}
