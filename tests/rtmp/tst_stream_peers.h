#pragma once
// Helpers shared by the stream tests: our own server with a small test application, and
// real outside peers (nginx-rtmp, ffmpeg, rtmpdump) started on free loopback ports.

#include "NginxRtmp.h"

#include "rtmp/FlvReader.h"
#include "rtmp/NetConnection.h"
#include "rtmp/NetStream.h"
#include "rtmp/Server.h"
#include "rtmp/ServerApplication.h"
#include "rtmp/ServerConnection.h"
#include "rtmp/ServerSharedObjectService.h"
#include "rtmp/ServerStreamService.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

namespace peers {

class TestApp : public rtmp::ServerApplication
{
public:
    rtmp::ServerStreamService streams;
    rtmp::ServerSharedObjectService objects;
    void installServices(rtmp::ServerConnection *c) override
    {
        streams.attach(c);
        objects.attach(c);
    }
};

inline bool waitForStatus(QSignalSpy &spy, const QString &code, int timeoutMs = 10000)
{
    const auto has = [&] {
        for (const auto &args : spy) {
            if (args.at(0).value<rtmp::AmfValue>()[u"code"].toString() == code)
                return true;
        }
        return false;
    };
    QElapsedTimer t;
    t.start();
    while (!has() && t.elapsed() < timeoutMs)
        QTest::qWait(10);
    return has();
}

inline QStringList codes(const QSignalSpy &spy)
{
    QStringList out;
    for (const auto &args : spy)
        out << args.at(0).value<rtmp::AmfValue>()[u"code"].toString();
    return out;
}

inline bool connectTo(rtmp::NetConnection &nc, const QString &url, int encoding = 3)
{
    QSignalSpy spy(&nc, &rtmp::NetConnection::netStatus);
    nc.setObjectEncoding(encoding);
    nc.connect(url);
    return waitForStatus(spy, QStringLiteral("NetConnection.Connect.Success"));
}

inline QList<rtmp::FlvTag> readFlv(const QString &path, QString *error = nullptr)
{
    QList<rtmp::FlvTag> tags;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return tags;
    rtmp::FlvReader r(&f);
    if (!r.readHeader()) {
        if (error)
            *error = r.errorString();
        return tags;
    }
    rtmp::FlvTag t;
    while (r.readTag(&t) == rtmp::FlvReader::Result::Tag)
        tags.append(t);
    if (error)
        *error = r.errorString();
    return tags;
}

// Audio and video tags with timestamps made relative to the first one: what a relay must keep.
inline QList<rtmp::FlvTag> mediaOnly(const QList<rtmp::FlvTag> &tags)
{
    QList<rtmp::FlvTag> out;
    qint64 first = -1;
    for (rtmp::FlvTag t : tags) {
        if (t.type != rtmp::FlvTag::Audio && t.type != rtmp::FlvTag::Video)
            continue;
        if (first < 0)
            first = t.timestamp;
        t.timestamp -= quint32(first);
        out.append(t);
    }
    return out;
}

inline bool tool(const char *name)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

// Runs a program to its end; the event loop keeps turning meanwhile.
inline int run(const QString &program, const QStringList &args, int timeoutMs = 60000,
               QByteArray *output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(5000))
        return -1;
    QElapsedTimer t;
    t.start();
    while (p.state() != QProcess::NotRunning && t.elapsed() < timeoutMs)
        QTest::qWait(20);
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(2000);
        return -2;
    }
    if (output)
        *output = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -3;
}

// A short FLV from ffmpeg's generated sources: video and audio codecs as named.
inline bool makeFlv(const QString &path, const QString &video, const QString &audio, int seconds = 2)
{
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                     QStringLiteral("error"),        QStringLiteral("-y"),
                     QStringLiteral("-f"),           QStringLiteral("lavfi"),
                     QStringLiteral("-i"),           QStringLiteral("testsrc=size=160x120:rate=15"),
                     QStringLiteral("-f"),           QStringLiteral("lavfi"),
                     QStringLiteral("-i"),           QStringLiteral("sine=frequency=440:sample_rate=44100"),
                     QStringLiteral("-t"),           QString::number(seconds),
                     QStringLiteral("-c:v"),         video,
                     QStringLiteral("-g"),           QStringLiteral("15")};
    if (video == QLatin1String("libx264"))
        args << QStringLiteral("-preset") << QStringLiteral("ultrafast") << QStringLiteral("-pix_fmt")
             << QStringLiteral("yuv420p");
    args << QStringLiteral("-c:a") << audio;
    if (audio == QLatin1String("libspeex"))
        args << QStringLiteral("-ar") << QStringLiteral("16000") << QStringLiteral("-ac")
             << QStringLiteral("1");
    else if (audio == QLatin1String("nellymoser"))
        args << QStringLiteral("-ar") << QStringLiteral("22050") << QStringLiteral("-ac")
             << QStringLiteral("1");
    args << QStringLiteral("-f") << QStringLiteral("flv") << path;
    return run(QStringLiteral("ffmpeg"), args) == 0;
}

// nginx with the RTMP module (the shared starter), its "live" application, and a scratch folder.
class Nginx
{
public:
    // extra: server-block directives beside the "live" application.
    explicit Nginx(const QString &extra = {}) : server(extra) {}
    NginxRtmp server;
    QTemporaryDir dir;
    QString error;
    bool start() { return server.start(&error); }
    QString url(const QString &name = {}) const
    {
        return server.url(QStringLiteral("live")) + (name.isEmpty() ? QString() : u'/' + name);
    }
};

// Collects what a playing NetStream receives. With mediaHandler its audio and video come
// through the stream's media handler (where the connection reads: its media I/O thread), and
// are handed to the test's thread in their order.
struct Receiver
{
    QList<rtmp::FlvTag> tags;
    QList<QPair<QString, QList<rtmp::AmfValue>>> data;
    // Media handler calls on the test's thread and on another one.
    std::atomic<int> mediaHere{0}, mediaElsewhere{0};
    explicit Receiver(rtmp::NetStream *ns, bool mediaHandler = false)
    {
        QObject::connect(ns, &rtmp::NetStream::tagReceived, ns,
                         [this](const rtmp::FlvTag &t) { tags.append(t); });
        if (mediaHandler) {
            QThread *here = QThread::currentThread();
            ns->setMediaHandler([this, ns, here](const rtmp::FlvTag &t) {
                ++(QThread::currentThread() == here ? mediaHere : mediaElsewhere);
                QMetaObject::invokeMethod(ns, [this, t] { tags.append(t); }, Qt::QueuedConnection);
            });
        }
        QObject::connect(ns, &rtmp::NetStream::dataReceived, ns,
                         [this](const QString &h, const QList<rtmp::AmfValue> &a) {
                             data.append({h, a});
                         });
    }
    int media() const
    {
        int n = 0;
        for (const auto &t : tags)
            n += t.type != rtmp::FlvTag::Script;
        return n;
    }
    bool gotData(const QString &handler) const
    {
        for (const auto &d : data) {
            if (d.first == handler)
                return true;
        }
        return false;
    }
};

} // namespace peers
