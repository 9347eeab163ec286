#include "LocalService.h"
#include "core/net/HttpRequestObjects.h"
#include "core/net/HttpService.h"
#include "core/net/PackedFileService.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

class TestHttp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void queryEncoding_data();
    void queryEncoding();
    void replies_data();
    void replies();
    void refusedConnectionIsAFault();
    void oversizedReplyIsAFault();
    void everyEndpointHasItsObject();
    void sharedUrlFieldGoesToLastAddress();
    void packedFiles_data();
    void packedFiles();

private:
    LocalService m_service;
    QNetworkAccessManager m_nam;
};

void TestHttp::initTestCase()
{
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
}

void TestHttp::queryEncoding_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("expected"); // empty: the address is refused

    QTest::newRow("plain") << "http://h/p"
                           << "abc" << QByteArray("http://h/p?k=abc");
    QTest::newRow("separators") << "http://h/p"
                                << "a&b=c#d" << QByteArray("http://h/p?k=a%26b%3Dc%23d");
    QTest::newRow("plus and space") << "http://h/p"
                                    << "a+b c" << QByteArray("http://h/p?k=a%2Bb%20c");
    QTest::newRow("percent") << "http://h/p"
                             << "100%" << QByteArray("http://h/p?k=100%25");
    QTest::newRow("non-ascii") << "http://h/p" << QString::fromUtf8("密码")
                               << QByteArray("http://h/p?k=%E5%AF%86%E7%A0%81");
    QTest::newRow("existing query") << "http://h/p?x=1"
                                    << "v" << QByteArray("http://h/p?x=1&k=v");
    QTest::newRow("port kept") << "http://127.0.0.1:81/p"
                               << "v" << QByteArray("http://127.0.0.1:81/p?k=v");
    QTest::newRow("no host") << "http:///kavant/config/kavant_init.txt"
                             << "v" << QByteArray();
    QTest::newRow("not http") << "file:///etc/passwd"
                              << "v" << QByteArray();
    QTest::newRow("blank") << ""
                           << "v" << QByteArray();
}

void TestHttp::queryEncoding()
{
    QFETCH(QString, base);
    QFETCH(QString, value);
    QFETCH(QByteArray, expected);
    const QUrl url = HttpService::buildUrl(base, {{QStringLiteral("k"), value}});
    if (expected.isEmpty()) {
        QVERIFY(!url.isValid());
        return;
    }
    QCOMPARE(url.toEncoded(), expected);
    // What the server decodes is exactly the value sent.
    if (!base.contains(QLatin1Char('?')))
        QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("k"), QUrl::FullyDecoded), value);
}

void TestHttp::replies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("isResult");
    QTest::addColumn<QString>("text");

    QTest::newRow("json") << QByteArray("{\"a\":\"1\"}") << 200 << 0 << true << "{\"a\":\"1\"}";
    QTest::newRow("blank") << QByteArray("") << 200 << 0 << true << "";
    QTest::newRow("slow") << QByteArray("late") << 200 << 1500 << true << "late";
    QTest::newRow("not found") << QByteArray("missing") << 404 << 0 << false << "";
    QTest::newRow("server error") << QByteArray("oops") << 500 << 0 << false << "";
}

void TestHttp::replies()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(int, delayMs);
    QFETCH(bool, isResult);
    QFETCH(QString, text);

    const QString path =
        QStringLiteral("/t/%1.txt").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
    m_service.putReply(path, body, status, delayMs);
    QString field = m_service.url(path).toString();
    HttpService svc(QStringLiteral("probe"), &m_nam);
    svc.bindUrl(&field);
    QSignalSpy results(&svc, &RequestObject::result);
    QSignalSpy faults(&svc, &RequestObject::fault);
    // A password in the query never surfaces in the fault text.
    const quint64 token = svc.send({{QStringLiteral("Password"), QStringLiteral("s3cret")}});
    QTRY_COMPARE_WITH_TIMEOUT(results.size() + faults.size(), 1, 10000);
    if (isResult) {
        QCOMPARE(results.at(0).at(0).toString(), text);
        QCOMPARE(results.at(0).at(1).toULongLong(), token);
    } else {
        const auto fault = faults.at(0).at(0).value<HttpFault>();
        QCOMPARE(fault.httpStatus, status);
        QVERIFY(!fault.message.isEmpty());
        QVERIFY(!fault.message.contains(QLatin1String("s3cret")));
        QVERIFY(!fault.message.contains(QLatin1String("127.0.0.1")));
    }
}

void TestHttp::refusedConnectionIsAFault()
{
    // A port that was just free and is closed again.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    HttpService svc(QStringLiteral("probe"), &m_nam);
    svc.setUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port));
    QString seen;
    bool faulted = false;
    svc.send({{QStringLiteral("Password"), QStringLiteral("s3cret")}}, nullptr, [&](const HttpFault &f) {
        faulted = true;
        seen = f.message;
    });
    QTRY_VERIFY_WITH_TIMEOUT(faulted, 10000);
    QVERIFY(!seen.contains(QLatin1String("s3cret")));
}

void TestHttp::oversizedReplyIsAFault()
{
    m_service.putReply(QStringLiteral("/t/huge.txt"), QByteArray(HttpService::MaxReplyBytes + 1024, 'x'));
    HttpService svc(QStringLiteral("probe"), &m_nam);
    svc.setUrl(m_service.url(QStringLiteral("/t/huge.txt")).toString());
    QSignalSpy results(&svc, &RequestObject::result);
    QSignalSpy faults(&svc, &RequestObject::fault);
    svc.send();
    QTRY_COMPARE_WITH_TIMEOUT(faults.size(), 1, 20000);
    QCOMPARE(results.size(), 0);
    QCOMPARE(faults.at(0).at(0).value<HttpFault>().message, QStringLiteral("reply too large"));
}

void TestHttp::everyEndpointHasItsObject()
{
    QObject owner;
    RequestUrlState urls;
    HttpRequestObjects objects;
    objects.createRequestObjects(&owner, urls);
    const QList<HttpService *> all = objects.allRequestObjects();
    QSet<QString> names;
    for (HttpService *s : all) {
        QVERIFY(s);
        names.insert(s->name());
    }
    QCOMPARE(names.size(), all.size());
    // Spot checks of the binding: field written, object address follows.
    urls.airConfigServiceURL = QStringLiteral("http://a/kavant/config/kavant_init.txt");
    QCOMPARE(objects.airConfigService->url(), urls.airConfigServiceURL);
    urls.loginServiceURL = QStringLiteral("http://b/kavantweb/login.do");
    QCOMPARE(objects.loginHttpService->url(), urls.loginServiceURL);
    QVERIFY(!objects.enterFreeSessionService->boundUrlField());
    QVERIFY(!objects.getAppraisalListService->boundUrlField());
}

void TestHttp::sharedUrlFieldGoesToLastAddress()
{
    QObject owner;
    RequestUrlState urls;
    HttpRequestObjects objects;
    objects.createRequestObjects(&owner, urls);
    urls.classReviewServiceURL = QStringLiteral("http://first");
    urls.classReviewServiceURL = QStringLiteral("http://second");
    for (HttpService *s : {objects.attendedClassDateService, objects.attendedClassDetailByMonthService,
                           objects.attendedClassURLService})
        QCOMPARE(s->url(), QStringLiteral("http://second"));
}

void TestHttp::packedFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("useOverride");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("isResult");

    QTest::newRow("override read") << "config/kavant_bootstrap.txt" << true
                                   << QByteArray("{\"WEB_HOST\":\"h\"}") << true;
    QTest::newRow("missing packed file") << "config/nothing_here.txt" << false << QByteArray() << false;
    QTest::newRow("escape attempt") << "config/../../etc/passwd" << false << QByteArray() << false;
    QTest::newRow("too large") << "config/kavant_bootstrap.txt" << true
                               << QByteArray(PackedFileService::MaxFileBytes + 1, ' ') << false;
}

void TestHttp::packedFiles()
{
    QFETCH(QString, path);
    QFETCH(bool, useOverride);
    QFETCH(QByteArray, content);
    QFETCH(bool, isResult);
    QTemporaryDir dir;
    PackedFileService svc(QStringLiteral("bundleService"));
    if (useOverride) {
        QFile f(dir.filePath(QStringLiteral("boot.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        svc.overridePath(path, f.fileName());
    }
    svc.setUrl(path);
    QSignalSpy results(&svc, &RequestObject::result);
    QSignalSpy faults(&svc, &RequestObject::fault);
    svc.send();
    // Never answered inside send.
    QCOMPARE(results.size() + faults.size(), 0);
    QTRY_COMPARE(results.size() + faults.size(), 1);
    QCOMPARE(results.size(), isResult ? 1 : 0);
    if (isResult)
        QCOMPARE(results.at(0).at(0).toString().toUtf8(), content);
}

QTEST_GUILESS_MAIN(TestHttp)
#include "tst_http.moc"
