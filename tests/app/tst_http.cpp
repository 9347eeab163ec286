/*
 * Runs the request layer against test servers, checking how addresses are built, how replies
 * become results or faults, and what is refused. Qt Test calls the slots in order and feeds the
 * rows of a _data slot to the slot of the same name. The three servers start once and live for the
 * whole run, so tests that script the two HostileHost members clear them first, while tests on
 * m_service use paths of their own. A typical test scripts an answer, points a service at it,
 * attaches signal spies, sends, and then runs the event loop until a result or fault arrives.
 * Other slots check address building and URL field binding without sending.
 */
#include "HostileHost.h"
#include "LocalService.h"
#include "core/net/HttpRequestObjects.h"
#include "core/net/HttpService.h"
#include "core/net/PackedFileService.h"
#include "features/lessons/RemoteMedia.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

// Qt Test uses one instance for the whole run, so whatever a row leaves in a member is still there
// for the next row.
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
    void redirects_data();
    void redirects();
    void timeBounds_data();
    void timeBounds();
    void picturesStayOnTheirHost_data();
    void picturesStayOnTheirHost();
    void everyEndpointHasItsObject();
    void sharedUrlFieldGoesToLastAddress();
    void packedFiles_data();
    void packedFiles();

private:
    LocalService m_service;
    HostileHost m_host;
    // Plays the foreign host: tests redirect towards it and then check that its list of requests
    // stayed empty.
    HostileHost m_other;
    // Shared by the services and the picture loader, which are locals of the tests and so are gone
    // before it. Being the last member, it is destroyed before the servers.
    QNetworkAccessManager m_nam;
};

void TestHttp::initTestCase()
{
    // A failed check here makes Qt Test skip the test slots, so they can take running servers for
    // granted.
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    QVERIFY(m_host.start());
    QVERIFY(m_other.start());
}

void TestHttp::queryEncoding_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("expected"); // empty: the address is refused

    QTest::newRow("plain") << "http://h/p"
                           << "abc" << QByteArray("http://h/p?k=abc");
    // Unescaped, & would start another item and # would start the fragment, so the server would
    // get only part of the value.
    QTest::newRow("separators") << "http://h/p"
                                << "a&b=c#d" << QByteArray("http://h/p?k=a%26b%3Dc%23d");
    // Form decoders read a bare + as a space, so a real plus has to travel as %2B and the space as
    // %20.
    QTest::newRow("plus and space") << "http://h/p"
                                    << "a+b c" << QByteArray("http://h/p?k=a%2Bb%20c");
    QTest::newRow("percent") << "http://h/p"
                             << "100%" << QByteArray("http://h/p?k=100%25");
    // Two characters of three UTF-8 bytes each, hence six escapes.
    QTest::newRow("non-ascii") << "http://h/p" << QString::fromUtf8("密码")
                               << QByteArray("http://h/p?k=%E5%AF%86%E7%A0%81");
    // The base already has a query, so the new item is joined with & and the existing x=1 stays in
    // front.
    QTest::newRow("existing query") << "http://h/p?x=1"
                                    << "v" << QByteArray("http://h/p?x=1&k=v");
    QTest::newRow("port kept") << "http://127.0.0.1:81/p"
                               << "v" << QByteArray("http://127.0.0.1:81/p?k=v");
    // Three slashes leave the host part empty. The path alone does not make a usable address, so
    // it is refused.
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
        // Refusal shows as an invalid QUrl. There is nothing to encode or decode then, so the row
        // ends here.
        QVERIFY(!url.isValid());
        return;
    }
    // Compares the encoded bytes, because QUrl::toString decodes some escapes for display and
    // would hide a difference.
    QCOMPARE(url.toEncoded(), expected);
    // What the server decodes is exactly the value sent.
    if (!base.contains(QLatin1Char('?')))
        QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("k"), QUrl::FullyDecoded), value);
}

// The text column is read only for rows that end in a result; for the 404 and 500 rows it is a
// filler.
void TestHttp::replies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("isResult");
    QTest::addColumn<QString>("text");

    QTest::newRow("json") << QByteArray("{\"a\":\"1\"}") << 200 << 0 << true << "{\"a\":\"1\"}";
    // An empty body with status 200 is still a result, one that carries an empty string.
    QTest::newRow("blank") << QByteArray("") << 200 << 0 << true << "";
    // The reply is held back for 1.5 s and must still arrive as a result, so the default time
    // limits have to allow such a pause.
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

    // The path comes from the row name, so rows never share a reply: "not found" becomes
    // /t/not_found.txt.
    const QString path =
        QStringLiteral("/t/%1.txt").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
    m_service.putReply(path, body, status, delayMs);
    // The service is bound to the address of this variable, so it is declared before svc and
    // outlives it.
    QString field = m_service.url(path).toString();
    HttpService svc(QStringLiteral("probe"), &m_nam);
    svc.bindUrl(&field);
    QSignalSpy results(&svc, &RequestObject::result);
    QSignalSpy faults(&svc, &RequestObject::fault);
    // A password in the query never surfaces in the fault text.
    const quint64 token = svc.send({{QStringLiteral("Password"), QStringLiteral("s3cret")}});
    // Waiting for the sum ends the wait on either outcome, instead of running into the timeout
    // when the wrong signal comes.
    QTRY_COMPARE_WITH_TIMEOUT(results.size() + faults.size(), 1, 10000);
    if (isResult) {
        QCOMPARE(results.at(0).at(0).toString(), text);
        // The second argument of the signal is the number that send returned, which lets a caller
        // match a reply to its request.
        QCOMPARE(results.at(0).at(1).toULongLong(), token);
    } else {
        const auto fault = faults.at(0).at(0).value<HttpFault>();
        QCOMPARE(fault.httpStatus, status);
        QVERIFY(!fault.message.isEmpty());
        // The password and the host are both parts of the requested address, so a message that
        // quoted the address would fail these two checks.
        QVERIFY(!fault.message.contains(QLatin1String("s3cret")));
        QVERIFY(!fault.message.contains(QLatin1String("127.0.0.1")));
    }
}

void TestHttp::refusedConnectionIsAFault()
{
    // A port that was just free and is closed again.
    QTcpServer probe;
    // Port 0 lets the system choose a free port, which is read back before closing.
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    HttpService svc(QStringLiteral("probe"), &m_nam);
    svc.setUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port));
    QString seen;
    bool faulted = false;
    // Uses callbacks instead of signals: none for the result, and one for the fault that writes to
    // the locals the wait below watches.
    svc.send({{QStringLiteral("Password"), QStringLiteral("s3cret")}}, nullptr, [&](const HttpFault &f) {
        faulted = true;
        seen = f.message;
    });
    QTRY_VERIFY_WITH_TIMEOUT(faulted, 10000);
    // No HTTP status exists in this case, so the text comes from the connection error, and it must
    // leave out the password as well.
    QVERIFY(!seen.contains(QLatin1String("s3cret")));
}

void TestHttp::oversizedReplyIsAFault()
{
    // The body is 1024 bytes over the limit and is otherwise a normal reply, so size is the one
    // reason to fault.
    m_service.putReply(QStringLiteral("/t/huge.txt"), QByteArray(HttpService::MaxReplyBytes + 1024, 'x'));
    HttpService svc(QStringLiteral("probe"), &m_nam);
    svc.setUrl(m_service.url(QStringLiteral("/t/huge.txt")).toString());
    QSignalSpy results(&svc, &RequestObject::result);
    QSignalSpy faults(&svc, &RequestObject::fault);
    svc.send();
    QTRY_COMPARE_WITH_TIMEOUT(faults.size(), 1, 20000);
    // The part that did arrive must not be handed out as a result.
    QCOMPARE(results.size(), 0);
    QCOMPARE(faults.at(0).at(0).value<HttpFault>().message, QStringLiteral("reply too large"));
}

// hops: the same-host redirects before the answer; foreign: the last one goes to the other host.
void TestHttp::redirects_data()
{
    QTest::addColumn<int>("hops");
    QTest::addColumn<bool>("foreign");
    QTest::addColumn<QString>("userPart");
    QTest::addColumn<bool>("isResult");
    QTest::newRow("none") << 0 << false << QString() << true;
    // The chain is /hop0, /hop1, /hop2, /answer, which makes three redirects, the most that is
    // followed. The next row adds one more and must fault.
    QTest::newRow("three within the host") << 3 << false << QString() << true;
    QTest::newRow("four within the host") << 4 << false << QString() << false;
    QTest::newRow("to another port") << 1 << true << QString() << false;
    // The first redirect stays on the host and the second leaves it, so the target has to be
    // checked at every hop and not just the first.
    QTest::newRow("to another port after one within") << 2 << true << QString() << false;
    // No redirect is involved here: the user part alone is enough to refuse the address.
    QTest::newRow("address with a user part") << 0 << false << QStringLiteral("member:pw@") << false;
}

void TestHttp::redirects()
{
    QFETCH(int, hops);
    QFETCH(bool, foreign);
    QFETCH(QString, userPart);
    QFETCH(bool, isResult);
    // The checks on asked() at the end need both lists to start empty, whatever the previous row
    // did.
    m_host.clear();
    m_other.clear();
    using A = HostileHost::Answer;
    // With hops 3 this scripts /hop0 to /hop1, /hop1 to /hop2 and /hop2 to /answer. If foreign is
    // set, the last target is an absolute address on m_other instead; the others are relative and
    // so stay on m_host.
    for (int i = 0; i < hops; ++i) {
        const bool last = i == hops - 1;
        const QByteArray to = last && foreign
                                  ? "http://" + m_other.host().toLatin1() + "/answer"
                                  : (last ? QByteArray("/answer") : "/hop" + QByteArray::number(i + 1));
        m_host.answer(QStringLiteral("/hop%1").arg(i),
                      A{HostileHost::Mode::Whole, "302 Found", "Location: " + to + "\r\n", {}});
    }
    m_host.answer(QStringLiteral("/answer"), A{HostileHost::Mode::Whole, "200 OK", {}, "done"});
    // The other host would answer properly, so following the redirect would end in a result and be
    // noticed, not in a connection error that looks like a refusal.
    m_other.answer(QStringLiteral("/answer"), A{HostileHost::Mode::Whole, "200 OK", {}, "done"});
    HttpService svc(QStringLiteral("probe"), &m_nam);
    // Without hops the request goes straight to /answer, since /hop0 is not scripted then.
    svc.setUrl(QStringLiteral("http://%1%2/%3")
                   .arg(userPart, m_host.host(), hops ? QStringLiteral("hop0") : QStringLiteral("answer")));
    QSignalSpy results(&svc, &RequestObject::result);
    QSignalSpy faults(&svc, &RequestObject::fault);
    svc.send({{QStringLiteral("Password"), QStringLiteral("s3cret")}});
    QTRY_COMPARE_WITH_TIMEOUT(results.size() + faults.size(), 1, 10000);
    QVERIFY2(results.size() == (isResult ? 1 : 0),
             faults.isEmpty()
                 ? ""
                 : qPrintable(faults.at(0).at(0).value<HttpFault>().message + m_host.asked().join(u' ')));
    if (isResult)
        QCOMPARE(results.at(0).at(0).toString(), QStringLiteral("done"));
    // Nothing, and above all not the password, went to the other host.
    QCOMPARE(m_other.asked(), QStringList());
    // An address with a user part has to be refused before anything is sent, so even the intended
    // host sees no request.
    if (!userPart.isEmpty())
        QCOMPARE(m_host.asked(), QStringList());
}

void TestHttp::timeBounds_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("message");
    // Bytes arrive every 100 ms, well inside the 800 ms idle limit, so only the 2000 ms limit on
    // the whole request can end this one.
    QTest::newRow("trickles past the deadline")
        << int(HostileHost::Mode::Trickle) << "the reply took too long";
    // The data stops coming, so the 800 ms idle limit is reached long before the 2000 ms deadline.
    QTest::newRow("stops halfway") << int(HostileHost::Mode::Stop) << "no reply in time";
}

void TestHttp::timeBounds()
{
    QFETCH(int, mode);
    QFETCH(QString, message);
    // The limits are static and apply to every HttpService, so the current values are kept for
    // putting back.
    const int idle = HttpService::idleTimeoutMs;
    const int deadline = HttpService::deadlineMs;
    HttpService::idleTimeoutMs = 800;
    HttpService::deadlineMs = 2000;
    // A failing check returns from the function early. The guard restores the limits on that way
    // out too, so later tests do not run with the short ones.
    const auto restore = qScopeGuard([&] {
        HttpService::idleTimeoutMs = idle;
        HttpService::deadlineMs = deadline;
    });
    m_host.clear();
    // At two bytes every 100 ms this takes 10 s.
    m_host.answer(QStringLiteral("/slow"), {HostileHost::Mode(mode), "200 OK", {}, QByteArray(200, 'x')});
    HttpService svc(QStringLiteral("probe"), &m_nam);
    svc.setUrl(QStringLiteral("http://%1/slow").arg(m_host.host()));
    QSignalSpy results(&svc, &RequestObject::result);
    QSignalSpy faults(&svc, &RequestObject::fault);
    QElapsedTimer clock;
    clock.start();
    svc.send();
    QTRY_COMPARE_WITH_TIMEOUT(faults.size(), 1, 8000);
    // The full trickle would need 10 s, so a fault within 6 s must come from a limit and not from
    // the end of the reply.
    QVERIFY(clock.elapsed() < 6000);
    QCOMPARE(results.size(), 0);
    const auto fault = faults.at(0).at(0).value<HttpFault>();
    QCOMPARE(fault.message, message);
    // A time limit is told apart from a server error by this flag together with status 0, although
    // the answer is scripted as 200 OK.
    QVERIFY(fault.boundReached);
    QCOMPARE(fault.httpStatus, 0);
}

void TestHttp::picturesStayOnTheirHost_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("userPart");
    QTest::addColumn<bool>("shown");
    QTest::newRow("on the host") << "/p.png" << QString() << true;
    QTest::newRow("redirect within the host") << "/moved.png" << QString() << true;
    QTest::newRow("redirect to another host") << "/away.png" << QString() << false;
    QTest::newRow("address with a user part") << "/p.png" << QStringLiteral("user:secret@") << false;
}

void TestHttp::picturesStayOnTheirHost()
{
    QFETCH(QString, path);
    QFETCH(QString, userPart);
    QFETCH(bool, shown);
    // A real PNG is encoded in memory, so the label gets a pixmap only if the download and the
    // decoding both work.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(image.save(&buffer, "PNG"));
    m_host.clear();
    m_other.clear();
    using A = HostileHost::Answer;
    m_host.answer(QStringLiteral("/p.png"), A{HostileHost::Mode::Whole, "200 OK", {}, png});
    m_host.answer(QStringLiteral("/moved.png"),
                  A{HostileHost::Mode::Whole, "302 Found", "Location: /p.png\r\n", {}});
    m_host.answer(QStringLiteral("/away.png"),
                  A{HostileHost::Mode::Whole,
                    "302 Found",
                    "Location: http://" + m_other.host().toLatin1() + "/p.png\r\n",
                    {}});
    // Serves the same picture, so a redirect that was followed would show it and fail the row.
    m_other.answer(QStringLiteral("/p.png"), A{HostileHost::Mode::Whole, "200 OK", {}, png});
    // The host's own rule lets every address through: the download path refuses on its own.
    RemotePictures pictures(&m_nam, [](const QString &) { return true; });
    QLabel label;
    QSignalSpy done(&pictures, &RemotePictures::shown);
    pictures.load(&label, QStringLiteral("http://%1%2%3").arg(userPart, m_host.host(), path), QSize(8, 8));
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);
    // The signal also comes when loading is refused, and its second argument tells the two apart.
    // That is why one wait serves every row.
    QCOMPARE(done.at(0).at(1).toBool(), shown);
    QCOMPARE(label.pixmap().isNull(), !shown);
    QCOMPARE(m_other.asked(), QStringList());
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
    // Names go into a set, so two objects with the same name would make it smaller than the list.
    QCOMPARE(names.size(), all.size());
    // Spot checks of the binding: field written, object address follows.
    urls.airConfigServiceURL = QStringLiteral("http://a/kavant/config/kavant_init.txt");
    // The field is written after the objects were created, so the object has to follow the field
    // and not keep the value it had at creation.
    QCOMPARE(objects.airConfigService->url(), urls.airConfigServiceURL);
    urls.loginServiceURL = QStringLiteral("http://b/kavantweb/login.do");
    QCOMPARE(objects.loginHttpService->url(), urls.loginServiceURL);
    // These two objects have no URL field behind them, so the binding must be null.
    QVERIFY(!objects.enterFreeSessionService->boundUrlField());
    QVERIFY(!objects.getAppraisalListService->boundUrlField());
}

void TestHttp::sharedUrlFieldGoesToLastAddress()
{
    QObject owner;
    RequestUrlState urls;
    HttpRequestObjects objects;
    objects.createRequestObjects(&owner, urls);
    // Three objects share this one field. The second write replaces the first for all of them, and
    // none may hold on to the earlier address.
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
    // The .. steps lead out of the config folder, and such a path has to end in a fault instead of
    // a read.
    QTest::newRow("escape attempt") << "config/../../etc/passwd" << false << QByteArray() << false;
    // One byte over the limit, which shows that a file given as an override is held to the size
    // bound too.
    QTest::newRow("too large") << "config/kavant_bootstrap.txt" << true
                               << QByteArray(PackedFileService::MaxFileBytes + 1, ' ') << false;
}

void TestHttp::packedFiles()
{
    QFETCH(QString, path);
    QFETCH(bool, useOverride);
    QFETCH(QByteArray, content);
    QFETCH(bool, isResult);
    // The directory deletes its files when destroyed, so it must live until the service has read
    // the override.
    QTemporaryDir dir;
    PackedFileService svc(QStringLiteral("bundleService"));
    if (useOverride) {
        QFile f(dir.filePath(QStringLiteral("boot.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        // Closing writes out the buffered content, so the service sees the complete file.
        f.close();
        // The override is looked up by the same path that setUrl gets below; another spelling here
        // would not be tied to that request.
        svc.overridePath(path, f.fileName());
    }
    svc.setUrl(path);
    QSignalSpy results(&svc, &RequestObject::result);
    QSignalSpy faults(&svc, &RequestObject::fault);
    svc.send();
    // Never answered inside send.
    QCOMPARE(results.size() + faults.size(), 0);
    // The answer arrives on a later turn of the event loop, which this wait runs.
    QTRY_COMPARE(results.size() + faults.size(), 1);
    QCOMPARE(results.size(), isResult ? 1 : 0);
    if (isResult)
        QCOMPARE(results.at(0).at(0).toString().toUtf8(), content);
}

// The picture test creates a QLabel, which needs a full QApplication, so the guiless variant would
// not do. The include after it brings in the moc code for the Q_OBJECT class defined in this
// source.
QTEST_MAIN(TestHttp)
#include "tst_http.moc"
