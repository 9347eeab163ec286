#include "core/config/Deployment.h"

#include "core/KavantConstants.h"
#include "core/config/EditionSettings.h"
#include "core/data/ConnectRecord.h"
#include "core/net/HttpService.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>

namespace Deployment {

namespace {

using K = KavantConstants;
using H = EditionSettings::Hosts;

const QString passwordKey = QStringLiteral("LOCAL_DEMO_PASSWORD");
const QString recordPortKey = QStringLiteral("RECORD_STORE_PORT");
const QString playbackHostsKey = QStringLiteral("PLAYBACK_MEDIA_HOSTS");

int portValue(const QString &text)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    return ok && port >= 1 && port <= 65535 && !text.startsWith(QLatin1Char('+')) ? port : 0;
}

QStringList hostList(const QString &text)
{
    QStringList out;
    for (const QString &h : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out.append(h.trimmed());
    return out;
}

// The time bounds of every web request, in milliseconds, written as a whole number in a text.
struct TimeKey
{
    QString key;
    int *setting;
};
QList<TimeKey> timeKeys()
{
    return {{QStringLiteral("HTTP_IDLE_TIMEOUT_MS"), &HttpService::idleTimeoutMs},
            {QStringLiteral("HTTP_DEADLINE_MS"), &HttpService::deadlineMs}};
}
constexpr int MinTimeMs = 500;
constexpr int MaxTimeMs = 600000;

int timeValue(const QString &text)
{
    bool ok = false;
    const int ms = text.toInt(&ok);
    return ok && ms >= MinTimeMs && ms <= MaxTimeMs && !text.startsWith(QLatin1Char('+')) ? ms : 0;
}
const QStringList bootstrapKeys = {QStringLiteral("CN_WEB_HOST"), QStringLiteral("WEB_HOST")};

constexpr qint64 MaxFileBytes = 64 * 1024;

// Each host key with the setting it writes (the web hosts of the bootstrap step write none: they
// go into the bootstrap text) and what the setting adds to the host.
struct HostKey
{
    QString key;
    QString *setting;
    QString suffix;
};

QList<HostKey> hostKeys()
{
    const bool two = EditionSettings::forAppType(K::APP_TYPE).startsInEditionTwo;
    return {
        {QStringLiteral("LUMORA_API_HOST"), two ? &H::MESTREL_API_HOST : &H::QUENDA_MAIN_WEB_HOST, {}},
        {QStringLiteral("MESTREL_MAIN_WEB_HOST"), &H::MESTREL_MAIN_WEB_HOST, {}},
        {QStringLiteral("MOBILE_API_HOST"), &H::MOBILE_API_HOST, {}},
        {QStringLiteral("VIDEO_REVIEW_HOST"),
         two ? &H::MESTREL_VIDEO_REVIEW_HOST : &H::QUENDA_VIDEO_REVIEW_HOST,
         {}},
        {QStringLiteral("LUMORA_DEMO_HOST"), &K::LUMORA_DEMO_HOST, {}},
        {QStringLiteral("LUMORA_MESTREL_DEMO_HOST"), &K::LUMORA_MESTREL_DEMO_HOST, {}},
        {QStringLiteral("LUMORA_TEST_API_HOST"), &K::LUMORA_TEST_API_HOST, QStringLiteral("/api")},
        {QStringLiteral("PIREL_CONSOLE_APP_HOST"), &H::PIREL_CONSOLE_APP_HOST, {}},
        {bootstrapKeys.at(0), nullptr, {}},
        {bootstrapKeys.at(1), nullptr, {}},
    };
}

} // namespace

QStringList keys()
{
    QStringList out;
    for (const HostKey &h : hostKeys())
        out << h.key;
    for (const TimeKey &t : timeKeys())
        out << t.key;
    return out << recordPortKey << playbackHostsKey << passwordKey;
}

bool read(const QString &path, QJsonObject *settings, QString *error)
{
    auto fail = [&](const QString &why) {
        *error = QStringLiteral("deployment file %1: %2").arg(path, why);
        return false;
    };
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot be read (%1)").arg(f.errorString()));
    const QByteArray data = f.read(MaxFileBytes + 1);
    if (data.size() > MaxFileBytes)
        return fail(QStringLiteral("larger than %1 bytes").arg(MaxFileBytes));
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(
            QStringLiteral("not JSON (%1 at byte %2)").arg(parseError.errorString()).arg(parseError.offset));
    if (!doc.isObject())
        return fail(QStringLiteral("not a JSON object"));
    const QJsonObject o = doc.object();
    const QStringList known = keys();
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QString &key = it.key();
        if (!known.contains(key))
            return fail(QStringLiteral("unknown key \"%1\" (known: %2)").arg(key, known.join(u", ")));
        if (!it.value().isString())
            return fail(QStringLiteral("key \"%1\": not a text").arg(key));
        const QList<TimeKey> times = timeKeys();
        const bool isTime =
            std::any_of(times.cbegin(), times.cend(), [&key](const TimeKey &t) { return t.key == key; });
        if (isTime) {
            if (!timeValue(it.value().toString()))
                return fail(QStringLiteral("key \"%1\": \"%2\" is not a number of milliseconds from %3 to %4")
                                .arg(key, it.value().toString())
                                .arg(MinTimeMs)
                                .arg(MaxTimeMs));
            continue;
        }
        if (key == recordPortKey) {
            if (!portValue(it.value().toString()))
                return fail(QStringLiteral("key \"%1\": \"%2\" is not a port from 1 to 65535")
                                .arg(key, it.value().toString()));
            continue;
        }
        if (key == playbackHostsKey) {
            for (const QString &h : hostList(it.value().toString())) {
                if (!ConnectRules::isHostAndPort(h))
                    return fail(QStringLiteral("key \"%1\": \"%2\" is not host[:port]").arg(key, h));
            }
            continue;
        }
        // The password is never repeated in a message.
        if (key != passwordKey && !ConnectRules::isHostAndPort(it.value().toString()))
            return fail(
                QStringLiteral("key \"%1\": \"%2\" is not host[:port]").arg(key, it.value().toString()));
    }
    *settings = o;
    return true;
}

void apply(const QJsonObject &settings)
{
    if (settings.contains(passwordKey))
        K::LOCAL_DEMO_PASSWORD = settings.value(passwordKey).toString();
    for (const HostKey &h : hostKeys()) {
        if (h.setting && settings.contains(h.key))
            *h.setting = settings.value(h.key).toString() + h.suffix;
    }
    for (const TimeKey &t : timeKeys()) {
        if (const int ms = timeValue(settings.value(t.key).toString()))
            *t.setting = ms;
    }
    if (const int port = portValue(settings.value(recordPortKey).toString()))
        K::RECORD_STORE_PORT = port;
    if (settings.contains(playbackHostsKey))
        K::PLAYBACK_MEDIA_HOSTS = hostList(settings.value(playbackHostsKey).toString());
}

bool hasBootstrapHosts(const QJsonObject &settings)
{
    for (const QString &key : bootstrapKeys) {
        if (settings.contains(key))
            return true;
    }
    return false;
}

QByteArray bootstrapText(const QJsonObject &settings, const QByteArray &packed)
{
    QJsonObject bootstrap = QJsonDocument::fromJson(packed).object();
    for (const QString &key : bootstrapKeys) {
        if (settings.contains(key))
            bootstrap.insert(key, settings.value(key));
    }
    return QJsonDocument(bootstrap).toJson(QJsonDocument::Compact);
}

} // namespace Deployment
