#include "rtmp/Amf0.h"
#include "rtmp/AmfValue.h"

#include <QTest>

#include <thread>
#include <vector>

using namespace rtmp;

// Decoders on threads that end: the names they decoded stay valid after the thread is gone, and
// the threads share the one copy of each name instead of keeping storage of their own that their
// end would lose. A program of its own, so the decoders' shared storage starts empty.
class TestAmfThreads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void namesOutliveTheirThread();
};

void TestAmfThreads::namesOutliveTheirThread()
{
    const QByteArray message =
        Amf0Writer::encode(AmfValue::object({{"level", "status"}, {"code", "NetStream.Play.Start"}}));
    constexpr int Threads = 20;
    std::vector<AmfValue> decoded(Threads);
    for (int i = 0; i < Threads; ++i) {
        // One after the other: each thread has ended before the next one starts.
        std::thread([&decoded, &message, i] { decoded[size_t(i)] = Amf0Reader::decode(message); }).join();
    }
    const AmfValue here = Amf0Reader::decode(message);
    const QString level = here.member("level").toString();
    QCOMPARE(level, QStringLiteral("status"));
    for (const AmfValue &v : decoded) {
        QCOMPARE(v.keys(), QStringList({QStringLiteral("level"), QStringLiteral("code")}));
        QCOMPARE(v.member("code").toString(), QStringLiteral("NetStream.Play.Start"));
        const QString theirs = v.member("level").toString();
        QCOMPARE(theirs, level);
        // The same storage as every other thread's: nothing of it belonged to the ended thread.
        QCOMPARE(static_cast<const void *>(theirs.constData()), static_cast<const void *>(level.constData()));
    }
}

QTEST_GUILESS_MAIN(TestAmfThreads)
#include "tst_amfthreads.moc"
