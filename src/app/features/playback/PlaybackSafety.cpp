/*
 * Checks texts that come from outside against fixed patterns or a given list before they go into a
 * host or stream name. What does not qualify comes back as false or empty.
 */
#include "features/playback/PlaybackSafety.h"

#include "core/data/ConnectRecord.h"

#include <QRegularExpression>
#include <QUrl>

namespace PlaybackSafety {

bool isRecordingFileName(const QString &name)
{
    static const QRegularExpression form(QStringLiteral("^_recording_[A-Za-z0-9]{1,64}_[0-9]{1,18}_[0-9]{1,24}$"));
    return form.match(name).hasMatch();
}

QString listedMediaHost(const QString &replyValue, const QStringList &listed)
{
    const QString host = replyValue.trimmed();
    if (host.isEmpty() || !ConnectRules::isHostAndPort(host))
        return {};
    for (const QString &l : listed) {
        if (l.compare(host, Qt::CaseInsensitive) == 0)
            return host;
    }
    return {};
}

QString hostName(const QString &hostAndPort)
{
    // The bracket case goes first because an IPv6 literal has colons of its own: "[::1]:1935"
    // gives "[::1]", "media:1935" gives "media", and a bracket left open gives an empty name.
    if (hostAndPort.startsWith(QLatin1Char('['))) {
        const qsizetype end = hostAndPort.indexOf(QLatin1Char(']'));
        return end < 0 ? QString() : hostAndPort.left(end + 1);
    }
    const qsizetype colon = hostAndPort.indexOf(QLatin1Char(':'));
    return colon < 0 ? hostAndPort : hostAndPort.left(colon);
}

bool isStreamPart(const QString &text)
{
    // Zero characters match too, so an absent prefix or format passes.
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9:._-]{0,16}$"));
    return form.match(text).hasMatch();
}

QString encodeSegment(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace PlaybackSafety
