#include "core/config/InitKeys.h"

#include "core/KavantConstants.h"
#include "core/config/EditionSettings.h"

#include <QJsonValue>

#include <cmath>

namespace InitKeys {

std::optional<QString> text(const QJsonObject &cfg, const QString &key)
{
    const QJsonValue v = cfg.value(key);
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double: {
        const double d = v.toDouble();
        if (d == std::trunc(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return std::nullopt;
    }
}

bool isPresent(const QJsonObject &cfg, const QString &key)
{
    const auto t = text(cfg, key);
    return t && !t->isEmpty();
}

double wholeNumber(const QString &t)
{
    bool ok = false;
    const double d = t.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return 0;
    return std::trunc(d);
}

bool isOn(const QJsonObject &cfg, const QString &key)
{
    const auto t = text(cfg, key);
    return t && *t == QLatin1String("1");
}

QStringList list(const QString &t)
{
    return t.split(QLatin1Char(','), Qt::KeepEmptyParts);
}

namespace {

// A numeric setting: applied only when its key is present.
void number(const QJsonObject &cfg, const char *key, double &target, double factor = 1)
{
    const QString k = QString::fromLatin1(key);
    if (isPresent(cfg, k))
        target = wholeNumber(*text(cfg, k)) * factor;
}

QString textOr(const QJsonObject &cfg, const QString &key, const QString &fallback)
{
    return isPresent(cfg, key) ? *text(cfg, key) : fallback;
}

} // namespace

void apply(const QJsonObject &cfg, const Context &ctx, ConfigDeviceState &device, ConnectionHostsState &hosts,
           BandwidthState &bw)
{
    using K = KavantConstants;
    const QString http = K::WEB_PROTOCOL + QStringLiteral("://");

    // Media hosts and protocols. A cluster key that is there but empty gives one empty host.
    if (const auto cluster = text(cfg, QStringLiteral("FMS_CLUSTER_HOST"))) {
        const QStringList items = list(*cluster);
        hosts.clusterServerList.append(items);
        hosts.FMSHost = items.value(0);
    }
    hosts.FMSDefaultProtocol = textOr(cfg, QStringLiteral("FMS_PROTOCOL"), K::FMS_DEFAULT_PROTOCOL);
    if (isPresent(cfg, QStringLiteral("FMS_PROTOCOL_LIST")))
        hosts.FMSProtocolList = list(*text(cfg, QStringLiteral("FMS_PROTOCOL_LIST")));
    else
        hosts.FMSProtocolList = QStringList{hosts.FMSDefaultProtocol};

    // Web hosts.
    K::WEB_SERVER_URL = http + ctx.webHostName;
    hosts.playbackWebHostName = textOr(cfg, QStringLiteral("PLAYBACK_WEB_HOST"), ctx.webHostName);
    K::PLAYBACK_WEB_SERVER_URL = http + hosts.playbackWebHostName;
    hosts.materialHostName = textOr(cfg, QStringLiteral("MATERIAL_HOST"), ctx.webHostName);
    K::MATERIAL_SERVER_URL = http + hosts.materialHostName;
    hosts.webAuthHostName = textOr(cfg, QStringLiteral("WEB_AUTH_HOST"), ctx.webHostName);
    if (isPresent(cfg, QStringLiteral("PIREL_CONSOLE_APP_HOST")))
        hosts.PirelConsoleHost = *text(cfg, QStringLiteral("PIREL_CONSOLE_APP_HOST"));
    else if (!EditionSettings::Hosts::PIREL_CONSOLE_APP_HOST.isEmpty())
        hosts.PirelConsoleHost = EditionSettings::Hosts::PIREL_CONSOLE_APP_HOST;

    // Feature switches.
    if (isOn(cfg, QStringLiteral("MOBILE_SIGN_UP")) || !ctx.isIOS)
        device.mobileSignUpFlag = true;
    device.wifiOnlyFlag = isOn(cfg, QStringLiteral("MOBILE_WIFI_ONLY"));
    number(cfg, "MOBILE_WIFI_CHECK", K::MOBILE_WIFI_CHECK, 1000);
    if (ctx.standAlone)
        K::MOBILE_WIFI_CHECK = 0;
    device.ambrelFlag = isOn(cfg, QStringLiteral("MOBILE_AMBREL"));

    // URL prefixes: the slide paths keep the bootstrap web host.
    K::LIST_FILES_PHP_URL = K::WEB_SERVER_URL + K::LIST_FILES_PHP_URL;
    K::LIST_PPT_FILES_PHP_URL_INTEGRATION = K::WEB_SERVER_URL + K::LIST_PPT_FILES_PHP_URL_INTEGRATION;
    K::COPY_PPT_FILES_PHP_URL_INTEGRATION = K::WEB_SERVER_URL + K::COPY_PPT_FILES_PHP_URL_INTEGRATION;
    K::SLIDE_URL = K::WEB_SERVER_URL + K::SLIDE_URL;
    K::LIST_PPT_FILES_PHP_URL_PLAYBACK = K::PLAYBACK_WEB_SERVER_URL + K::LIST_PPT_FILES_PHP_URL_PLAYBACK;
    K::LIST_PPT_FILES_PHP_URL_PLAYBACK1 = K::PLAYBACK_WEB_SERVER_URL + K::LIST_PPT_FILES_PHP_URL_PLAYBACK1;
    K::LIST_PPT_FILES_PHP_URL_PLAYBACK2 = K::PLAYBACK_WEB_SERVER_URL + K::LIST_PPT_FILES_PHP_URL_PLAYBACK2;
    K::LIST_PPT_FILES_PHP_URL_PLAYBACK3 = K::PLAYBACK_WEB_SERVER_URL + K::LIST_PPT_FILES_PHP_URL_PLAYBACK3;
    K::LIST_PPT_FILES_PHP_URL_PLAYBACK4 = K::PLAYBACK_WEB_SERVER_URL + K::LIST_PPT_FILES_PHP_URL_PLAYBACK4;

    // From here on the web server URL names the init file's web host; without one it keeps the
    // bootstrap web host rather than becoming a bare scheme.
    if (isPresent(cfg, QStringLiteral("WEB_HOST")))
        K::WEB_SERVER_URL = http + *text(cfg, QStringLiteral("WEB_HOST"));

    device.testMode = !ctx.standAlone;

    // Video tiers; the normal tier also sets the live values.
    number(cfg, "LARGE_WIN_VIDEO_BANDWIDTH", K::LARGE_WIN_VIDEO_BANDWIDTH);
    number(cfg, "LARGE_WIN_VIDEO_QUALITY", K::LARGE_WIN_VIDEO_QUALITY);
    number(cfg, "LARGE_WIN_VIDEO_FPS", K::LARGE_WIN_VIDEO_FPS);
    number(cfg, "LARGE_WIN_VIDEO_KEY_FRAME_INTERVAL", K::LARGE_WIN_VIDEO_KEY_FRAME_INTERVAL);
    number(cfg, "LARGE_WIN_WIDTH", K::LARGE_WIN_VIDEO_WIDTH);
    number(cfg, "LARGE_WIN_HEIGHT", K::LARGE_WIN_VIDEO_HEIGHT);
    number(cfg, "VIDEO_BANDWIDTH", K::VIDEO_BANDWIDTH);
    number(cfg, "VIDEO_BANDWIDTH", bw.videoBandwidth);
    number(cfg, "VIDEO_QUALITY", K::VIDEO_QUALITY);
    number(cfg, "VIDEO_QUALITY", bw.videoQuality);
    number(cfg, "VIDEO_FPS", K::VIDEO_FPS);
    number(cfg, "VIDEO_FPS", bw.sendVideoFPS);
    number(cfg, "VIDEO_KEY_FRAME_INTERVAL", K::VIDEO_KEY_FRAME_INTERVAL);
    number(cfg, "VIDEO_KEY_FRAME_INTERVAL", bw.keyFrameInterval);
    number(cfg, "VIDEO_WIDTH", K::VIDEO_WIDTH);
    number(cfg, "VIDEO_WIDTH", bw.videoWinWidth);
    number(cfg, "VIDEO_HEIGHT", K::VIDEO_HEIGHT);
    number(cfg, "VIDEO_HEIGHT", bw.videoWinHeight);
    number(cfg, "LOW_VIDEO_BANDWIDTH", K::LOW_VIDEO_BANDWIDTH);
    number(cfg, "LOW_VIDEO_QUALITY", K::LOW_VIDEO_QUALITY);
    number(cfg, "LOW_VIDEO_FPS", K::LOW_VIDEO_FPS);
    number(cfg, "LOW_VIDEO_KEY_FRAME_INTERVAL", K::LOW_VIDEO_KEY_FRAME_INTERVAL);
    number(cfg, "LOW_VIDEO_WIDTH", K::LOW_VIDEO_WIDTH);
    number(cfg, "LOW_VIDEO_HEIGHT", K::LOW_VIDEO_HEIGHT);
    number(cfg, "LOWEST_VIDEO_BANDWIDTH", K::LOWEST_VIDEO_BANDWIDTH);
    number(cfg, "LOWEST_VIDEO_QUALITY", K::LOWEST_VIDEO_QUALITY);
    number(cfg, "LOWEST_VIDEO_FPS", K::LOWEST_VIDEO_FPS);
    number(cfg, "LOWEST_VIDEO_KEY_FRAME_INTERVAL", K::LOWEST_VIDEO_KEY_FRAME_INTERVAL);
    number(cfg, "LOWEST_VIDEO_WIDTH", K::LOWEST_VIDEO_WIDTH);
    number(cfg, "LOWEST_VIDEO_HEIGHT", K::LOWEST_VIDEO_HEIGHT);

    // Bandwidth limits.
    number(cfg, "LARGE_WIN_CLIENT_TO_SERVER_BANDWIDTH", K::LARGE_WIN_CLIENT_TO_SERVER_BANDWIDTH);
    number(cfg, "LARGE_WIN_SERVER_TO_CLIENT_BANDWIDTH", K::LARGE_WIN_SERVER_TO_CLIENT_BANDWIDTH);
    number(cfg, "CLIENT_TO_SERVER_BANDWIDTH", K::CLIENT_TO_SERVER_BANDWIDTH);
    number(cfg, "SERVER_TO_CLIENT_BANDWIDTH", K::SERVER_TO_CLIENT_BANDWIDTH);
    number(cfg, "SERVER_TO_CLIENT_BANDWIDTH", bw.serverToClientBW);
    number(cfg, "LOW_SERVER_TO_CLIENT_BANDWIDTH", K::LOW_SERVER_TO_CLIENT_BANDWIDTH);
    number(cfg, "LOWEST_SERVER_TO_CLIENT_BANDWIDTH", K::LOWEST_SERVER_TO_CLIENT_BANDWIDTH);
    number(cfg, "DECREASE_SERVER_TO_CLIENT_BANDWIDTH", K::DECREASE_SERVER_TO_CLIENT_BANDWIDTH);
    number(cfg, "WEBCAST_SERVER_TO_CLIENT_BANDWIDTH", K::WEBCAST_SERVER_TO_CLIENT_BANDWIDTH);

    // Live-class timers and audio.
    number(cfg, "DETECT_LIVE_DELAY", K::DETECT_LIVE_DELAY, 1000);
    number(cfg, "MAX_LIVE_DELAY", K::MAX_LIVE_DELAY_TIME);
    number(cfg, "DETECT_MIC_ACT_FREQ", K::DETECT_MIC_ACT_FREQ);
    if (isPresent(cfg, QStringLiteral("AUDIO_CODEC")))
        K::AUDIO_CODEC = *text(cfg, QStringLiteral("AUDIO_CODEC"));
    number(cfg, "AUDIO_ENCODE_QUALITY", K::AUDIO_ENCODE_QUALITY);
    number(cfg, "AUDIO_FRAMES_PER_PACKET", K::AUDIO_FRAMES_PER_PACKET);
    device.autoMicGainMode = isOn(cfg, QStringLiteral("AUTO_MIC_GAIN"));
    device.autoMicDetectMode = isOn(cfg, QStringLiteral("AUTO_MIC_DETECT"));

    // Playback and connection times.
    number(cfg, "PLAYBACK_START_BUFFER", K::PLAYBACK_START_BUFFER_LEN);
    number(cfg, "PLAYBACK_EXPANDED_BUFFER", K::PLAYBACK_EXPANDED_BUFFER_LEN);
    number(cfg, "PLAYBACK_LOWBW_BUFFER", K::PLAYBACK_LOWBW_BUFFER_LEN);
    number(cfg, "PLAYBACK_GAP", K::PLAYBACK_GAP);
    number(cfg, "RTMFP_TIME_OUT", K::RTMFP_TIME_OUT);
    number(cfg, "TIME_CODE_ADJUST_FREQ", K::TIME_CODE_ADJUST_FREQ);
}

} // namespace InitKeys
