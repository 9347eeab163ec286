#pragma once

// Streams a hostile participant could publish, made here from what ffmpeg encodes: real
// pictures whose headers lie about their size, and real pictures far larger than a class asks.
#include "rtmp/FlvReader.h"
#include "rtmp/FlvTag.h"
#include "rtmp/NetStream.h"

#include <QFile>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <utility>

namespace crafted {

// The audio and video tags of an FLV file that ffmpeg writes with these arguments (its inputs
// and codecs; the output is added); empty when ffmpeg fails.
inline QList<rtmp::FlvTag> ffmpegTags(const QStringList &args)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.flv"));
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                                                  QStringLiteral("error"), QStringLiteral("-y")} +
                                          args +
                                          QStringList{QStringLiteral("-f"), QStringLiteral("flv"), out});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return {};
    QFile file(out);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    rtmp::FlvReader reader(&file);
    if (!reader.readHeader())
        return {};
    QList<rtmp::FlvTag> tags;
    rtmp::FlvTag tag;
    while (reader.readTag(&tag) == rtmp::FlvReader::Result::Tag)
        if (tag.type == rtmp::FlvTag::Video || tag.type == rtmp::FlvTag::Audio)
            tags << tag;
    return tags;
}

// A Sorenson H.263 tag whose picture header names width x height (16-bit custom size) while
// the picture data stays what it was.
inline QByteArray sorensonWithSize(const QByteArray &tag, int width, int height)
{
    QList<bool> bits;
    for (qsizetype i = 1; i < tag.size(); ++i)
        for (int b = 7; b >= 0; --b)
            bits << bool((quint8(tag.at(i)) >> b) & 1);
    if (bits.size() < 40)
        return tag;
    auto value = [&](int from, int n) {
        int v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 1) | int(bits.at(from + i));
        return v;
    };
    const int code = value(30, 3); // after start code (17), version (5), temporal reference (8)
    const int extra = code == 0 ? 16 : code == 1 ? 32 : 0;
    QList<bool> out = bits.mid(0, 30);
    auto put = [&](int v, int n) {
        for (int i = n - 1; i >= 0; --i)
            out << bool((v >> i) & 1);
    };
    put(1, 3);
    put(width, 16);
    put(height, 16);
    out += bits.mid(33 + extra);
    while (out.size() % 8)
        out << false;
    QByteArray result(1, tag.at(0));
    for (qsizetype i = 0; i < out.size(); i += 8) {
        int byte = 0;
        for (int b = 0; b < 8; ++b)
            byte = (byte << 1) | int(out.at(i + b));
        result.append(char(byte));
    }
    return result;
}

inline QList<rtmp::FlvTag> withSorensonSize(QList<rtmp::FlvTag> tags, int width, int height)
{
    for (rtmp::FlvTag &t : tags)
        if (t.type == rtmp::FlvTag::Video && (quint8(t.data.at(0)) & 0x0f) == 2)
            t.data = sorensonWithSize(t.data, width, height);
    return tags;
}

// ffmpeg's test pattern at a size and rate, in a codec ("flv" or "libx264"), for some seconds.
inline QList<rtmp::FlvTag> pattern(const QString &codec, int width, int height, int fps, double seconds,
                                   const QStringList &extra = {})
{
    QStringList args{
        QStringLiteral("-f"),   QStringLiteral("lavfi"),
        QStringLiteral("-i"),   QStringLiteral("testsrc=size=%1x%2:rate=%3").arg(width).arg(height).arg(fps),
        QStringLiteral("-t"),   QString::number(seconds),
        QStringLiteral("-c:v"), codec,
        QStringLiteral("-g"),   QString::number(fps),
        QStringLiteral("-an")};
    if (codec == QLatin1String("libx264"))
        args << QStringLiteral("-preset") << QStringLiteral("ultrafast") << QStringLiteral("-pix_fmt")
             << QStringLiteral("yuv420p");
    return ffmpegTags(args + extra);
}

// Sends a list of tags at the pace of their time stamps, over and over, each round later by
// the list's length; the sequence headers go once, first.
class PacedPublisher
{
public:
    PacedPublisher(rtmp::NetStream *stream, QList<rtmp::FlvTag> tags) : m_stream(stream)
    {
        for (const rtmp::FlvTag &t : tags)
            (t.isSequenceHeader() ? m_headers : m_tags) << t;
        m_round = m_tags.isEmpty() ? 1000 : m_tags.last().timestamp + 100;
    }
    void start(qint64 now) { m_start = now; }
    void sendDue(qint64 now)
    {
        for (const rtmp::FlvTag &h : std::exchange(m_headers, {}))
            m_stream->sendTag(h);
        while (!m_tags.isEmpty()) {
            rtmp::FlvTag t = m_tags.at(m_next);
            t.timestamp += m_rounds * m_round;
            if (m_start + qint64(t.timestamp) > now)
                return;
            m_stream->sendTag(t);
            if (++m_next == m_tags.size()) {
                m_next = 0;
                ++m_rounds;
            }
        }
    }

private:
    rtmp::NetStream *m_stream;
    QList<rtmp::FlvTag> m_headers, m_tags;
    quint32 m_round = 0;
    quint32 m_rounds = 0;
    qsizetype m_next = 0;
    qint64 m_start = 0;
};

} // namespace crafted
