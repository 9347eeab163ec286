#pragma once

#include <QString>
#include <QStringList>

// What playback takes from outside before it builds an address or a stream name from it: the
// recording's file name, the media hosts a lookup reply names, the stream prefixes and formats an
// event file names.
namespace PlaybackSafety {

// "_recording_<letters and digits>_<digits>_<digits>".
bool isRecordingFileName(const QString &name);
// The reply's host when it is host[:port] and the deployment lists it (case aside); else empty.
QString listedMediaHost(const QString &replyValue, const QStringList &listed);
// The host name of host[:port] (an IPv6 literal keeps its brackets).
QString hostName(const QString &hostAndPort);
// A stream file prefix ("mp4:") or format (".flv"): at most 16 of letters, digits, ':', '.', '_', '-'.
bool isStreamPart(const QString &text);
// One path segment, percent-encoded (nothing of it can add a segment or a query).
QString encodeSegment(const QString &text);

} // namespace PlaybackSafety
