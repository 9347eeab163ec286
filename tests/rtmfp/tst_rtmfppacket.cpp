// The datagram and chunk codecs on their own: what goes in comes out, and anything damaged,
// short or overlong is refused rather than half read.
#include "TestBytes.h"
#include "rtmfp/Crypto.h"
#include "rtmfp/Packet.h"
#include "rtmfp/Startup.h"

#include <QSet>
#include <QTest>

using namespace rtmfp;

class tst_RtmfpPacket : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sealedPacketOpensToTheSameChunks_data();
    void sealedPacketOpensToTheSameChunks();
    void damagedDatagramIsRefused_data();
    void damagedDatagramIsRefused();
    void chunkFramingIsStrict_data();
    void chunkFramingIsStrict();
    void variableLengthNumbers_data();
    void variableLengthNumbers();
    void dataChunksRoundTrip_data();
    void dataChunksRoundTrip();
    void acknowledgementRanges_data();
    void acknowledgementRanges();
    void sessionKeysMatchAcrossRoles();
    void flowExceptionRoundTrip_data();
    void flowExceptionRoundTrip();
    void keyStockHandsOutFreshKeys();
    void cipherKeptAcrossDatagramsSealsAlike();
    void keptCipherWorksAsAFreshOne_data();
    void keptCipherWorksAsAFreshOne();
    void checksumIsTheWordSum_data();
    void checksumIsTheWordSum();
};

namespace {
// The sum as RFC 1071 defines it, one big-endian word at a time.
quint16 wordByWordChecksum(QByteArrayView d)
{
    quint32 sum = 0;
    for (qsizetype i = 0; i < d.size(); i += 2)
        sum += quint32(quint8(d[i]) << 8) | (i + 1 < d.size() ? quint8(d[i + 1]) : 0);
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return quint16(~sum);
}
} // namespace

void tst_RtmfpPacket::sealedPacketOpensToTheSameChunks_data()
{
    QTest::addColumn<int>("payloadSize");
    for (int n : {0, 1, 10, 11, 12, 13, 29, 1000, 1200})
        QTest::addRow("%d bytes", n) << n;
}

void tst_RtmfpPacket::sealedPacketOpensToTheSameChunks()
{
    QFETCH(int, payloadSize);
    Packet p;
    p.mode = Mode::Initiator;
    p.timestamp = 0x1234;
    p.chunks.append(Chunk{ChunkType::Ping, QByteArray(payloadSize, 'x')});
    p.chunks.append(Chunk{ChunkType::CloseAck, {}});
    const QByteArray key = randomBytes(16);
    const QByteArray d = sealDatagram(key, 0xdeadbeef, writePacket(p));
    QCOMPARE((d.size() - 4) % 16, 0);
    QCOMPARE(datagramSessionId(d), std::optional<quint32>(0xdeadbeef));
    const auto plain = openDatagram(key, d);
    QVERIFY(plain);
    const auto back = parsePacket(*plain);
    QVERIFY(back);
    QCOMPARE(back->mode, Mode::Initiator);
    QCOMPARE(back->timestamp, std::optional<quint16>(0x1234));
    QCOMPARE(back->chunks.size(), 2);
    QCOMPARE(back->chunks[0].payload, QByteArray(payloadSize, 'x'));
    QCOMPARE(back->chunks[1].type, ChunkType::CloseAck);
    QVERIFY(!openDatagram(randomBytes(16), d)); // another key
}

void tst_RtmfpPacket::damagedDatagramIsRefused_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("cut");
    for (int i = 4; i < 52; i += 5)
        QTest::addRow("byte %d changed", i) << i << 0;
    QTest::newRow("one byte short") << -1 << 1;
    QTest::newRow("a block short") << -1 << 16;
    QTest::newRow("header only") << -1 << 48;
}

void tst_RtmfpPacket::damagedDatagramIsRefused()
{
    QFETCH(int, position);
    QFETCH(int, cut);
    Packet p;
    p.chunks.append(Chunk{ChunkType::Ping, QByteArray(30, 'p')});
    QByteArray d = sealDatagram(defaultKey(), 0, writePacket(p));
    QCOMPARE(d.size(), 52);
    if (position >= 0)
        d[position] = char(d.at(position) ^ 0x40);
    d.chop(cut);
    QVERIFY(!openDatagram(defaultKey(), d));
}

void tst_RtmfpPacket::chunkFramingIsStrict_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("chunks"); // -1: refused
    QTest::newRow("empty") << QByteArray() << -1;
    QTest::newRow("mode zero") << QByteArray::fromHex("00") << -1;
    QTest::newRow("no chunks") << QByteArray::fromHex("03") << 0;
    QTest::newRow("timestamp cut") << QByteArray::fromHex("0b12") << -1;
    QTest::newRow("one chunk") << QByteArray::fromHex("0301000261 62") << 1;
    QTest::newRow("length past the end") << QByteArray::fromHex("030100036162") << -1;
    QTest::newRow("length cut") << QByteArray::fromHex("030100") << -1;
    QTest::newRow("padding ends it") << QByteArray::fromHex("03010000ffffff01ffff") << 1;
    QTest::newRow("second chunk short") << QByteArray::fromHex("030100000100") << -1;
}

void tst_RtmfpPacket::chunkFramingIsStrict()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, chunks);
    const auto p = parsePacket(bytes);
    QCOMPARE(p ? int(p->chunks.size()) : -1, chunks);
}

void tst_RtmfpPacket::variableLengthNumbers_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<quint64>("value");
    QTest::newRow("0") << QByteArray::fromHex("00") << true << quint64(0);
    QTest::newRow("127") << QByteArray::fromHex("7f") << true << quint64(127);
    QTest::newRow("128") << QByteArray::fromHex("8100") << true << quint64(128);
    QTest::newRow("16383") << QByteArray::fromHex("ff7f") << true << quint64(16383);
    QTest::newRow("2^62") << QByteArray::fromHex("c080808080808080 00") << true << (quint64(1) << 62);
    QTest::newRow("cut") << QByteArray::fromHex("8180") << false << quint64(0);
    QTest::newRow("ten bytes") << QByteArray::fromHex("81808080808080808000") << false << quint64(0);
}

void tst_RtmfpPacket::variableLengthNumbers()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QFETCH(quint64, value);
    Reader r(bytes);
    quint64 v;
    QCOMPARE(r.vlu(v), valid);
    if (!valid)
        return;
    QCOMPARE(v, value);
    QByteArray out;
    putVlu(out, value);
    QCOMPARE(out, bytes);
}

void tst_RtmfpPacket::dataChunksRoundTrip_data()
{
    QTest::addColumn<int>("fragment");
    QTest::addColumn<QByteArray>("metadata");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("whole with metadata") << int(DataChunk::Whole) << QByteArray("meta") << QByteArray("hello");
    QTest::newRow("begin, empty metadata") << int(DataChunk::Begin) << QByteArray("") << QByteArray(900, 'b');
    QTest::newRow("middle, none") << int(DataChunk::Middle) << QByteArray() << QByteArray(1, '\0');
    QTest::newRow("end, empty data") << int(DataChunk::End) << QByteArray() << QByteArray();
}

void tst_RtmfpPacket::dataChunksRoundTrip()
{
    QFETCH(int, fragment);
    QFETCH(QByteArray, metadata);
    QFETCH(QByteArray, data);
    DataChunk c;
    c.fragment = DataChunk::Fragment(fragment);
    c.flowId = 300;
    c.sequence = 70000;
    c.fsnOffset = 3;
    if (!metadata.isNull())
        c.options.append(Option{0, metadata});
    c.data = data;
    const auto back = parseDataChunk(writeDataChunk(c));
    QVERIFY(back);
    QCOMPARE(back->fragment, c.fragment);
    QCOMPARE(back->flowId, c.flowId);
    QCOMPARE(back->sequence, c.sequence);
    QCOMPARE(back->fsnOffset, c.fsnOffset);
    QCOMPARE(back->options.size(), c.options.size());
    if (!c.options.isEmpty())
        QCOMPARE(back->options.first().value, metadata);
    QCOMPARE(back->data, data);
    // The short form continues it.
    DataChunk n = c;
    n.sequence += 1;
    n.fsnOffset += 1;
    const auto next = parseNextDataChunk(writeNextDataChunk(n), *back);
    QVERIFY(next);
    QCOMPARE(next->sequence, c.sequence + 1);
    QCOMPARE(next->data, data);
    // Every cut of the long form that loses a header field is refused.
    const QByteArray full = writeDataChunk(c);
    for (int len = 0; len < 5; ++len)
        QVERIFY2(!parseDataChunk(full.left(len)), qPrintable(QString::number(len)));
    if (!c.options.isEmpty()) // options without their end marker
        QVERIFY(!parseDataChunk(full.left(full.size() - data.size() - 1)));
}

void tst_RtmfpPacket::acknowledgementRanges_data()
{
    QTest::addColumn<quint64>("cumulative");
    QTest::addColumn<QList<quint64>>("edges");
    QTest::newRow("cumulative only") << quint64(10) << QList<quint64>{};
    QTest::newRow("one range") << quint64(10) << QList<quint64>{12, 12};
    QTest::newRow("three ranges") << quint64(0) << QList<quint64>{2, 5, 9, 9, 200, 300};
}

void tst_RtmfpPacket::acknowledgementRanges()
{
    QFETCH(quint64, cumulative);
    QFETCH(QList<quint64>, edges);
    AckChunk a;
    a.flowId = 4;
    a.bufferBlocks = 64;
    a.cumulative = cumulative;
    for (int i = 0; i + 1 < edges.size(); i += 2)
        a.received.append({edges[i], edges[i + 1]});
    const auto back = parseAck(writeAck(a));
    QVERIFY(back);
    QCOMPARE(back->flowId, a.flowId);
    QCOMPARE(back->bufferBlocks, a.bufferBlocks);
    QCOMPARE(back->cumulative, a.cumulative);
    QCOMPARE(back->received, a.received);
    QByteArray cut = writeAck(a);
    if (!a.received.isEmpty()) {
        cut.chop(1);
        QVERIFY(!parseAck(cut));
    }
}

void tst_RtmfpPacket::sessionKeysMatchAcrossRoles()
{
    DhKey a(14), b(14);
    QVERIFY(a.isValid() && b.isValid());
    const QByteArray ca = writeKeyComponent(14, a.publicKey());
    const QByteArray cb = writeKeyComponent(14, b.publicKey());
    const auto sa = a.sharedSecret(parseKeyComponent(cb)->publicKey);
    const auto sb = b.sharedSecret(parseKeyComponent(ca)->publicKey);
    QVERIFY(sa && sb);
    QCOMPARE(*sa, *sb);
    const SessionKeys init = deriveSessionKeys(*sa, ca, cb, true);
    const SessionKeys resp = deriveSessionKeys(*sb, ca, cb, false);
    QCOMPARE(init.encrypt, resp.decrypt);
    QCOMPARE(init.decrypt, resp.encrypt);
    QVERIFY(init.encrypt != init.decrypt);
    QCOMPARE(init.encrypt.size(), 16);
    // Public numbers outside the group's range give no secret.
    QVERIFY(!a.sharedSecret(QByteArray::fromHex("01")));
    QVERIFY(!a.sharedSecret(QByteArray(256, char(0xff))));
    // Nor does p - 1, the one number of order two.
    QByteArray pMinusOne = QByteArray::fromHex(
        "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD"
        "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
        "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE45B3DC2007CB8A163BF0598DA48361C55D39A69163FA8FD24CF5F"
        "83655D23DCA3AD961C62F356208552BB9ED529077096966D670C354E4ABC9804F1746C08CA18217C32905E462E36CE3B"
        "E39E772C180E86039B2783A2EC07A28FB5C55DF06F4C52C9DE2BCBF6955817183995497CEA956AE515D2261898FA0510"
        "15728E5A8AACAA68FFFFFFFFFFFFFFFF");
    pMinusOne[pMinusOne.size() - 1] = char(0xfe);
    QVERIFY(!a.sharedSecret(pMinusOne));
    QVERIFY(!a.acceptsPublic(pMinusOne));
    pMinusOne[pMinusOne.size() - 1] = char(0xfd);
    QVERIFY(a.acceptsPublic(pMinusOne));
}

void tst_RtmfpPacket::flowExceptionRoundTrip_data()
{
    QTest::addColumn<quint64>("flow");
    QTest::addColumn<quint64>("code");
    QTest::newRow("small") << quint64(3) << quint64(1);
    QTest::newRow("zero code") << quint64(1) << quint64(0);
    QTest::newRow("large numbers") << (quint64(1) << 40) << (quint64(1) << 60);
}

void tst_RtmfpPacket::flowExceptionRoundTrip()
{
    QFETCH(quint64, flow);
    QFETCH(quint64, code);
    const QByteArray bytes = writeFlowException({flow, code});
    const auto back = parseFlowException(bytes);
    QVERIFY(back);
    QCOMPARE(back->flowId, flow);
    QCOMPARE(back->code, code);
    // Cut short or with bytes after it, it is no report.
    QVERIFY(!parseFlowException(bytes.left(bytes.size() - 1)));
    QVERIFY(!parseFlowException(QByteArray(bytes).append(char(0))));
}

void tst_RtmfpPacket::keyStockHandsOutFreshKeys()
{
    DhKeyStock stock(14);
    stock.prepare();
    QSet<QByteArray> seen;
    for (int i = 0; i < 5; ++i) {
        const std::unique_ptr<DhKey> k = stock.take();
        QVERIFY(k && k->isValid());
        QCOMPARE(k->group(), 14);
        QCOMPARE(k->publicKey().size(), 256);
        seen.insert(k->publicKey());
    }
    QCOMPARE(seen.size(), 5); // never one key twice
    stock.waitUntilMade();
    QCOMPARE(stock.madeCount(), 5 + DhKeyStock::kDepth);
}

void tst_RtmfpPacket::cipherKeptAcrossDatagramsSealsAlike()
{
    // Each datagram starts from the zero IV, whether its cipher is new or has sealed others.
    const QByteArray key = randomBytes(16);
    PacketCipher kept(key);
    Packet p;
    p.mode = Mode::Responder;
    p.chunks.append(Chunk{ChunkType::Ping, QByteArray(40, 'x')});
    const QByteArray packet = writePacket(p);
    const QByteArray first = sealDatagram(kept, 7, packet);
    const QByteArray second = sealDatagram(kept, 7, packet);
    QCOMPARE(second, first);
    QCOMPARE(sealDatagram(key, 7, packet), first);
    const auto opened = openDatagram(kept, first);
    QVERIFY(opened);
    QVERIFY(opened->startsWith(packet));
    QVERIFY(openDatagram(kept, second));
}


void tst_RtmfpPacket::checksumIsTheWordSum_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("known"); // the checksum when known by itself, else -1
    // RFC 1071's own example: the words sum to 0xddf2.
    QTest::addRow("rfc 1071") << QByteArray::fromHex("0001f203f4f5f6f7") << int(quint16(~0xddf2));
    QTest::addRow("empty") << QByteArray() << -1;
    QTest::addRow("swapped halves") << QByteArray::fromHex("f6f7f4f5f203000100") << -1;
    QTest::addRow("one byte") << QByteArray::fromHex("ab") << -1;
    // All ones: every addition carries, folded back round more than once.
    QTest::addRow("0xff x 8191") << QByteArray(8191, char(0xff)) << -1;
    QTest::addRow("0xff x 8192") << QByteArray(8192, char(0xff)) << -1;
    // Every length about the 8-byte steps, starting at every offset of a word.
    QByteArray varied(1300, Qt::Uninitialized);
    for (int i = 0; i < varied.size(); ++i)
        varied[i] = char((i * 151 + 7) ^ (i >> 3));
    for (int offset = 0; offset < 8; ++offset)
        for (int length : {1, 2, 3, 7, 8, 9, 15, 16, 17, 23, 31, 1023, 1201, 1290})
            QTest::addRow("offset %d, %d bytes", offset, length) << varied.mid(offset, length) << -1;
}

void tst_RtmfpPacket::checksumIsTheWordSum()
{
    QFETCH(QByteArray, bytes);
    QCOMPARE(checksum(bytes), wordByWordChecksum(bytes));
    QFETCH(int, known);
    if (known >= 0)
        QCOMPARE(int(checksum(bytes)), known);
    // Misaligned in memory as well as in the buffer.
    QByteArray shifted = QByteArray(3, '\0') + bytes;
    QCOMPARE(checksum(QByteArrayView(shifted).sliced(3)), wordByWordChecksum(bytes));
}

void tst_RtmfpPacket::keptCipherWorksAsAFreshOne_data()
{
    QTest::addColumn<QList<int>>("blocks"); // the sizes of the datagrams in turn, in blocks
    QTest::addColumn<bool>("inPlace");
    const QList<int> sizes{1, 1, 2, 65, 3, 1, 512, 7};
    QTest::addRow("in place") << sizes << true;
    QTest::addRow("into another buffer") << sizes << false;
}

void tst_RtmfpPacket::keptCipherWorksAsAFreshOne()
{
    QFETCH(QList<int>, blocks);
    QFETCH(bool, inPlace);
    // SP 800-38A's CBC-AES128 example, its IV folded into the first block: from the zero IV
    // the same cipher text comes out.
    const QByteArray key = QByteArray::fromHex("2b7e151628aed2a6abf7158809cf4f3c");
    const QByteArray known = QByteArray::fromHex("6bc0bce12a459991e134741a7f9e1925ae2d8a571e03ac9c9eb76fac45af8e51");
    const QByteArray knownCipher = QByteArray::fromHex("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2");
    PacketCipher enc(key), dec(key);
    auto run = [&](PacketCipher &c, bool encrypt, const QByteArray &in) {
        QByteArray out = in;
        if (inPlace) {
            out.detach();
            if (!(encrypt ? c.encrypt(out.data(), out.size(), out.data()) : c.decrypt(out.data(), out.size(), out.data())))
                return QByteArray();
        } else if (!(encrypt ? c.encrypt(in.constData(), in.size(), out.data())
                             : c.decrypt(in.constData(), in.size(), out.data()))) {
            return QByteArray();
        }
        return out;
    };
    for (int i = 0; i < blocks.size(); ++i) {
        const QByteArray plain = pattern(blocks[i] * 16, i);
        PacketCipher fresh(key);
        const QByteArray sealed = run(enc, true, plain);
        QCOMPARE(sealed, run(fresh, true, plain));
        QCOMPARE(run(dec, false, sealed), plain);
        // A size the cipher refuses leaves the next datagram as it would be.
        QByteArray odd(17, 'x');
        QVERIFY(!enc.encrypt(odd.constData(), odd.size(), odd.data()));
    }
    QCOMPARE(run(enc, true, known), knownCipher);
    QCOMPARE(run(dec, false, knownCipher), known);
}

QTEST_GUILESS_MAIN(tst_RtmfpPacket)
#include "tst_rtmfppacket.moc"
