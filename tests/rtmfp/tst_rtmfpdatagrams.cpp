// Reading datagrams in bulk: a burst the kernel hands over coalesced comes out as the very
// datagrams that were sent, in order, whatever the sender's socket did; what was cut short or
// is too large for a packet is dropped.
#include "TestBytes.h"
#include "rtmfp/DatagramReader.h"

#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <netinet/udp.h>
#endif

using namespace rtmfp;

class tst_RtmfpDatagrams : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void bufferCutIntoSegments_data();
    void bufferCutIntoSegments();
    void datagramsReadAsSent_data();
    void datagramsReadAsSent();
    void floodReadInTurns_data();
    void floodReadInTurns();
};

namespace {

// A non-blocking UDP socket on 127.0.0.1, closed with the fixture.
struct LoopbackSocket
{
    int fd = -1;
    quint16 port = 0;
    LoopbackSocket()
    {
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
            return;
        int room = 1 << 20;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
        socklen_t length = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &length);
        port = ntohs(a.sin_port);
    }
    ~LoopbackSocket()
    {
        if (fd >= 0)
            ::close(fd);
    }
    LoopbackSocket(const LoopbackSocket &) = delete;
    LoopbackSocket &operator=(const LoopbackSocket &) = delete;
};

// The datagrams of one send: as one segmented message (all but the last of one size), or
// one by one.
bool sendAll(const LoopbackSocket &from, quint16 toPort, const QList<QByteArray> &datagrams, bool segmented)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(toPort);
    if (!segmented) {
        for (const QByteArray &d : datagrams)
            if (::sendto(from.fd, d.constData(), size_t(d.size()), 0, reinterpret_cast<sockaddr *>(&to), sizeof to)
                != d.size())
                return false;
        return true;
    }
#ifdef Q_OS_LINUX
    std::vector<iovec> parts;
    for (const QByteArray &d : datagrams)
        parts.push_back(iovec{const_cast<char *>(d.constData()), size_t(d.size())});
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(quint16))] = {};
    msghdr h{};
    h.msg_name = &to;
    h.msg_namelen = sizeof to;
    h.msg_iov = parts.data();
    h.msg_iovlen = parts.size();
    h.msg_control = control;
    h.msg_controllen = sizeof control;
    cmsghdr *c = CMSG_FIRSTHDR(&h);
    c->cmsg_level = IPPROTO_UDP;
    c->cmsg_type = UDP_SEGMENT;
    c->cmsg_len = CMSG_LEN(sizeof(quint16));
    const quint16 segment = quint16(datagrams.first().size());
    memcpy(CMSG_DATA(c), &segment, sizeof segment);
    return ::sendmsg(from.fd, &h, 0) >= 0;
#else
    return false;
#endif
}

QList<QByteArray> datagramsOfSizes(const QList<int> &sizes, int salt)
{
    QList<QByteArray> out;
    for (int size : sizes)
        out.append(pattern(size, salt + int(out.size())));
    return out;
}

} // namespace

void tst_RtmfpDatagrams::bufferCutIntoSegments_data()
{
    QTest::addColumn<int>("received");
    QTest::addColumn<int>("segment");
    QTest::addColumn<bool>("truncated");
    QTest::addColumn<QList<int>>("expected"); // the datagrams' sizes, cut in order from the start

    QTest::newRow("one datagram") << 500 << 0 << false << QList<int>{500};
    QTest::newRow("equal segments") << 3600 << 1200 << false << QList<int>{1200, 1200, 1200};
    QTest::newRow("last segment short") << 3700 << 1200 << false << QList<int>{1200, 1200, 1200, 100};
    QTest::newRow("last segment one byte") << 2401 << 1200 << false << QList<int>{1200, 1200, 1};
    QTest::newRow("one whole segment") << 1200 << 1200 << false << QList<int>{1200};
    QTest::newRow("less than a segment") << 700 << 1200 << false << QList<int>{700};
    QTest::newRow("largest datagram") << int(kMaxDatagram) << 0 << false << QList<int>{int(kMaxDatagram)};
    QTest::newRow("oversized datagram") << int(kMaxDatagram) + 1 << 0 << false << QList<int>{};
    QTest::newRow("oversized segments") << 20000 << int(kMaxDatagram) + 8 << false << QList<int>{};
    QTest::newRow("truncated datagram") << 500 << 0 << true << QList<int>{};
    QTest::newRow("truncated within a segment") << 3000 << 1200 << true << QList<int>{1200, 1200};
    QTest::newRow("truncated at a segment's end") << 2400 << 1200 << true << QList<int>{1200, 1200};
    QTest::newRow("truncated in the first segment") << 700 << 1200 << true << QList<int>{};
}

void tst_RtmfpDatagrams::bufferCutIntoSegments()
{
    QFETCH(int, received);
    QFETCH(int, segment);
    QFETCH(bool, truncated);
    QFETCH(QList<int>, expected);
    const QByteArray buffer = pattern(received, 3);
    QList<QByteArray> got;
    const int n = forEachSegment(QByteArrayView(buffer), segment, truncated, [&](QByteArrayView d) {
        got.append(d.toByteArray());
    });
    QCOMPARE(n, int(expected.size()));
    QCOMPARE(got.size(), expected.size());
    qsizetype at = 0;
    for (qsizetype i = 0; i < got.size(); ++i) {
        QCOMPARE(got[i], buffer.mid(at, expected[i]));
        at += expected[i];
    }
}

void tst_RtmfpDatagrams::datagramsReadAsSent_data()
{
    QTest::addColumn<QList<QList<int>>>("sends"); // each send's datagram sizes
    QTest::addColumn<bool>("segmented");          // each send one segmented message
    QTest::addColumn<bool>("coalesce");           // the reader asks the kernel to coalesce
    QTest::addColumn<int>("room");                // the reader's room for a coalesced burst
    QTest::addColumn<QList<int>>("expected");     // indexes into all datagrams sent, in order

    const QList<QList<int>> frame{{1200, 1200, 1200, 1200, 1200, 300}};
    const QList<int> wholeFrame{0, 1, 2, 3, 4, 5};
    for (bool coalesce : {true, false}) {
        const char *how = coalesce ? "coalesced" : "one by one";
        QTest::addRow("segmented frame, last short, %s", how) << frame << true << coalesce << 65536 << wholeFrame;
        QTest::addRow("segmented equal datagrams, %s", how)
            << QList<QList<int>>{{1000, 1000, 1000, 1000}} << true << coalesce << 65536 << QList<int>{0, 1, 2, 3};
        QTest::addRow("frames and a lone datagram, %s", how)
            << QList<QList<int>>{{1200, 1200, 80}, {64}, {900, 900, 900, 900}} << true << coalesce << 65536
            << QList<int>{0, 1, 2, 3, 4, 5, 6, 7};
        QTest::addRow("sender without segmentation, %s", how)
            << QList<QList<int>>{{100, 1200, 50, int(kMaxDatagram), 1}} << false << coalesce << 65536
            << QList<int>{0, 1, 2, 3, 4};
        QTest::addRow("oversized datagram dropped, %s", how)
            << QList<QList<int>>{{100, int(kMaxDatagram) + 1, 200}} << false << coalesce << 65536
            << QList<int>{0, 2};
    }
    // Room for seven and a bit of eight (the least room there is: one largest datagram): the
    // seven whole ones, the cut one dropped, the next send read as it came.
    QTest::newRow("coalesced burst truncated")
        << QList<QList<int>>{QList<int>(8, 1100), {500}} << true << true << int(kMaxDatagram) + 1
        << QList<int>{0, 1, 2, 3, 4, 5, 6, 8};
}

void tst_RtmfpDatagrams::datagramsReadAsSent()
{
    QFETCH(QList<QList<int>>, sends);
    QFETCH(bool, segmented);
    QFETCH(bool, coalesce);
    QFETCH(int, room);
    QFETCH(QList<int>, expected);

    LoopbackSocket sender, receiver;
    QVERIFY(sender.port && receiver.port);
    DatagramReader reader(room);
    if (coalesce && !reader.coalesce(receiver.fd))
        QSKIP("the kernel does not coalesce UDP");
    QList<QByteArray> sent;
    for (const QList<int> &sizes : sends) {
        const QList<QByteArray> datagrams = datagramsOfSizes(sizes, int(sent.size()));
        if (!sendAll(sender, receiver.port, datagrams, segmented && datagrams.size() > 1))
            QSKIP("the kernel does not segment UDP");
        sent += datagrams;
    }

    QList<QByteArray> got;
    quint16 fromPort = 0;
    const auto take = [&](QByteArrayView d, sockaddr_storage &from, socklen_t) {
        got.append(d.toByteArray());
        fromPort = ntohs(reinterpret_cast<const sockaddr_in *>(&from)->sin_port);
    };
    // Loopback delivers within the send; a few reads leave room for a slow machine.
    int handed = 0;
    for (int round = 0; round < 50 && got.size() < expected.size(); ++round) {
        handed += reader.read(receiver.fd, 256, take);
        if (got.size() < expected.size())
            QTest::qSleep(2);
    }
    handed += reader.read(receiver.fd, 256, take); // nothing more comes
    QCOMPARE(handed, int(got.size()));
    QCOMPARE(got.size(), expected.size());
    for (qsizetype i = 0; i < got.size(); ++i)
        QCOMPARE(got[i], sent[expected[i]]);
    QCOMPARE(fromPort, sender.port);
}

void tst_RtmfpDatagrams::floodReadInTurns_data()
{
    QTest::addColumn<bool>("coalesce");
    QTest::newRow("coalesced") << true;
    QTest::newRow("one by one") << false;
}

// Datagrams sent one by one are read no more than the limit at a time, the rest on the next
// read, none lost or reordered.
void tst_RtmfpDatagrams::floodReadInTurns()
{
    QFETCH(bool, coalesce);
    LoopbackSocket sender, receiver;
    QVERIFY(sender.port && receiver.port);
    DatagramReader reader;
    if (coalesce && !reader.coalesce(receiver.fd))
        QSKIP("the kernel does not coalesce UDP");
    const QList<QByteArray> sent = datagramsOfSizes(QList<int>(40, 200), 0);
    QVERIFY(sendAll(sender, receiver.port, sent, false));
    QList<QByteArray> got;
    const auto take = [&](QByteArrayView d, sockaddr_storage &, socklen_t) { got.append(d.toByteArray()); };
    QList<int> turns;
    for (int round = 0; round < 50 && got.size() < sent.size(); ++round) {
        const int n = reader.read(receiver.fd, 24, take);
        if (n)
            turns.append(n);
        else
            QTest::qSleep(2);
    }
    QCOMPARE(turns, (QList<int>{24, 16}));
    QCOMPARE(got, sent);
}

QTEST_GUILESS_MAIN(tst_RtmfpDatagrams)
#include "tst_rtmfpdatagrams.moc"
