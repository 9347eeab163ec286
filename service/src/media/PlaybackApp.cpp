#include "media/PlaybackApp.h"

#include "classroom/ClassFixtures.h"
#include "media/ConnectGate.h"
#include "media/ConnectRecord.h"
#include "rtmp/ServerConnection.h"
#include "rtmp/ServerSharedObjectService.h"
#include "rtmp/ServerStreamService.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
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
    if (!m_streams) {
        m_streams = new rtmp::ServerStreamService(this);
        m_streams->setRecordDirectory(m_recordDir);
        // A playback only plays what the classroom recorded.
        m_streams->setPublishFilter(
            [](rtmp::RtmpConnection *, const QString &, const QString &) { return false; });
    }
    m_streams->attach(connection);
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
    m_media->recordConnect(connection, true, {});
    return ConnectDecision::accept();
}

void PlaybackApp::onCall(rtmp::ServerConnection *, const QString &, const QList<AmfValue> &,
                         rtmp::CallReply reply)
{
    reply.result();
}

void PlaybackApp::onDisconnect(rtmp::ServerConnection *connection)
{
    m_users.remove(connection);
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
