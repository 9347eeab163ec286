// The bytes on the wire, written out by hand from the layouts of RTMFP (packet header, chunk
// types, user data, range acknowledgements, exceptions, the start-up chunks) and of its Flash
// profile (the cipher's checksum and padding, endpoint discriminators, key components, the
// flow metadata of a message stream and a message's header). Each row is checked both ways:
// our writer gives these bytes, our reader gives these fields back.
#include "rtmfp/Crypto.h"
#include "rtmfp/Packet.h"
#include "rtmfp/Startup.h"
#include "rtmp/RtmfpLink.h"
#include "rtmp/RtmpMessage.h"

#include <QTest>

using namespace rtmfp;

namespace {
QByteArray hex(const char *h) { return QByteArray::fromHex(h); }

QByteArray vluBytes(quint64 v)
{
    QByteArray out;
    putVlu(out, v);
    return out;
}
} // namespace

class tst_RtmfpWire : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void chunkTypeCodes();
    void packetHeader_data();
    void packetHeader();
    void datagramChecksumPaddingAndScrambledId();
    void userData_data();
    void userData();
    void nextUserDataContinuesThePrevious();
    void rangeAcknowledgement_data();
    void rangeAcknowledgement();
    void flowExceptionReport_data();
    void flowExceptionReport();
    void startupChunks();
    void discriminatorsAndKeyComponents_data();
    void discriminatorsAndKeyComponents();
    void flowMetadata_data();
    void flowMetadata();
    void metadataReadOrRefused_data();
    void metadataReadOrRefused();
    void messageHeader_data();
    void messageHeader();
};

void tst_RtmfpWire::chunkTypeCodes()
{
    QCOMPARE(ChunkType::IHello, quint8(0x30));
    QCOMPARE(ChunkType::RHello, quint8(0x70));
    QCOMPARE(ChunkType::IIKeying, quint8(0x38));
    QCOMPARE(ChunkType::RIKeying, quint8(0x78));
    QCOMPARE(ChunkType::Ping, quint8(0x01));
    QCOMPARE(ChunkType::PingReply, quint8(0x41));
    QCOMPARE(ChunkType::UserData, quint8(0x10));
    QCOMPARE(ChunkType::NextUserData, quint8(0x11));
    QCOMPARE(ChunkType::AckRanges, quint8(0x51));
    QCOMPARE(ChunkType::FlowException, quint8(0x5e));
    QCOMPARE(ChunkType::SessionClose, quint8(0x0c));
    QCOMPARE(ChunkType::CloseAck, quint8(0x4c));
}

// Flags: TC 0x80, TCR 0x40, TS 0x08, TSE 0x04, mode in the low two bits; then the 16-bit
// timestamp and echo when flagged; then chunks of type, 16-bit length and payload.
void tst_RtmfpWire::packetHeader_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("timeCritical");
    QTest::addColumn<bool>("timeCriticalReverse");
    QTest::addColumn<int>("timestamp"); // -1: absent
    QTest::addColumn<int>("echo");
    QTest::addColumn<int>("chunkType");
    QTest::addColumn<QByteArray>("chunkPayload");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("initiator, timestamp, a ping") << 1 << false << false << 0x1234 << -1 << 0x01 << hex("aabb")
                                                   << hex("09123401" "0002aabb");
    QTest::newRow("responder, time critical, timestamp and echo, a close")
        << 2 << true << false << 0x0001 << 0xfffe << 0x0c << QByteArray() << hex("8e0001fffe" "0c0000");
    QTest::newRow("start-up, no timestamps") << 3 << false << false << -1 << -1 << 0x30 << hex("00")
                                              << hex("03" "30000100");
    // The echo alone (TSE without TS), straight after the flags.
    QTest::newRow("initiator, echo only, a ping reply") << 1 << false << false << -1 << 0xabcd << 0x41
                                                         << hex("01020304") << hex("05abcd" "41000401020304");
    // Both at the ends of their 16 bits: the timestamp first, then the echo.
    QTest::newRow("responder, timestamp and echo at the wrap, an acknowledgement")
        << 2 << false << false << 0xffff << 0x0000 << 0x51 << hex("010203") << hex("0effff0000" "510003010203");
    // TCR is the bit below TC; the reserved bits between it and TS stay clear.
    QTest::newRow("initiator, time critical reverse, timestamp, an acknowledgement")
        << 1 << false << true << 0x0102 << -1 << 0x51 << hex("00") << hex("490102" "51000100");
    QTest::newRow("responder, both notifications, timestamp and echo, user data")
        << 2 << true << true << 0x8000 << 0x0010 << 0x10 << hex("0001") << hex("ce80000010" "1000020001");
    QTest::newRow("responder, time critical reverse alone, no timestamps, a ping")
        << 2 << false << true << -1 << -1 << 0x01 << QByteArray() << hex("42" "010000");
}

void tst_RtmfpWire::packetHeader()
{
    QFETCH(int, mode);
    QFETCH(bool, timeCritical);
    QFETCH(bool, timeCriticalReverse);
    QFETCH(int, timestamp);
    QFETCH(int, echo);
    QFETCH(int, chunkType);
    QFETCH(QByteArray, chunkPayload);
    QFETCH(QByteArray, bytes);
    Packet p;
    p.mode = Mode(mode);
    p.timeCritical = timeCritical;
    p.timeCriticalReverse = timeCriticalReverse;
    if (timestamp >= 0)
        p.timestamp = quint16(timestamp);
    if (echo >= 0)
        p.timestampEcho = quint16(echo);
    p.chunks.append(Chunk{quint8(chunkType), chunkPayload});
    QCOMPARE(writePacket(p), bytes);
    // The cipher's 0xff padding after the last chunk is no chunk.
    const auto back = parsePacket(QByteArray(bytes + QByteArray(5, char(0xff))));
    QVERIFY(back);
    QCOMPARE(int(back->mode), mode);
    QCOMPARE(back->timeCritical, timeCritical);
    QCOMPARE(back->timeCriticalReverse, timeCriticalReverse);
    QCOMPARE(back->timestamp.has_value(), timestamp >= 0);
    QCOMPARE(back->timestampEcho.has_value(), echo >= 0);
    if (timestamp >= 0)
        QCOMPARE(int(*back->timestamp), timestamp);
    if (echo >= 0)
        QCOMPARE(int(*back->timestampEcho), echo);
    QCOMPARE(back->chunks.size(), 1);
    QCOMPARE(int(back->chunks[0].type), chunkType);
    QCOMPARE(back->chunks[0].payload, chunkPayload);
}

// The scrambled session id (the id XOR the first two words of the ciphertext), then under
// AES-128-CBC with a zero IV: the ones' complement checksum of the rest, the packet, 0xff to
// the block.
void tst_RtmfpWire::datagramChecksumPaddingAndScrambledId()
{
    const QByteArray packet = hex("03010000");
    const quint32 id = 0x01020304;
    const QByteArray d = sealDatagram(defaultKey(), id, packet);
    QCOMPARE(d.size(), 4 + 16);
    QCOMPARE(defaultKey(), QByteArray("Adobe Systems 02"));
    auto word = [&](int at) {
        return (quint32(quint8(d[at])) << 24) | (quint32(quint8(d[at + 1])) << 16) | (quint32(quint8(d[at + 2])) << 8)
             | quint8(d[at + 3]);
    };
    QCOMPARE(word(0) ^ word(4) ^ word(8), id);
    PacketCipher cipher(defaultKey());
    QByteArray plain(16, '\0');
    QVERIFY(cipher.decrypt(d.constData() + 4, 16, plain.data()));
    QCOMPARE(plain, hex("fcfe" "03010000" "ffffffffffffffffffff"));
}

// Flags (OPT 0x80, fragment control in 0x30: whole 0, begin 1, end 2, middle 3; ABN 0x02,
// FIN 0x01), flow id, sequence number, forward sequence number offset (VLUs), options ended by
// a zero-length marker when OPT is set, then the data.
void tst_RtmfpWire::userData_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("fragment");
    QTest::addColumn<bool>("abandon");
    QTest::addColumn<bool>("final");
    QTest::addColumn<quint64>("flow");
    QTest::addColumn<quint64>("sequence");
    QTest::addColumn<quint64>("fsnOffset");
    QTest::addColumn<QByteArray>("metadata");  // empty: no options
    QTest::addColumn<quint64>("returnFor");    // 0: no return association option
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("first of a flow: metadata and return association")
        << hex("80020101" "0500544304" "00" "020a05" "00" "1400000000") << 0 << false << false << quint64(2)
        << quint64(1) << quint64(1) << hex("54430400") << quint64(5) << hex("1400000000");
    QTest::newRow("metadata alone") << hex("80010101" "0500544304" "01" "00" "aa") << 0 << false << false
                                    << quint64(1) << quint64(1) << quint64(1) << hex("54430401") << quint64(0)
                                    << hex("aa");
    QTest::newRow("begin") << hex("10010202" "71") << 1 << false << false << quint64(1) << quint64(2)
                           << quint64(2) << QByteArray() << quint64(0) << QByteArray("q");
    QTest::newRow("end") << hex("20010301" "7a") << 2 << false << false << quint64(1) << quint64(3) << quint64(1)
                         << QByteArray() << quint64(0) << QByteArray("z");
    QTest::newRow("middle, two-byte numbers") << hex("30822c876803" "6162") << 3 << false << false << quint64(300)
                                              << quint64(1000) << quint64(3) << QByteArray() << quint64(0)
                                              << QByteArray("ab");
    QTest::newRow("abandoned and final, empty") << hex("03070901") << 0 << true << true << quint64(7) << quint64(9)
                                                << quint64(1) << QByteArray() << quint64(0) << QByteArray();
}

void tst_RtmfpWire::userData()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, fragment);
    QFETCH(bool, abandon);
    QFETCH(bool, final);
    QFETCH(quint64, flow);
    QFETCH(quint64, sequence);
    QFETCH(quint64, fsnOffset);
    QFETCH(QByteArray, metadata);
    QFETCH(quint64, returnFor);
    QFETCH(QByteArray, data);
    DataChunk c;
    c.fragment = DataChunk::Fragment(fragment);
    c.abandon = abandon;
    c.final = final;
    c.flowId = flow;
    c.sequence = sequence;
    c.fsnOffset = fsnOffset;
    if (!metadata.isEmpty())
        c.options.append(Option{0x00, metadata});
    if (returnFor)
        c.options.append(Option{0x0a, vluBytes(returnFor)});
    c.data = data;
    QCOMPARE(writeDataChunk(c), bytes);
    const auto back = parseDataChunk(bytes);
    QVERIFY(back);
    QCOMPARE(int(back->fragment), fragment);
    QCOMPARE(back->abandon, abandon);
    QCOMPARE(back->final, final);
    QCOMPARE(back->flowId, flow);
    QCOMPARE(back->sequence, sequence);
    QCOMPARE(back->fsnOffset, fsnOffset);
    const Option *meta = findOption(back->options, 0x00);
    QCOMPARE(meta ? meta->value : QByteArray(), metadata);
    const Option *assoc = findOption(back->options, 0x0a);
    QCOMPARE(assoc ? assoc->value : QByteArray(), returnFor ? vluBytes(returnFor) : QByteArray());
    QCOMPARE(back->data, data);
}

// The next user data chunk (0x11) has the flags and the data only: the same flow, the next
// sequence number, the offset one more (the forward sequence number unchanged).
void tst_RtmfpWire::nextUserDataContinuesThePrevious()
{
    const auto first = parseDataChunk(hex("30822c876803" "6162"));
    QVERIFY(first);
    const QByteArray bytes = hex("20" "63");
    const auto next = parseNextDataChunk(bytes, *first);
    QVERIFY(next);
    QCOMPARE(next->flowId, quint64(300));
    QCOMPARE(next->sequence, quint64(1001));
    QCOMPARE(next->fsnOffset, quint64(4));
    QCOMPARE(int(next->fragment), int(DataChunk::End));
    QCOMPARE(next->data, QByteArray("c"));
    QCOMPARE(writeNextDataChunk(*next), bytes);
}

// Flow id, buffer blocks available (1024 bytes each), cumulative acknowledgement, then pairs
// of holes minus one and received minus one.
void tst_RtmfpWire::rangeAcknowledgement_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint64>("flow");
    QTest::addColumn<quint64>("blocks");
    QTest::addColumn<quint64>("cumulative");
    QTest::addColumn<QList<quint64>>("ranges"); // first, last, first, last...
    QTest::newRow("cumulative only") << hex("03400a") << quint64(3) << quint64(64) << quint64(10) << QList<quint64>{};
    QTest::newRow("13-14 and 17 above 10") << hex("03400a" "0101" "0100") << quint64(3) << quint64(64)
                                           << quint64(10) << QList<quint64>{13, 14, 17, 17};
    QTest::newRow("256 blocks, 2 above nothing") << hex("018200" "00" "0000") << quint64(1) << quint64(256)
                                                 << quint64(0) << QList<quint64>{2, 2};
}

void tst_RtmfpWire::rangeAcknowledgement()
{
    QFETCH(QByteArray, bytes);
    QFETCH(quint64, flow);
    QFETCH(quint64, blocks);
    QFETCH(quint64, cumulative);
    QFETCH(QList<quint64>, ranges);
    AckChunk a;
    a.flowId = flow;
    a.bufferBlocks = blocks;
    a.cumulative = cumulative;
    for (qsizetype i = 0; i + 1 < ranges.size(); i += 2)
        a.received.append({ranges[i], ranges[i + 1]});
    QCOMPARE(writeAck(a), bytes);
    const auto back = parseAck(bytes);
    QVERIFY(back);
    QCOMPARE(back->flowId, flow);
    QCOMPARE(back->bufferBlocks, blocks);
    QCOMPARE(back->cumulative, cumulative);
    QCOMPARE(back->received, a.received);
}

void tst_RtmfpWire::flowExceptionReport_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint64>("flow");
    QTest::addColumn<quint64>("code");
    QTest::newRow("flow 3, code 1") << hex("0301") << quint64(3) << quint64(1);
    QTest::newRow("flow 300, code 0") << hex("822c00") << quint64(300) << quint64(0);
}

void tst_RtmfpWire::flowExceptionReport()
{
    QFETCH(QByteArray, bytes);
    QFETCH(quint64, flow);
    QFETCH(quint64, code);
    QCOMPARE(writeFlowException({flow, code}), bytes);
    const auto back = parseFlowException(bytes);
    QVERIFY(back);
    QCOMPARE(back->flowId, flow);
    QCOMPARE(back->code, code);
}

// IHello: epd length, epd, tag. RHello: tag length, tag, cookie length, cookie, the responder's
// certificate. IIKeying: the initiator's session id (32 bits), cookie, certificate and key
// component each after its length, a signature. RIKeying: session id, component, signature.
void tst_RtmfpWire::startupChunks()
{
    const QByteArray tag(16, 't');
    const QByteArray epd = hex("0c0a") + "rtmfp://h/a";
    const QByteArray ihello = hex("0d") + epd + tag;
    QCOMPARE(writeIHello({uriDiscriminator(QStringLiteral("rtmfp://h/a")), tag}), ihello);
    auto ih = parseIHello(ihello);
    QVERIFY(ih);
    QCOMPARE(ih->epd, epd);
    QCOMPARE(ih->tag, tag);

    const QByteArray certificate = hex("030e0102"); // one option: extra randomness
    const QByteArray rhello = hex("10") + tag + hex("04") + "cook" + certificate;
    QCOMPARE(writeRHello({tag, "cook", certificate}), rhello);
    auto rh = parseRHello(rhello);
    QVERIFY(rh);
    QCOMPARE(rh->tag, tag);
    QCOMPARE(rh->cookie, QByteArray("cook"));
    QCOMPARE(rh->certificate, certificate);

    const QByteArray component = hex("050d0e050607"); // DH public number option: group 14, 05 06 07
    QCOMPARE(writeKeyComponent(14, hex("050607")), component);
    const QByteArray iikeying = hex("0000002a" "04") + "cook" + hex("04") + certificate + hex("06") + component + "sig";
    IIKeying k;
    k.sessionId = 42;
    k.cookie = "cook";
    k.certificate = certificate;
    k.component = component;
    k.signature = "sig";
    QCOMPARE(writeIIKeying(k), iikeying);
    auto ik = parseIIKeying(iikeying);
    QVERIFY(ik);
    QCOMPARE(ik->sessionId, 42u);
    QCOMPARE(ik->cookie, QByteArray("cook"));
    QCOMPARE(ik->certificate, certificate);
    QCOMPARE(ik->component, component);
    QCOMPARE(ik->signature, QByteArray("sig"));

    const QByteArray rikeying = hex("12345678" "06") + component;
    QCOMPARE(writeRIKeying({0x12345678, component, {}}), rikeying);
    auto rk = parseRIKeying(rikeying);
    QVERIFY(rk);
    QCOMPARE(rk->sessionId, 0x12345678u);
    QCOMPARE(rk->component, component);
}

// Endpoint discriminator options: ancillary data (0x0a, the URI) and the fingerprint (0x0f,
// SHA-256 of the certificate); the key component's ephemeral DH public number (0x0d: group,
// number), whose length grows past one VLU byte for a real number.
void tst_RtmfpWire::discriminatorsAndKeyComponents_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("URI") << uriDiscriminator(QStringLiteral("rtmfp://127.0.0.1/kavant"))
                         << QByteArray(hex("190a") + "rtmfp://127.0.0.1/kavant");
    QTest::newRow("fingerprint") << fingerprintDiscriminator("abc")
                                 << hex("210f" "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    QTest::newRow("group 2, 128-byte number") << writeKeyComponent(2, QByteArray(128, '\x11'))
                                              << QByteArray(hex("81020d02") + QByteArray(128, '\x11'));
}

void tst_RtmfpWire::discriminatorsAndKeyComponents()
{
    QFETCH(QByteArray, encoded);
    QFETCH(QByteArray, bytes);
    QCOMPARE(encoded, bytes);
}

// A message stream's flow: "TC", flags (0x04: a stream id follows; the low two bits the
// receive intent, 0 in the order sent), the stream id as a VLU.
void tst_RtmfpWire::flowMetadata_data()
{
    QTest::addColumn<quint32>("stream");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("NetConnection, stream 0") << 0u << hex("54430400");
    QTest::newRow("stream 5") << 5u << hex("54430405");
    QTest::newRow("stream 300") << 300u << hex("544304822c");
    QTest::newRow("the largest stream id") << 16777215u << hex("54430487ffff7f");
}

void tst_RtmfpWire::flowMetadata()
{
    QFETCH(quint32, stream);
    QFETCH(QByteArray, bytes);
    QCOMPARE(rtmp::RtmfpLink::flowMetadata(stream), bytes);
    quint32 back = 99;
    QVERIFY(rtmp::RtmfpLink::streamOfMetadata(bytes, &back));
    QCOMPARE(back, stream);
}

void tst_RtmfpWire::metadataReadOrRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("stream"); // -1: refused
    QTest::newRow("receive intent: as they arrive") << hex("54430503") << 3;
    QTest::newRow("more after the stream id") << hex("5443040700") << 7;
    QTest::newRow("no stream id flag") << hex("54430003") << -1;
    QTest::newRow("cut after the flags") << hex("544304") << -1;
    QTest::newRow("another signature") << hex("58590400") << -1;
    QTest::newRow("stream id past 24 bits") << hex("54430488808000") << -1;
}

void tst_RtmfpWire::metadataReadOrRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, stream);
    quint32 back = 99;
    QCOMPARE(rtmp::RtmfpLink::streamOfMetadata(bytes, &back), stream >= 0);
    if (stream >= 0)
        QCOMPARE(back, quint32(stream));
}

// A message in a flow: its type (8 bits), its timestamp (32 bits, big-endian), its payload.
void tst_RtmfpWire::messageHeader_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<quint32>("timestamp");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("video") << 9 << 0x01020304u << QByteArray("ab") << hex("0901020304" "6162");
    QTest::newRow("command, timestamp 0") << 20 << 0u << hex("0200") << hex("1400000000" "0200");
    QTest::newRow("audio, empty") << 8 << 0xffffffffu << QByteArray() << hex("08ffffffff");
}

void tst_RtmfpWire::messageHeader()
{
    QFETCH(int, type);
    QFETCH(quint32, timestamp);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, bytes);
    rtmp::RtmpMessage m;
    m.type = quint8(type);
    m.timestamp = timestamp;
    m.streamId = 4;
    m.payload = payload;
    QCOMPARE(rtmp::RtmfpLink::encodeMessage(m), bytes);
    rtmp::RtmpMessage back;
    QVERIFY(rtmp::RtmfpLink::decodeMessage(bytes, 4, &back));
    QCOMPARE(int(back.type), type);
    QCOMPARE(back.timestamp, timestamp);
    QCOMPARE(back.streamId, 4u);
    QCOMPARE(back.payload, payload);
    QVERIFY(!rtmp::RtmfpLink::decodeMessage(bytes.left(4), 4, &back));
}

QTEST_GUILESS_MAIN(tst_RtmfpWire)
#include "tst_rtmfpwire.moc"
