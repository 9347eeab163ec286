#include "rtmp/FlvPlayback.h"
#include "rtmp/FlvWriter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using rtmp::FlvPlayback;
using rtmp::FlvTag;

Q_DECLARE_METATYPE(rtmp::FlvTag)

namespace {
// 3 s of video at 25 fps with a key frame every second, audio every 46 ms, metadata first.
QString writeSample(const QTemporaryDir &dir, quint32 offset = 0)
{
    const QString path = dir.filePath(QStringLiteral("sample.flv"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    rtmp::FlvWriter w(&f);
    w.writeHeader(true, true);
    w.writeTag({FlvTag::Script, offset, QByteArray("\x02\x00\x0aonMetaData\x05", 14)});
    w.writeTag({FlvTag::Video, offset,
                QByteArray("\x17\x00\x00\x00\x00"
                           "cfg",
                           8)});
    w.writeTag({FlvTag::Audio, offset, QByteArray("\xaf\x00\x12\x10", 4)});
    for (quint32 t = 0, a = 0; t < 3000; t += 40) {
        for (; a <= t; a += 46)
            w.writeTag({FlvTag::Audio, offset + a,
                        QByteArray("\xaf\x01"
                                   "a",
                                   3)});
        const bool key = t % 1000 == 0;
        w.writeTag({FlvTag::Video, offset + t,
                    QByteArray(key ? "\x17\x01"
                                     "k"
                                   : "\x27\x01"
                                     "i",
                               3)});
    }
    return path;
}

QList<FlvTag> tags(const QSignalSpy &spy)
{
    QList<FlvTag> out;
    for (const auto &args : spy)
        out.append(args.at(0).value<FlvTag>());
    return out;
}
} // namespace

class TestFlvPlayback : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<FlvTag>(); }

    void playsWholeFileInOrderAtItsPace()
    {
        QTemporaryDir dir;
        FlvPlayback p;
        QString error;
        QVERIFY(p.open(writeSample(dir), &error));
        QCOMPARE(p.duration(), 2960u);
        p.setLead(100);
        QSignalSpy got(&p, &FlvPlayback::tag);
        QSignalSpy done(&p, &FlvPlayback::finished);
        p.start(0);
        QTest::qWait(500);
        QVERIFY(!got.isEmpty());
        QVERIFY(tags(got).last().timestamp < 1500); // paced, not dumped
        QVERIFY(done.wait(6000));
        const QList<FlvTag> all = tags(got);
        QCOMPARE(all.first().type, quint8(FlvTag::Script));
        for (qsizetype i = 1; i < all.size(); ++i)
            QVERIFY(all[i].timestamp >= all[i - 1].timestamp);
        QCOMPARE(all.last().timestamp, 2960u);
    }

    void startsAtKeyFrameWithHeaders_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<quint32>("firstFrame");
        QTest::newRow("on a key") << qint64(1000) << 1000u;
        QTest::newRow("between keys") << qint64(2500) << 2000u;
    }
    void startsAtKeyFrameWithHeaders()
    {
        QFETCH(qint64, start);
        QFETCH(quint32, firstFrame);
        QTemporaryDir dir;
        FlvPlayback p;
        QString error;
        QVERIFY(p.open(writeSample(dir), &error));
        QSignalSpy got(&p, &FlvPlayback::tag);
        p.start(start);
        QTRY_VERIFY(got.size() > 4);
        const QList<FlvTag> t = tags(got);
        QCOMPARE(t[0].type, quint8(FlvTag::Script));
        QVERIFY(t[1].isSequenceHeader() && t[2].isSequenceHeader());
        QVERIFY(t[3].isVideoKeyFrame());
        QCOMPARE(t[3].timestamp, firstFrame);
        QCOMPARE(t[1].timestamp, firstFrame);
    }

    void pauseSeekResumeAndLength()
    {
        QTemporaryDir dir;
        FlvPlayback p;
        QString error;
        QVERIFY(p.open(writeSample(dir, 5000), &error));
        p.setLead(0);
        QSignalSpy got(&p, &FlvPlayback::tag);
        QSignalSpy done(&p, &FlvPlayback::finished);
        p.start(0, 400);
        QVERIFY(done.wait(3000));
        QVERIFY(tags(got).last().timestamp <= 5400); // a file starting late still plays at once
        got.clear();

        p.start(0);
        QTRY_VERIFY(!got.isEmpty());
        p.pause();
        const qsizetype n = got.size();
        QTest::qWait(150);
        QCOMPARE(got.size(), n);
        // seek while paused: only the position and the headers move
        QCOMPARE(p.seek(7100), 7000u);
        QCOMPARE(p.position(), 7000u);
        QTest::qWait(50);
        for (const FlvTag &t : tags(got).mid(n))
            QVERIFY(t.type == FlvTag::Script || t.isSequenceHeader());
        got.clear();
        p.resume();
        QTRY_VERIFY(!got.isEmpty() && tags(got).last().type != FlvTag::Script && got.size() > 3);
        const QList<FlvTag> after = tags(got);
        bool sawKey = false;
        for (const FlvTag &t : after) {
            if (t.isVideoKeyFrame()) {
                QCOMPARE(t.timestamp, 7000u);
                sawKey = true;
                break;
            }
        }
        QVERIFY(sawKey);
    }

    void refusesDamagedFiles()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bad.flv"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("not a video");
        f.close();
        FlvPlayback p;
        QString error;
        QVERIFY(!p.open(path, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!p.open(dir.filePath(QStringLiteral("missing.flv")), &error));
    }
};

QTEST_GUILESS_MAIN(TestFlvPlayback)
#include "tst_flvplayback.moc"
