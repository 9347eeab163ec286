#include "rtmp/FlvReader.h"
#include "rtmp/FlvWriter.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using rtmp::FlvReader;
using rtmp::FlvTag;
using rtmp::FlvWriter;

namespace {
FlvTag tag(quint8 type, quint32 ts, const QByteArray &data)
{
    return FlvTag{type, ts, data};
}

QByteArray sampleFile(const QList<FlvTag> &tags)
{
    QByteArray out = FlvWriter::encodeHeader(true, true);
    for (const FlvTag &t : tags)
        out += FlvWriter::encodeTag(t);
    return out;
}

QList<FlvTag> sampleTags()
{
    return {tag(FlvTag::Script, 0, QByteArray("\x02\x00\x0aonMetaData\x05", 14)),
            tag(FlvTag::Video, 0,
                QByteArray("\x17\x00\x00\x00\x00"
                           "avcC",
                           9)),
            tag(FlvTag::Audio, 0, QByteArray("\xaf\x00\x12\x10", 4)),
            tag(FlvTag::Video, 40,
                QByteArray("\x27\x01"
                           "frame",
                           7)),
            tag(FlvTag::Audio, 46,
                QByteArray("\xaf\x01"
                           "aac",
                           5)),
            tag(FlvTag::Video, 2000,
                QByteArray("\x17\x01"
                           "key2",
                           6)),
            // beyond 24 bits: the extension byte carries the high part
            tag(FlvTag::Video, 0x01234567,
                QByteArray("\x17\x01"
                           "key3",
                           6))};
}

QList<FlvTag> readAll(const QByteArray &bytes, QString *error)
{
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    FlvReader reader(&buf);
    QList<FlvTag> tags;
    if (!reader.readHeader()) {
        *error = reader.errorString();
        return tags;
    }
    FlvTag t;
    FlvReader::Result r;
    while ((r = reader.readTag(&t)) == FlvReader::Result::Tag)
        tags.append(t);
    if (r == FlvReader::Result::Error)
        *error = reader.errorString();
    return tags;
}
} // namespace

class TestFlv : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTrip()
    {
        QString error;
        const QList<FlvTag> tags = readAll(sampleFile(sampleTags()), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(tags, sampleTags());
    }

    void headerFlags()
    {
        QBuffer buf;
        buf.setData(FlvWriter::encodeHeader(true, false));
        buf.open(QIODevice::ReadOnly);
        FlvReader reader(&buf);
        QVERIFY(reader.readHeader());
        QVERIFY(reader.hasAudio());
        QVERIFY(!reader.hasVideo());
        FlvTag t;
        QCOMPARE(reader.readTag(&t), FlvReader::Result::End);
    }

    void hostile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("goodTags");
        const QByteArray good = sampleFile(sampleTags().mid(0, 2));
        QByteArray hugeSize = sampleFile({tag(FlvTag::Video, 0, "x")});
        hugeSize[13 + 1] = char(0xff); // size field says 16 MB
        QByteArray encrypted = sampleFile({tag(FlvTag::Video, 0, "x")});
        encrypted[13] = char(0x20 | 9);
        QByteArray badOffset = good;
        badOffset[5] = char(0x7f);
        QByteArray smallOffset = good;
        smallOffset[8] = 3;
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("not flv") << QByteArray("<html>hello</html>") << 0;
        QTest::newRow("version 2") << QByteArray("FLV\x02\x05\x00\x00\x00\x09\x00\x00\x00\x00", 13) << 0;
        QTest::newRow("header cut") << good.left(7) << 0;
        QTest::newRow("offset past end") << badOffset << 0;
        QTest::newRow("offset inside header") << smallOffset << 0;
        QTest::newRow("tag header cut") << good.left(good.size() - 20) << 1;
        QTest::newRow("tag body cut") << good.left(good.size() - 6) << 1;
        QTest::newRow("size beyond file") << hugeSize << 0;
        QTest::newRow("encrypted") << encrypted << 0;
    }
    void hostile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, goodTags);
        QString error;
        const QList<FlvTag> tags = readAll(bytes, &error);
        QVERIFY(!error.isEmpty());
        QCOMPARE(tags.size(), goodTags);
    }

    void lastTrailerMissingStillReads()
    {
        // Some recorders stop before the final previous-tag-size.
        QByteArray bytes = sampleFile(sampleTags().mid(0, 3));
        bytes.chop(4);
        QString error;
        QCOMPARE(readAll(bytes, &error).size(), 3);
        QVERIFY(error.isEmpty());
    }

    void seekPoints_data()
    {
        QTest::addColumn<quint32>("target");
        QTest::addColumn<quint32>("expected");
        QTest::newRow("start") << 0u << 0u;
        QTest::newRow("between keys") << 1500u << 0u;
        QTest::newRow("on key") << 2000u << 2000u;
        QTest::newRow("past end") << 0x7fffffffu << 0x01234567u;
    }
    void seekPoints()
    {
        QFETCH(quint32, target);
        QFETCH(quint32, expected);
        QBuffer buf;
        buf.setData(sampleFile(sampleTags()));
        buf.open(QIODevice::ReadOnly);
        FlvReader reader(&buf);
        QVERIFY(reader.readHeader());
        QList<rtmp::FlvSeekPoint> points;
        quint32 last = 0;
        QVERIFY(reader.scan(&points, &last));
        QCOMPARE(last, 0x01234567u);
        quint32 at = 0;
        const qint64 offset = rtmp::flvSeekOffset(points, target, &at);
        QCOMPARE(at, expected);
        QVERIFY(reader.seek(offset));
        FlvTag t;
        QCOMPARE(reader.readTag(&t), FlvReader::Result::Tag);
        QVERIFY(t.isVideoKeyFrame());
        QCOMPARE(t.timestamp, expected);
    }

    void audioOnlySeekPoints()
    {
        QList<FlvTag> tags;
        for (quint32 ts = 0; ts < 3000; ts += 23)
            tags.append(tag(FlvTag::Audio, ts,
                            "\x2a"
                            "nelly"));
        QBuffer buf;
        buf.setData(sampleFile(tags));
        buf.open(QIODevice::ReadOnly);
        FlvReader reader(&buf);
        QVERIFY(reader.readHeader());
        QList<rtmp::FlvSeekPoint> points;
        quint32 last = 0;
        QVERIFY(reader.scan(&points, &last));
        QVERIFY(!points.isEmpty());
        quint32 at = 0;
        reader.seek(rtmp::flvSeekOffset(points, 2100, &at));
        QVERIFY(at <= 2100 && at + 600 > 2100);
        FlvTag t;
        QCOMPARE(reader.readTag(&t), FlvReader::Result::Tag);
        QCOMPARE(t.timestamp, at);
    }

    void append_data()
    {
        QTest::addColumn<QByteArray>("existing");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("keptTags");
        QTest::addColumn<quint32>("lastTs");
        const QByteArray three = sampleFile(sampleTags().mid(0, 5));
        QTest::newRow("new file") << QByteArray() << true << 0 << 0u;
        QTest::newRow("whole file") << three << true << 5 << 46u;
        QTest::newRow("cut mid tag") << three.left(three.size() - 6) << true << 4 << 40u;
        QTest::newRow("cut trailer") << three.left(three.size() - 2) << true << 5 << 46u;
        QTest::newRow("not flv") << QByteArray("precious notes") << false << 0 << 0u;
    }
    void append()
    {
        QFETCH(QByteArray, existing);
        QFETCH(bool, ok);
        QFETCH(int, keptTags);
        QFETCH(quint32, lastTs);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("rec.flv"));
        if (!existing.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(existing);
        }
        QFile file(path);
        quint32 last = 99;
        QString error;
        QCOMPARE(FlvWriter::openForAppend(&file, &last, &error), ok);
        if (!ok) {
            QVERIFY(!error.isEmpty());
            file.close();
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), existing); // left untouched
            return;
        }
        QCOMPARE(last, lastTs);
        FlvWriter writer(&file);
        QVERIFY(writer.writeTag(tag(FlvTag::Audio, last + 10, "\xaf\x01new")));
        file.close();
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QString readError;
        const QList<FlvTag> tags = readAll(f.readAll(), &readError);
        QVERIFY2(readError.isEmpty(), qPrintable(readError));
        QCOMPARE(tags.size(), keptTags + 1);
        QCOMPARE(tags.mid(0, keptTags), sampleTags().mid(0, keptTags));
        QCOMPARE(tags.last().data, QByteArray("\xaf\x01new"));
    }
};

QTEST_GUILESS_MAIN(TestFlv)
#include "tst_flv.moc"
