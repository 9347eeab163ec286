/*
 * Checks RtmpAddress::parse against two tables: addresses it must split into fields and texts it
 * must refuse. Qt Test pairs each test slot with the slot of the same name plus _data, and runs
 * the test once per row. Columns are looked up by name, so a renamed column must change in both
 * slots.
 */
#include "rtmp/RtmpAddress.h"

#include <QTest>

using namespace rtmp;

class TestAddress : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void invalid_data();
    void invalid();
};

void TestAddress::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("app");
    QTest::addColumn<QString>("tcUrl");
    QTest::addColumn<QString>("appName");
    QTest::addColumn<QString>("instance");
    QTest::addColumn<bool>("relay");

    // Without a port the result is 1935; app keeps the whole path, and appName and instance are
    // its parts around the slash.
    QTest::newRow("direct") << "rtmp://media.example/kavant/room1_77"
                            << "media.example" << 1935 << "kavant/room1_77"
                            << "rtmp://media.example/kavant/room1_77"
                            << "kavant"
                            << "room1_77" << false;
    // A single path segment is still valid and leaves the instance empty.
    QTest::newRow("port") << "rtmp://10.0.0.1:1936/live"
                          << "10.0.0.1" << 1936 << "live"
                          << "rtmp://10.0.0.1:1936/live"
                          << "live"
                          << "" << false;
    // The default port depends on the scheme: rtmpt gives 80, and tcUrl does not gain a ":80".
    QTest::newRow("tunnel default port") << "rtmpt://host/kavant/r"
                                         << "host" << 80 << "kavant/r"
                                         << "rtmpt://host/kavant/r"
                                         << "kavant"
                                         << "r" << false;
    // The scheme is matched in any case but written in lower case in tcUrl.
    QTest::newRow("upper-case scheme") << "RTMP://host/app/inst"
                                       << "host" << 1935 << "app/inst"
                                       << "rtmp://host/app/inst"
                                       << "app"
                                       << "inst" << false;
    // The split is at the first slash, so "app/a/b" gives "app" and "a/b".
    QTest::newRow("deep instance") << "rtmp://host/app/a/b"
                                   << "host" << 1935 << "app/a/b"
                                   << "rtmp://host/app/a/b"
                                   << "app"
                                   << "a/b" << false;
    // The brackets are stripped from host but kept in tcUrl, where they set the address apart from
    // the port.
    QTest::newRow("ipv6") << "rtmp://[::1]:1940/app"
                          << "::1" << 1940 << "app"
                          << "rtmp://[::1]:1940/app"
                          << "app"
                          << "" << false;
    // Host and port come from the outer address, appName and instance from the one after the
    // question mark. app keeps that inner address whole, question mark included.
    QTest::newRow("relay") << "rtmp://proxy.example/?rtmp://inner.example/kavant/room_5"
                           << "proxy.example" << 1935 << "?rtmp://inner.example/kavant/room_5"
                           << "rtmp://proxy.example/?rtmp://inner.example/kavant/room_5"
                           << "kavant"
                           << "room_5" << true;
    QTest::newRow("relay over tunnel") << "rtmpt://proxy:8080/?rtmp://10.1.1.1/kavant/r"
                                       << "proxy" << 8080 << "?rtmp://10.1.1.1/kavant/r"
                                       << "rtmpt://proxy:8080/?rtmp://10.1.1.1/kavant/r"
                                       << "kavant"
                                       << "r" << true;
    // Accepted as a direct address, though the invalid table refuses this scheme as a relay
    // target.
    QTest::newRow("rtmfp parses") << "rtmfp://host/kavant/r"
                                  << "host" << 1935 << "kavant/r"
                                  << "rtmfp://host/kavant/r"
                                  << "kavant"
                                  << "r" << false;
}

void TestAddress::parse()
{
    QFETCH(QString, text);
    const RtmpAddress a = RtmpAddress::parse(text);
    // A failure here leaves the function, so fields are compared only for a valid address, and the
    // parser's own error is printed.
    QVERIFY2(a.valid, qPrintable(a.error));
    QTEST(a.host, "host");
    // The cast matches the int column, since QTEST needs the same type on both sides.
    QTEST(int(a.port), "port");
    QTEST(a.app, "app");
    QTEST(a.tcUrl, "tcUrl");
    QTEST(a.appName, "appName");
    QTEST(a.instance, "instance");
    QTEST(a.relay, "relay");
}

void TestAddress::invalid_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("blank") << "   ";
    QTest::newRow("no scheme") << "host/app";
    QTest::newRow("other scheme") << "http://host/app";
    QTest::newRow("no host") << "rtmp:///app";
    QTest::newRow("no app") << "rtmp://host/";
    QTest::newRow("no path") << "rtmp://host";
    QTest::newRow("port zero") << "rtmp://host:0/app";
    // 70000 is above 65535, the largest port number.
    QTest::newRow("port too big") << "rtmp://host:70000/app";
    QTest::newRow("port text") << "rtmp://host:abc/app";
    QTest::newRow("user info") << "rtmp://user:pw@host/app";
    QTest::newRow("relay to nothing") << "rtmp://proxy/?";
    QTest::newRow("relay to rtmfp") << "rtmp://proxy/?rtmfp://host/kavant/r";
    QTest::newRow("relay without app") << "rtmp://proxy/?rtmp://host/";
}

void TestAddress::invalid()
{
    QFETCH(QString, text);
    const RtmpAddress a = RtmpAddress::parse(text);
    QVERIFY(!a.valid);
    // A refusal must also explain itself with a non-empty error.
    QVERIFY(!a.error.isEmpty());
}

QTEST_GUILESS_MAIN(TestAddress)
#include "tst_address.moc"
