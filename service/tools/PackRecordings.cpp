// Packs the recordings that the service plays without recording first: for each recording of the
// description, the users' streams (cut from the clips made with ffmpeg, carrying "onTimeCodeEvent"
// every second on the recording's one clock, and the presenter's also "onCuePointEvent" for each
// cue) and the event file (CR LF lines, as the classroom writes it).
//
//   lumora-pack-recordings DESCRIPTION.json VIDEO_CLIP.flv AUDIO_CLIP.flv OUT_DIR [NAME=CLIP.flv...]
//
// The clips after OUT_DIR are further voices, named for the streams' "clip" (an attendee whose
// sound a test tells from the others').
//
// Each recording: "roomId", "sessionSn", "base" (epoch ms of time 0), "events" ([ms from base,
// text], or [ms, text, true] for a line whose time field is written as it stands), "streams"
// ([{"names": [stream names], "clip": "video"|"audio"|a further clip's NAME, "stints": [[login ms, logout ms], ...],
// "cues": true for the presenter}]).
#include "rtmp/Amf0.h"
#include "rtmp/AmfValue.h"
#include "rtmp/FlvReader.h"
#include "rtmp/FlvWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstdio>

using rtmp::AmfValue;
using rtmp::FlvTag;

namespace {

// The clock of the time codes: seconds from well before any recording's time 0.
constexpr qint64 clockOffsetMs = 1000000;

bool readClip(const QString &path, QList<FlvTag> *tags)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    rtmp::FlvReader reader(&f);
    if (!reader.readHeader())
        return false;
    FlvTag t;
    while (reader.readTag(&t) == rtmp::FlvReader::Result::Tag) {
        if (t.type != FlvTag::Script)
            tags->append(t);
    }
    return !tags->isEmpty();
}

struct Stint
{
    qint64 login = 0;
    qint64 logout = 0;
};

// Real time (ms from base) of a stream time, over the user's stints.
qint64 realTime(const QList<Stint> &stints, qint64 streamMs)
{
    qint64 before = 0;
    for (const Stint &s : stints) {
        const qint64 len = s.logout - s.login;
        if (streamMs < before + len)
            return s.login + (streamMs - before);
        before += len;
    }
    return stints.isEmpty() ? streamMs : stints.last().logout;
}

// Stream time of a real time inside a stint, or -1 when the user is offline then.
qint64 streamTime(const QList<Stint> &stints, qint64 realMs)
{
    qint64 before = 0;
    for (const Stint &s : stints) {
        if (realMs >= s.login && realMs < s.logout)
            return before + (realMs - s.login);
        before += s.logout - s.login;
    }
    return -1;
}

FlvTag script(quint32 at, const QList<AmfValue> &values)
{
    return {FlvTag::Script, at, rtmp::Amf0Writer::encodeAll(values)};
}

bool writeStream(const QString &path, const QList<FlvTag> &clip, bool video, const QList<Stint> &stints,
                 const QList<QPair<qint64, QString>> &cues, qint64 base)
{
    qint64 length = 0;
    for (const Stint &s : stints)
        length += s.logout - s.login;
    QList<FlvTag> out;
    out.append(script(0, {AmfValue(QStringLiteral("onMetaData")),
                          AmfValue::object({{QStringLiteral("hasVideo"), video},
                                            {QStringLiteral("hasAudio"), true}})}));
    const quint32 clipEnd = clip.last().timestamp + 1;
    for (qint64 loop = 0; loop * clipEnd < length; ++loop) {
        for (const FlvTag &t : clip) {
            const qint64 at = loop * clipEnd + t.timestamp;
            if (at >= length)
                break;
            FlvTag c = t;
            c.timestamp = quint32(at);
            out.append(c);
        }
    }
    for (qint64 at = 0; at < length; at += 1000) {
        const double code = std::floor(double(realTime(stints, at) + clockOffsetMs) / 1000.0);
        out.append(script(quint32(at), {AmfValue(QStringLiteral("onTimeCodeEvent")), AmfValue::number(code)}));
    }
    for (const auto &[real, text] : cues) {
        const qint64 at = streamTime(stints, real);
        if (at >= 0)
            out.append(script(quint32(at), {AmfValue(QStringLiteral("onCuePointEvent")), AmfValue(text)}));
    }
    Q_UNUSED(base);
    std::stable_sort(out.begin(), out.end(), [](const FlvTag &a, const FlvTag &b) { return a.timestamp < b.timestamp; });
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    rtmp::FlvWriter w(&f);
    if (!w.writeHeader(true, video))
        return false;
    for (const FlvTag &t : std::as_const(out)) {
        if (!w.writeTag(t))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: lumora-pack-recordings DESCRIPTION.json VIDEO.flv AUDIO.flv OUT_DIR [NAME=CLIP.flv...]\n");
        return 2;
    }
    QFile description(args.at(1));
    if (!description.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "pack-recordings: cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    const QJsonObject root = QJsonDocument::fromJson(description.readAll()).object();
    QList<FlvTag> videoClip, audioClip;
    if (!readClip(args.at(2), &videoClip) || !readClip(args.at(3), &audioClip)) {
        std::fprintf(stderr, "pack-recordings: cannot read the clips\n");
        return 1;
    }
    QHash<QString, QList<FlvTag>> clips{{QStringLiteral("video"), videoClip}, {QStringLiteral("audio"), audioClip}};
    for (qsizetype i = 5; i < args.size(); ++i) {
        const qsizetype eq = args.at(i).indexOf(QLatin1Char('='));
        QList<FlvTag> tags;
        if (eq <= 0 || !readClip(args.at(i).mid(eq + 1), &tags)) {
            std::fprintf(stderr, "pack-recordings: cannot read the clip %s\n", qPrintable(args.at(i)));
            return 1;
        }
        clips.insert(args.at(i).left(eq), tags);
    }
    const QDir out(args.at(4));
    for (const QJsonValue &rv : root.value(QStringLiteral("recordings")).toArray()) {
        const QJsonObject r = rv.toObject();
        const QString roomId = r.value(QStringLiteral("roomId")).toString();
        const QString sn = r.value(QStringLiteral("sessionSn")).toString();
        const qint64 base = qint64(r.value(QStringLiteral("base")).toDouble());
        QList<QPair<qint64, QString>> cues;
        QByteArray file;
        for (const QJsonValue &ev : r.value(QStringLiteral("events")).toArray()) {
            const QJsonArray e = ev.toArray();
            const qint64 t = qint64(e.at(0).toDouble());
            const QString text = e.at(1).toString();
            const bool literal = e.at(2).toBool();
            file += (QString::number(literal ? t : base + t) + QLatin1Char('-') + text + QStringLiteral("\r\n")).toUtf8();
            // The file holds chat as "header|message"; the stream carries the line's markup.
            if (literal || text.startsWith(QLatin1String("a-")) || text.startsWith(QLatin1String("q-")))
                continue;
            QString streamed = text;
            if (text.startsWith(QLatin1String("c-"))) {
                const qsizetype bar = text.indexOf(QStringLiteral("</h1>|"));
                if (bar > 0)
                    streamed = text.left(bar + 5) + QStringLiteral("<h3>") + text.mid(bar + 6) + QStringLiteral("</h3>");
            }
            cues.append({t, streamed});
        }
        const QString folder = r.value(QStringLiteral("eventFolder")).toString(QStringLiteral("recording4/wb_") + sn.left(6));
        if (!r.value(QStringLiteral("noEventFile")).toBool()) {
            const QString eventPath = out.filePath(QStringLiteral("store/") + folder + QLatin1Char('/') + roomId +
                                                   QLatin1Char('_') + sn + QStringLiteral(".utf8"));
            QDir().mkpath(QFileInfo(eventPath).absolutePath());
            QFile f(eventPath);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(file) != file.size()) {
                std::fprintf(stderr, "pack-recordings: cannot write %s\n", qPrintable(eventPath));
                return 1;
            }
        }
        for (const QJsonValue &sv : r.value(QStringLiteral("streams")).toArray()) {
            const QJsonObject s = sv.toObject();
            QList<Stint> stints;
            for (const QJsonValue &st : s.value(QStringLiteral("stints")).toArray())
                stints.append({qint64(st.toArray().at(0).toDouble()), qint64(st.toArray().at(1).toDouble())});
            const QString clipName = s.value(QStringLiteral("clip")).toString();
            const bool video = clipName == QLatin1String("video");
            if (!clips.contains(clipName)) {
                std::fprintf(stderr, "pack-recordings: no clip %s\n", qPrintable(clipName));
                return 1;
            }
            for (const QJsonValue &n : s.value(QStringLiteral("names")).toArray()) {
                const QString path = out.filePath(roomId + QLatin1Char('_') + sn + QLatin1Char('/') + n.toString() +
                                                  QStringLiteral(".flv"));
                if (!writeStream(path, clips.value(clipName), video, stints,
                                 s.value(QStringLiteral("cues")).toBool() ? cues : QList<QPair<qint64, QString>>(),
                                 base)) {
                    std::fprintf(stderr, "pack-recordings: cannot write %s\n", qPrintable(path));
                    return 1;
                }
            }
        }
    }
    return 0;
}
