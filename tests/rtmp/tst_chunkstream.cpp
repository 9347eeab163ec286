#include "rtmp/ChunkStream.h"

#include <QTest>

#include <algorithm>

using namespace rtmp;

namespace {

RtmpMessage msg(quint8 type, quint32 stream, quint32 ts, int size, quint32 csid = 0, char fill = 0)
{
    RtmpMessage m;
    m.type = type;
    m.streamId = stream;
    m.timestamp = ts;
    m.chunkStreamId = csid;
    m.payload.resize(size);
    for (int i = 0; i < size; ++i)
        m.payload[i] = char(fill + i * 7);
    return m;
}

// Reads every message, applying chunk-size changes and aborts the way the session does.
QList<RtmpMessage> readAll(ChunkReader &r, QString *error = nullptr)
{
    QList<RtmpMessage> out;
    RtmpMessage m;
    for (;;) {
        const auto st = r.next(m);
        if (st == ChunkReader::Status::NeedMore)
            break;
        if (st == ChunkReader::Status::Error) {
            if (error)
                *error = r.errorString();
            break;
        }
        if (m.type == MessageType::SetChunkSize && m.payload.size() == 4)
            r.setChunkSize(readUInt32BE(m.payload.constData()));
        else if (m.type == MessageType::Abort && m.payload.size() == 4)
            r.abortMessage(readUInt32BE(m.payload.constData()));
        out.append(m);
    }
    return out;
}

QByteArray writeAll(ChunkWriter &w, const QList<RtmpMessage> &msgs)
{
    QByteArray out;
    for (const RtmpMessage &m : msgs) {
        if (!w.write(m, out))
            qWarning("message not written");
        if (m.type == MessageType::SetChunkSize)
            w.setChunkSize(readUInt32BE(m.payload.constData()));
    }
    return out;
}

// The messages on the wire at the chunk size (announced first when not the default); *sent gets
// every message the reader must give back.
QByteArray wireFor(const QList<RtmpMessage> &messages, quint32 chunkSize, QList<RtmpMessage> *sent)
{
    ChunkWriter w;
    QByteArray wire;
    if (chunkSize != ChunkWriter::DefaultChunkSize) {
        sent->append(Control::setChunkSize(chunkSize));
        wire += writeAll(w, {sent->last()});
    }
    wire += writeAll(w, messages);
    *sent += messages;
    return wire;
}

QByteArray hex(const char *h)
{
    return QByteArray::fromHex(QByteArray(h).replace(' ', ""));
}

} // namespace

Q_DECLARE_METATYPE(QList<rtmp::RtmpMessage>)

class TestChunkStream : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void inPlaceReading_data() { roundTrip_data(); }
    void inPlaceReading();
    void blocksAreReusedOnceViewsAreGone();
    void headerCompression();
    void knownWireForm_data();
    void knownWireForm();
    void hostileInput_data();
    void hostileInput();
    void abortDropsPartialMessage();
    void pendingBytesAreBounded();
    void writerRefusesWhatCannotBeSent();
};

void TestChunkStream::roundTrip_data()
{
    QTest::addColumn<QList<RtmpMessage>>("messages");
    QTest::addColumn<quint32>("chunkSize");

    QTest::newRow("single small") << QList<RtmpMessage>{msg(20, 0, 0, 30)} << 128u;
    QTest::newRow("exact chunk multiple") << QList<RtmpMessage>{msg(9, 1, 40, 256)} << 128u;
    QTest::newRow("empty payload") << QList<RtmpMessage>{msg(18, 1, 5, 0), msg(18, 1, 9, 0)} << 128u;
    QTest::newRow("chunk size 1") << QList<RtmpMessage>{msg(8, 1, 0, 17), msg(8, 1, 23, 17)} << 1u;
    QTest::newRow("interleaved streams")
        << QList<RtmpMessage>{msg(8, 1, 0, 300),   msg(9, 1, 0, 5000), msg(8, 1, 23, 300),
                              msg(9, 1, 40, 4000), msg(8, 2, 10, 300), msg(9, 1, 80, 4000)}
        << 128u;
    QTest::newRow("timestamps going back")
        << QList<RtmpMessage>{msg(9, 1, 1000, 50), msg(9, 1, 500, 50), msg(9, 1, 500, 50)} << 128u;
    QTest::newRow("two-byte csid") << QList<RtmpMessage>{msg(9, 1, 0, 400, 64), msg(9, 1, 33, 400, 319)}
                                   << 128u;
    QTest::newRow("three-byte csid") << QList<RtmpMessage>{msg(9, 1, 0, 400, 320), msg(9, 1, 33, 400, 65599)}
                                     << 128u;
    QTest::newRow("extended timestamp")
        << QList<RtmpMessage>{msg(9, 1, 0x01000000, 1000), msg(9, 1, 0x01000010, 1000),
                              msg(9, 1, 0x01000020, 1000)}
        << 128u;
    QTest::newRow("extended delta repeated")
        << QList<RtmpMessage>{msg(9, 1, 0, 10), msg(9, 1, 0x01000000, 300), msg(9, 1, 0x02000000, 300),
                              msg(9, 1, 0x03000000, 300)}
        << 128u;
    QTest::newRow("timestamp at field edge")
        << QList<RtmpMessage>{msg(9, 1, 0xFFFFFE, 200), msg(9, 1, 0xFFFFFF, 200), msg(9, 1, 0xFFFFFFFF, 200)}
        << 128u;
    QTest::newRow("large message") << QList<RtmpMessage>{msg(9, 1, 0, 1 << 20)} << 4096u;
    QTest::newRow("chunk size change between messages")
        << QList<RtmpMessage>{msg(9, 1, 0, 1000), Control::setChunkSize(60000), msg(9, 1, 10, 70000),
                              Control::setChunkSize(7), msg(9, 1, 20, 100)}
        << 128u;
}

void TestChunkStream::roundTrip()
{
    QFETCH(QList<RtmpMessage>, messages);
    QFETCH(quint32, chunkSize);

    QList<RtmpMessage> sent;
    const QByteArray wire = wireFor(messages, chunkSize, &sent);

    // All at once, then one byte at a time: a chunk split anywhere must give the same result.
    for (int mode = 0; mode < 2; ++mode) {
        ChunkReader r;
        QList<RtmpMessage> got;
        if (mode == 0) {
            r.append(wire);
            got = readAll(r);
        } else {
            for (char c : std::as_const(wire)) {
                r.append(&c, 1);
                got += readAll(r);
            }
        }
        QVERIFY2(!r.hasError(), qPrintable(r.errorString()));
        QCOMPARE(got.size(), sent.size());
        for (qsizetype i = 0; i < sent.size(); ++i) {
            QCOMPARE(got[i].type, sent[i].type);
            QCOMPARE(got[i].streamId, sent[i].streamId);
            QCOMPARE(got[i].timestamp, sent[i].timestamp);
            QCOMPARE(got[i].payload, sent[i].payload);
            QCOMPARE(got[i].chunkStreamId, sent[i].chunkStreamId
                                               ? sent[i].chunkStreamId
                                               : ChunkWriter::defaultChunkStreamId(sent[i]));
        }
        QCOMPARE(r.bufferedBytes(), 0);
    }
}

void TestChunkStream::inPlaceReading()
{
    // The stream receiver's way: bytes written straight into the reader's space in pieces of
    // every size, media handed out as views of its blocks. Every message is kept to the end,
    // so the views must survive the reads (and new blocks) that follow them.
    QFETCH(QList<RtmpMessage>, messages);
    QFETCH(quint32, chunkSize);

    QList<RtmpMessage> sent;
    const QByteArray wire = wireFor(messages, chunkSize, &sent);

    ChunkReader r;
    r.setMediaViews(true);
    QList<RtmpMessage> got;
    const qsizetype pieces[] = {1, 7, 300, 5000, 70000, 3};
    qsizetype at = 0;
    for (int i = 0; at < wire.size(); ++i) {
        qsizetype room = 0;
        char *into = r.receiveSpace(1, &room);
        QVERIFY(room >= 1);
        const qsizetype n = std::min({room, pieces[i % 6], wire.size() - at});
        memcpy(into, wire.constData() + at, size_t(n));
        r.commit(n);
        at += n;
        got += readAll(r);
    }
    QVERIFY2(!r.hasError(), qPrintable(r.errorString()));
    QCOMPARE(got.size(), sent.size());
    for (qsizetype i = 0; i < sent.size(); ++i) {
        QCOMPARE(got[i].type, sent[i].type);
        QCOMPARE(got[i].timestamp, sent[i].timestamp);
        QCOMPARE(got[i].payload, sent[i].payload);
    }
    QCOMPARE(r.bufferedBytes(), 0);
    // A view changed by its holder becomes a copy of its own: its neighbours stay as they were.
    for (qsizetype i = 0; i + 1 < got.size(); ++i) {
        if (got[i].payload.isEmpty())
            continue;
        got[i].payload[0] = char(~got[i].payload[0]);
        QCOMPARE(got[i + 1].payload, sent[i + 1].payload);
        QVERIFY(got[i].payload != sent[i].payload);
    }
}

void TestChunkStream::blocksAreReusedOnceViewsAreGone()
{
    ChunkWriter w;
    w.setChunkSize(4096);
    QByteArray wire = writeAll(w, {Control::setChunkSize(4096)});
    ChunkReader r;
    r.setMediaViews(true);
    QList<QByteArray> kept, expected;
    char *previous = nullptr;
    bool previousFree = false;
    for (int i = 0; i < 200; ++i) {
        // An audio message in one chunk, a video message over several.
        const QList<RtmpMessage> sent{msg(8, 1, quint32(i * 20), 400, 0, char(i)),
                                      msg(9, 1, quint32(i * 20), 9000, 0, char(i))};
        wire += writeAll(w, sent);
        qsizetype room = 0;
        char *into = r.receiveSpace(wire.size(), &room);
        // Nothing kept from the last two reads: the same block from its start again.
        const bool free = kept.isEmpty();
        if (free && previousFree)
            QCOMPARE(into, previous);
        previous = into;
        previousFree = free;
        memcpy(into, wire.constData(), size_t(wire.size()));
        r.commit(wire.size());
        wire.clear();
        const QList<RtmpMessage> got = readAll(r);
        QCOMPARE(got.last().payload, sent.last().payload);
        // Now and then the media are kept for a while: their bytes must not be written over.
        if (i % 10 >= 5 && i % 10 < 9) {
            for (const RtmpMessage &m : got) {
                if (m.isMedia())
                    kept += m.payload;
            }
            for (const RtmpMessage &m : sent)
                expected += m.payload;
        } else if (i % 10 == 9) {
            kept.clear();
            expected.clear();
        }
        QCOMPARE(kept, expected);
    }
}

void TestChunkStream::headerCompression()
{
    // Same stream, same length and type, same delta: the third header is the one-byte form.
    ChunkWriter w;
    QByteArray a, b, c, d;
    QVERIFY(w.write(msg(8, 1, 100, 10), a));
    QVERIFY(w.write(msg(8, 1, 120, 10), b));
    QVERIFY(w.write(msg(8, 1, 140, 10), c));
    QVERIFY(w.write(msg(8, 1, 150, 12), d));
    QCOMPARE(a.size(), 12 + 10);
    QCOMPARE(uchar(a[0]) >> 6, 0);
    QCOMPARE(b.size(), 4 + 10);
    QCOMPARE(uchar(b[0]) >> 6, 2);
    QCOMPARE(c.size(), 1 + 10);
    QCOMPARE(uchar(c[0]) >> 6, 3);
    QCOMPARE(d.size(), 8 + 12);
    QCOMPARE(uchar(d[0]) >> 6, 1);
}

void TestChunkStream::knownWireForm_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QList<quint32>>("timestamps");
    QTest::addColumn<QList<int>>("sizes");

    // Audio on csid 3: a full header at 1000, a delta of 20, then bare one-byte headers that
    // repeat the delta.
    QTest::newRow("deltas carried by type 3")
        << hex("03 0003e8 000020 08 01000000") + QByteArray(32, 'a') + hex("43 000014 000020 08") +
               QByteArray(32, 'b') + hex("c3") + QByteArray(32, 'c') + hex("c3") + QByteArray(32, 'd')
        << QList<quint32>{1000, 1020, 1040, 1060} << QList<int>{32, 32, 32, 32};
    // A 307-byte video message in three chunks of 128 with one-byte continuation headers.
    QTest::newRow("continuation chunks")
        << hex("04 0003e8 000133 09 01000000") + QByteArray(128, 'v') + hex("c4") + QByteArray(128, 'v') +
               hex("c4") + QByteArray(51, 'v')
        << QList<quint32>{1000} << QList<int>{307};
    // Extended timestamp: the 4-byte field follows the header and every continuation.
    QTest::newRow("extended timestamp on continuations")
        << hex("04 ffffff 000100 09 01000000 12345678") + QByteArray(128, 'x') + hex("c4 12345678") +
               QByteArray(128, 'y')
        << QList<quint32>{0x12345678} << QList<int>{256};
    QTest::newRow("two-byte basic header")
        << hex("00 10 000001 000002 14 00000000 ab cd") << QList<quint32>{1} << QList<int>{2};
    QTest::newRow("three-byte basic header")
        << hex("01 00 01 000001 000002 14 00000000 ab cd") << QList<quint32>{1} << QList<int>{2};
}

void TestChunkStream::knownWireForm()
{
    QFETCH(QByteArray, wire);
    QFETCH(QList<quint32>, timestamps);
    QFETCH(QList<int>, sizes);
    ChunkReader r;
    r.append(wire);
    QString err;
    const QList<RtmpMessage> got = readAll(r, &err);
    QVERIFY2(err.isEmpty(), qPrintable(err));
    QCOMPARE(got.size(), timestamps.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
        QCOMPARE(got[i].timestamp, timestamps[i]);
        QCOMPARE(got[i].payload.size(), sizes[i]);
    }
}

void TestChunkStream::hostileInput_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QString>("errorPart");

    QTest::newRow("continuation on an unknown csid") << hex("c5 00") << "without a first header";
    QTest::newRow("delta header on an unknown csid")
        << hex("45 000001 000004 08 00000000") << "without a first header";
    QTest::newRow("chunk size 0") << hex("02 000000 000004 01 00000000 00000000") << "chunk size";
    QTest::newRow("chunk size over 2^31") << hex("02 000000 000004 01 00000000 80000000") << "chunk size";
    QTest::newRow("huge message length") << hex("03 000000 ffffff 09 01000000") << "over the limit";
    QTest::newRow("new header inside a message")
        << hex("04 000000 000100 09 01000000") + QByteArray(128, 'x') + hex("04 000000 000010 09 01000000")
        << "inside another";
    QTest::newRow("garbage") << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n\r\n") << "";
}

void TestChunkStream::hostileInput()
{
    QFETCH(QByteArray, wire);
    QFETCH(QString, errorPart);
    ChunkLimits limits;
    limits.maxMessageSize = 1 << 20;
    ChunkReader r(limits);
    r.append(wire);
    QString err;
    readAll(r, &err);
    QVERIFY(r.hasError());
    QVERIFY2(err.contains(errorPart), qPrintable(err));
    // The reader stays failed.
    RtmpMessage m;
    r.append(hex("02 000000 000004 05 00000000 00001000"));
    QCOMPARE(r.next(m), ChunkReader::Status::Error);
}

void TestChunkStream::abortDropsPartialMessage()
{
    ChunkWriter w;
    QByteArray full;
    w.write(msg(9, 1, 10, 500, 6), full);
    // First chunk only, then an abort of csid 6 on the control stream, then a new message.
    QByteArray wire = full.left(12 + 128);
    w.write(Control::abort(6), wire);
    ChunkWriter fresh;
    fresh.write(msg(9, 1, 20, 50, 6, 'z'), wire);

    ChunkReader r;
    r.append(wire);
    QString err;
    const QList<RtmpMessage> got = readAll(r, &err);
    QVERIFY2(err.isEmpty(), qPrintable(err));
    QCOMPARE(got.size(), 2);
    QCOMPARE(got[0].type, quint8(MessageType::Abort));
    QCOMPARE(got[1].timestamp, 20u);
    QCOMPARE(got[1].payload, msg(9, 1, 20, 50, 6, 'z').payload);
}

void TestChunkStream::pendingBytesAreBounded()
{
    // Many chunk streams each announcing a big message must not make the reader reserve
    // them all.
    ChunkLimits limits;
    limits.maxMessageSize = 8 << 20;
    limits.maxPendingBytes = 32 << 20;
    ChunkReader r(limits);
    QByteArray wire;
    for (int csid = 3; csid < 20; ++csid) {
        wire.append(char(csid));
        wire += hex("000000 7fffff 09 01000000");
        wire += QByteArray(128, 'q');
    }
    r.append(wire);
    QString err;
    readAll(r, &err);
    QVERIFY2(err.contains("unfinished"), qPrintable(err));

    ChunkLimits few;
    few.maxChunkStreams = 4;
    ChunkReader r2(few);
    QByteArray many;
    for (int csid = 100; csid < 110; ++csid) {
        many.append(char(0));
        many.append(char(csid - 64));
        many += hex("000000 000008 09 01000000") + QByteArray(8, 'q');
    }
    r2.append(many);
    readAll(r2, &err);
    QVERIFY2(err.contains("too many chunk streams"), qPrintable(err));
}

void TestChunkStream::writerRefusesWhatCannotBeSent()
{
    ChunkWriter w;
    QByteArray out;
    QVERIFY(!w.write(msg(9, 1, 0, 0x1000000), out));
    QVERIFY(!w.write(msg(9, 1, 0, 10, 1), out));
    QVERIFY(!w.write(msg(9, 1, 0, 10, 65600), out));
    QVERIFY(out.isEmpty());
}

QTEST_GUILESS_MAIN(TestChunkStream)
#include "tst_chunkstream.moc"
