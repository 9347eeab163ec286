/*
 * Drives a LocalService over loopback HTTP and checks what comes back. One service, started in
 * initTestCase(), serves the whole run, so tests that place an overlay reply or a link remove it
 * again for the tests after them. Requests go out in two ways: fetch() uses Qt's network client
 * and returns the complete reply, while rawStatus() writes a request line by hand and returns just
 * the status code. The last three tests leave the class aside for requests and start the service
 * program itself, judging it by its output, its log and its exit code.
 */
#include "LocalService.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Values copied out of a reply, so they stay usable after fetch() has deleted the reply object.
struct Fetched
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    // Stays 0 when no HTTP status arrived, for instance after a timeout, because a missing
    // attribute converts to 0.
    int status = 0;
    QByteArray contentType;
    QByteArray body;
    // Runs from just before the request is issued until the wait ends, so it includes the time to
    // connect.
    qint64 elapsedMs = 0;
};

// Sends a GET and waits for its end while the event loop keeps running, which the network manager
// needs to make progress. The outer wait is 5 s longer than the transfer timeout (10000 gives
// 15000 ms), so a stalled reply is first ended by Qt and shows up as an error in the result.
Fetched fetch(QNetworkAccessManager &nam, const QUrl &url, int transferTimeoutMs = 10000)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(transferTimeoutMs);
    QElapsedTimer clock;
    clock.start();
    // The caller of get() owns the reply; holding it here deletes it on return, after the fields
    // have been copied.
    std::unique_ptr<QNetworkReply> reply(nam.get(request));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // The spy records signals from its creation on. Without this check a reply that had finished
    // before that would cost the full wait.
    if (!reply->isFinished())
        finished.wait(transferTimeoutMs + 5000);
    Fetched f;
    f.elapsedMs = clock.elapsed();
    f.error = reply->error();
    f.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    f.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    f.body = reply->readAll();
    return f;
}

// A request line sent as it stands, so no client library normalises the path first.
int rawStatus(quint16 port, const QByteArray &requestLine)
{
    // Returns -1 if no connection came about, 0 if no usable status line arrived, else the status
    // code. The waitFor calls block without running this thread's event loop, so the answers the
    // tests expect have to come from a service that does not depend on that loop.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return -1;
    // The first line break ends the caller's request line and the empty line ends the headers, so
    // callers pass the request line without a line break of its own.
    socket.write(requestLine + "\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    // Just the first line matters, so reading stops at the first line break or after about 5 s.
    while (!answer.contains("\r\n") && clock.elapsed() < 5000) {
        // A silent 500 ms is no reason to give up while the socket is connected. A reply held back
        // for 700 ms gets through one empty round and arrives in the second.
        if (!socket.waitForReadyRead(500) && socket.state() != QAbstractSocket::ConnectedState)
            break;
        answer += socket.readAll();
    }
    // "HTTP/1.1 404 Not Found" splits at the blanks into four parts, and the second one gives 404.
    const QList<QByteArray> statusLine = answer.left(answer.indexOf("\r\n")).split(' ');
    return statusLine.size() >= 2 ? statusLine.at(1).toInt() : 0;
}

// Serves as URL path and as overlay key. It is also appended directly to the overlay folder's
// name, so it needs its leading slash.
const QString initPath = QStringLiteral("/kavant/config/kavant_init.txt");

} // namespace

// Qt Test runs the private slots as tests, in the order of their declaration, and calls a test
// once for every row that its _data slot adds.
class TestService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void initFileNamesThisService_data();
    void initFileNamesThisService();
    void overlayReplies_data();
    void overlayReplies();
    void removedOverlayBringsBackBuiltInFile();
    void slowReplyTimesOutWithoutBlockingOthers();
    void slowReplyArrivesAfterItsDelay();
    void pathsOutsideTheDataFoldersAreNotServed_data();
    void pathsOutsideTheDataFoldersAreNotServed();
    void linkOutOfTheOverlayIsNotFollowed();
    void malformedRequestsLeaveTheServiceAnswering_data();
    void malformedRequestsLeaveTheServiceAnswering();
    void twoServicesSideBySide();
    void logHoldsPathButNeverQuery();
    void badOptionsStopWithAMessage_data();
    void badOptionsStopWithAMessage();
    void endsWhenStandardInputCloses();

private:
    LocalService m_service;
    // Declared after the service, so it is destroyed before it.
    QNetworkAccessManager m_nam;
};

void TestService::initTestCase()
{
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    QVERIFY(m_service.port() != 0);
    QCOMPARE(m_service.host(), QStringLiteral("127.0.0.1:%1").arg(m_service.port()));
}

// Each key gets a row named after it, so a failure names the key concerned. isHost decides whether
// the value is compared with an address or merely has to be text that is not empty.
void TestService::initFileNamesThisService_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("isHost");
    const char *hosts[] = {"FMS_CLUSTER_HOST", "WEB_HOST",      "PLAYBACK_WEB_HOST",
                           "MATERIAL_HOST",    "WEB_AUTH_HOST", "PIREL_CONSOLE_APP_HOST"};
    for (const char *k : hosts)
        QTest::newRow(k) << QString::fromLatin1(k) << true;
    // A key added here is checked for presence; one that must point at this service belongs in the
    // list above.
    const char *others[] = {"FMS_PROTOCOL",
                            "FMS_PROTOCOL_LIST",
                            "MOBILE_SIGN_UP",
                            "MOBILE_WIFI_ONLY",
                            "MOBILE_WIFI_CHECK",
                            "MOBILE_AMBREL",
                            "LARGE_WIN_VIDEO_BANDWIDTH",
                            "LARGE_WIN_VIDEO_QUALITY",
                            "LARGE_WIN_VIDEO_FPS",
                            "LARGE_WIN_VIDEO_KEY_FRAME_INTERVAL",
                            "LARGE_WIN_WIDTH",
                            "LARGE_WIN_HEIGHT",
                            "VIDEO_BANDWIDTH",
                            "VIDEO_QUALITY",
                            "VIDEO_FPS",
                            "VIDEO_KEY_FRAME_INTERVAL",
                            "VIDEO_WIDTH",
                            "VIDEO_HEIGHT",
                            "LOW_VIDEO_BANDWIDTH",
                            "LOW_VIDEO_QUALITY",
                            "LOW_VIDEO_FPS",
                            "LOW_VIDEO_KEY_FRAME_INTERVAL",
                            "LOW_VIDEO_WIDTH",
                            "LOW_VIDEO_HEIGHT",
                            "LOWEST_VIDEO_BANDWIDTH",
                            "LOWEST_VIDEO_QUALITY",
                            "LOWEST_VIDEO_FPS",
                            "LOWEST_VIDEO_KEY_FRAME_INTERVAL",
                            "LOWEST_VIDEO_WIDTH",
                            "LOWEST_VIDEO_HEIGHT",
                            "LARGE_WIN_CLIENT_TO_SERVER_BANDWIDTH",
                            "LARGE_WIN_SERVER_TO_CLIENT_BANDWIDTH",
                            "CLIENT_TO_SERVER_BANDWIDTH",
                            "SERVER_TO_CLIENT_BANDWIDTH",
                            "LOW_SERVER_TO_CLIENT_BANDWIDTH",
                            "LOWEST_SERVER_TO_CLIENT_BANDWIDTH",
                            "DECREASE_SERVER_TO_CLIENT_BANDWIDTH",
                            "WEBCAST_SERVER_TO_CLIENT_BANDWIDTH",
                            "DETECT_LIVE_DELAY",
                            "MAX_LIVE_DELAY",
                            "DETECT_MIC_ACT_FREQ",
                            "AUDIO_CODEC",
                            "AUDIO_ENCODE_QUALITY",
                            "AUDIO_FRAMES_PER_PACKET",
                            "AUTO_MIC_GAIN",
                            "AUTO_MIC_DETECT",
                            "PLAYBACK_START_BUFFER",
                            "PLAYBACK_EXPANDED_BUFFER",
                            "PLAYBACK_LOWBW_BUFFER",
                            "PLAYBACK_GAP",
                            "RTMFP_TIME_OUT",
                            "TIME_CODE_ADJUST_FREQ"};
    for (const char *k : others)
        QTest::newRow(k) << QString::fromLatin1(k) << false;
}

// Fetches the init file anew for each row, checks it as a whole and then looks at the row's key.
void TestService::initFileNamesThisService()
{
    QFETCH(QString, key);
    QFETCH(bool, isHost);
    const Fetched f = fetch(m_nam, m_service.url(initPath));
    QCOMPARE(f.error, QNetworkReply::NoError);
    QCOMPARE(f.status, 200);
    // A remaining "{{" would be a placeholder that the service did not fill in.
    QVERIFY(!f.body.contains("{{"));
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.body, &err);
    QCOMPARE(err.error, QJsonParseError::NoError);
    // A missing key gives an undefined value, which then fails the string check.
    const QJsonValue value = doc.object().value(key);
    // The app reads every value as text; an empty one would count as absent.
    QVERIFY2(value.isString(), qPrintable(key));
    QVERIFY(!value.toString().isEmpty());
    // The media server's hosts (the classroom's and the support console's, both RTMP) are its
    // port, the material host its own loopback address (a slide address rewritten to it keeps
    // its port: the web host's), every other host the HTTP port.
    const bool media =
        key == QLatin1String("FMS_CLUSTER_HOST") || key == QLatin1String("PIREL_CONSOLE_APP_HOST");
    if (key == QLatin1String("MATERIAL_HOST"))
        QCOMPARE(QStringLiteral("http://") + value.toString() + QStringLiteral(":%1").arg(m_service.port()),
                 m_service.listener(QStringLiteral("material")));
    else if (isHost)
        QCOMPARE(value.toString(), media ? m_service.mediaHost() : m_service.host());
}

// A row with an empty metaOnly goes through putReply() with its body, status and content type.
// With metaOnly filled, the files are written by hand, and the status and contentType columns are
// not used. An empty wantType leaves the reply's type unchecked.
void TestService::overlayReplies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("metaOnly");
    QTest::addColumn<int>("wantStatus");
    QTest::addColumn<QByteArray>("wantBody");
    QTest::addColumn<QByteArray>("wantType");

    // In a text reply {{HOST}} becomes the service's host and port. @HOST@ is this test's own mark
    // for that value in the expected body.
    QTest::newRow("other init file") << QByteArray("{\"WEB_HOST\": \"{{HOST}}\", \"MOBILE_AMBREL\": \"1\"}")
                                     << 200 << QByteArray() << QByteArray() << 200
                                     << QByteArray("{\"WEB_HOST\": \"@HOST@\", \"MOBILE_AMBREL\": \"1\"}")
                                     << QByteArray("text/plain; charset=utf-8");
    // An overlay with no content is still a reply: the client gets an empty 200 and not the
    // built-in file.
    QTest::newRow("blank") << QByteArray() << 200 << QByteArray() << QByteArray() << 200 << QByteArray()
                           << QByteArray("text/plain; charset=utf-8");
    QTest::newRow("only blanks") << QByteArray("  \n\t ") << 200 << QByteArray() << QByteArray() << 200
                                 << QByteArray("  \n\t ") << QByteArray("text/plain; charset=utf-8");
    // The service passes the body on as it is, so a client can be given a file that does not
    // parse.
    QTest::newRow("invalid json") << QByteArray("{\"WEB_HOST\": ") << 200 << QByteArray() << QByteArray()
                                  << 200 << QByteArray("{\"WEB_HOST\": ")
                                  << QByteArray("text/plain; charset=utf-8");
    QTest::newRow("404 with a body") << QByteArray("gone") << 404 << QByteArray() << QByteArray() << 404
                                     << QByteArray("gone") << QByteArray("text/plain; charset=utf-8");
    QTest::newRow("500") << QByteArray("oops") << 500 << QByteArray() << QByteArray() << 500
                         << QByteArray("oops") << QByteArray("text/plain; charset=utf-8");
    QTest::newRow("content type") << QByteArray("<x/>") << 200 << QByteArray("text/xml") << QByteArray()
                                  << 200 << QByteArray("<x/>") << QByteArray("text/xml");
    // Placeholders are filled in by content type; for this one the bytes must arrive unchanged.
    QTest::newRow("binary type keeps placeholder")
        << QByteArray("{{HOST}}") << 200 << QByteArray("application/octet-stream") << QByteArray() << 200
        << QByteArray("{{HOST}}") << QByteArray("application/octet-stream");
    // There is no body file here, just the sidecar. The reply has to be empty, so the text of the
    // built-in file must not come along with the 404.
    QTest::newRow("meta only: 404 over the built-in file")
        << QByteArray() << 0 << QByteArray() << QByteArray("{\"status\": 404}") << 404 << QByteArray()
        << QByteArray("text/plain; charset=utf-8");
    // A sidecar that cannot be parsed gives a 500. Serving the body as if the sidecar were absent
    // would hide the mistake in it.
    QTest::newRow("meta not json") << QByteArray("{}") << 0 << QByteArray() << QByteArray("{status: 404")
                                   << 500 << QByteArray() << QByteArray();
    QTest::newRow("meta status out of range")
        << QByteArray("{}") << 0 << QByteArray() << QByteArray("{\"status\": 99}") << 500 << QByteArray()
        << QByteArray();
    // The number has to be a JSON number; the text "404" is not converted.
    QTest::newRow("meta status as text")
        << QByteArray("{}") << 0 << QByteArray() << QByteArray("{\"status\": \"404\"}") << 500 << QByteArray()
        << QByteArray();
    // The JSON parser turns the escapes into a real line break. Copied into the reply, the value
    // would start a second header line, "X-Evil: 1", so the service has to answer 500 instead.
    QTest::newRow("meta content type with a line break")
        << QByteArray("{}") << 0 << QByteArray()
        << QByteArray("{\"contentType\": \"text/plain\\r\\nX-Evil: 1\"}") << 500 << QByteArray()
        << QByteArray();
}

void TestService::overlayReplies()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, metaOnly);
    QFETCH(int, wantStatus);
    QFETCH(QByteArray, wantBody);
    QFETCH(QByteArray, wantType);

    // putReply() does not cover a broken sidecar or one without a body, so those rows write into
    // the overlay folder directly.
    if (metaOnly.isEmpty()) {
        m_service.putReply(initPath, body, status, 0, contentType);
    } else {
        // Clears what an earlier row may have left, so that an empty body really means that there
        // is no body file.
        m_service.removeReply(initPath);
        const QString file = m_service.overlayDir() + initPath;
        // The folders below the overlay may not exist yet, and opening a file does not create
        // them.
        QDir().mkpath(QFileInfo(file).absolutePath());
        if (!body.isEmpty()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(body);
        }
        // Both files are local to their blocks, so they are flushed and closed before the request
        // goes out.
        QFile meta(file + QStringLiteral(".meta.json"));
        QVERIFY(meta.open(QIODevice::WriteOnly));
        meta.write(metaOnly);
    }

    const Fetched f = fetch(m_nam, m_service.url(initPath));
    // Removed before the comparisons, because a failing QCOMPARE returns at once and would leave
    // the overlay in place for the next row.
    m_service.removeReply(initPath);
    QCOMPARE(f.status, wantStatus);
    // From 500 up the body is not compared, so the wording of an error reply is left open.
    if (wantStatus < 500)
        QCOMPARE(f.body, QByteArray(wantBody).replace("@HOST@", m_service.host().toUtf8()));
    if (!wantType.isEmpty())
        QCOMPARE(f.contentType, wantType);
}

// Shows the overlay taking precedence and then, without a restart, the built-in file coming back.
// The word "overlay" is not JSON, so a body that parses as an object cannot be the old reply.
void TestService::removedOverlayBringsBackBuiltInFile()
{
    m_service.putReply(initPath, "overlay");
    QCOMPARE(fetch(m_nam, m_service.url(initPath)).body, QByteArray("overlay"));
    m_service.removeReply(initPath);
    const Fetched f = fetch(m_nam, m_service.url(initPath));
    QCOMPARE(f.status, 200);
    QVERIFY(QJsonDocument::fromJson(f.body).isObject());
}

// The reply is due after 3000 ms but the client gives up after 600 ms. In between, another request
// must be answered.
void TestService::slowReplyTimesOutWithoutBlockingOthers()
{
    m_service.putReply(QStringLiteral("/slow.txt"), "late", 200, 3000);
    QNetworkRequest slowRequest(m_service.url(QStringLiteral("/slow.txt")));
    slowRequest.setTransferTimeout(600);
    std::unique_ptr<QNetworkReply> slow(m_nam.get(slowRequest));
    // Attached before the quick fetch, whose wait also runs the event loop and so moves the slow
    // request along.
    QSignalSpy slowFinished(slow.get(), &QNetworkReply::finished);

    // While the slow reply is held back, the service keeps answering.
    const Fetched quick = fetch(m_nam, m_service.url(initPath));
    QCOMPARE(quick.status, 200);
    // Proves that the two requests overlapped. It holds just as long as the quick reply is back
    // before the slow one's 600 ms run out.
    QVERIFY(!slow->isFinished());

    QVERIFY(slowFinished.wait(5000));
    QCOMPARE(slow->error(), QNetworkReply::OperationCanceledError);
    // No status at all means that the headers are held back as well, not just the body.
    QVERIFY(!slow->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
    m_service.removeReply(QStringLiteral("/slow.txt"));

    // The abandoned socket does not disturb the service.
    QTest::qWait(3000);
    // The wait brings the clock to about 3600 ms after the slow request, past the 3000 ms at which
    // its reply fell due on a socket the client had already dropped.
    QCOMPARE(fetch(m_nam, m_service.url(initPath)).status, 200);
}

void TestService::slowReplyArrivesAfterItsDelay()
{
    m_service.putReply(QStringLiteral("/slow404.txt"), "late", 404, 700);
    // Kept for the checks further down, which run once the overlay reply is gone.
    const Fetched f = fetch(m_nam, m_service.url(QStringLiteral("/slow404.txt")));
    // Also to a client that asks for the connection to close after the reply.
    QCOMPARE(rawStatus(m_service.port(), "GET /slow404.txt HTTP/1.1"), 404);
    m_service.removeReply(QStringLiteral("/slow404.txt"));
    QCOMPARE(f.status, 404);
    QCOMPARE(f.body, QByteArray("late"));
    // The limit lies 50 ms below the delay of 700 ms to allow for imprecise timers.
    QVERIFY2(f.elapsedMs >= 650, qPrintable(QString::number(f.elapsedMs)));
}

// Rows hold the request line exactly as sent. Except for the 405 and 414 rows, paths that must not
// be served give a plain 404.
void TestService::pathsOutsideTheDataFoldersAreNotServed_data()
{
    QTest::addColumn<QByteArray>("requestLine");
    QTest::addColumn<int>("wantStatus");
    // service/CMakeLists.txt sits just above the built-in data folder.
    QTest::newRow("plain control") << QByteArray("GET /kavant/config/kavant_init.txt HTTP/1.1") << 200;
    QTest::newRow("dot dot") << QByteArray("GET /../CMakeLists.txt HTTP/1.1") << 404;
    QTest::newRow("dot dot inside") << QByteArray("GET /kavant/../../CMakeLists.txt HTTP/1.1") << 404;
    // Decoded, this is the same path as in the row above, so the check has to hold for the decoded
    // form too.
    QTest::newRow("encoded dot dot") << QByteArray("GET /kavant/%2e%2e/%2E%2E/CMakeLists.txt HTTP/1.1")
                                     << 404;
    QTest::newRow("encoded slashes") << QByteArray("GET /..%2f..%2fservice%2fCMakeLists.txt HTTP/1.1") << 404;
    // %5c is a back slash, which some platforms accept as a folder separator.
    QTest::newRow("back slashes") << QByteArray("GET /..%5c..%5cCMakeLists.txt HTTP/1.1") << 404;
    QTest::newRow("absolute encoded") << QByteArray("GET /%2fetc%2fpasswd HTTP/1.1") << 404;
    QTest::newRow("double slash") << QByteArray("GET //etc/passwd HTTP/1.1") << 404;
    // Cut off at the NUL byte, the path would name the init file. The 404 shows that it is not
    // read that way.
    QTest::newRow("nul byte") << QByteArray("GET /kavant/config/kavant_init.txt%00.png HTTP/1.1") << 404;
    // Refused although the path would resolve to a file that is served without the dot.
    QTest::newRow("dot segment") << QByteArray("GET /kavant/./config/kavant_init.txt HTTP/1.1") << 404;
    QTest::newRow("folder") << QByteArray("GET /kavant/config HTTP/1.1") << 404;
    QTest::newRow("sidecar itself") << QByteArray("GET /kavant/config/kavant_init.txt.meta.json HTTP/1.1")
                                    << 404;
    QTest::newRow("other method") << QByteArray("DELETE /kavant/config/kavant_init.txt HTTP/1.1") << 405;
    QTest::newRow("head") << QByteArray("HEAD /kavant/config/kavant_init.txt HTTP/1.1") << 200;
    // POST is answered like GET here, in contrast to DELETE above.
    QTest::newRow("post") << QByteArray("POST /kavant/config/kavant_init.txt HTTP/1.1") << 200;
    // The path is 65536 letters long, and the status must say that the target is too long, not
    // that the file is missing.
    QTest::newRow("very long path") << (QByteArray("GET /") + QByteArray(64 * 1024, 'a') + " HTTP/1.1")
                                    << 414;
}

void TestService::pathsOutsideTheDataFoldersAreNotServed()
{
    QFETCH(QByteArray, requestLine);
    QFETCH(int, wantStatus);
    // The sidecar row needs one to exist.
    m_service.putReply(initPath, "{}", 200, 0, "text/plain; charset=utf-8");
    QCOMPARE(rawStatus(m_service.port(), requestLine), wantStatus);
    // With the overlay reply gone, the closing request is answered from the built-in file.
    m_service.removeReply(initPath);
    // Still up after whatever the request was.
    QCOMPARE(rawStatus(m_service.port(), "GET /kavant/config/kavant_init.txt HTTP/1.1"), 200);
}

// Tries a link as the file itself, a link as a folder on the way, and a path that climbs out of
// the overlay folder.
void TestService::linkOutOfTheOverlayIsNotFollowed()
{
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    QFile secret(outside.filePath(QStringLiteral("secret.txt")));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("secret");
    // The target exists and has its content by now, so a 404 below cannot come from a missing
    // file.
    secret.close();
    QVERIFY(QFile::link(secret.fileName(), m_service.overlayDir() + QStringLiteral("/link.txt")));
    QVERIFY(QFile::link(outside.path(), m_service.overlayDir() + QStringLiteral("/linkdir")));

    QCOMPARE(fetch(m_nam, m_service.url(QStringLiteral("/link.txt"))).status, 404);
    QCOMPARE(fetch(m_nam, m_service.url(QStringLiteral("/linkdir/secret.txt"))).status, 404);
    // Addresses the outside folder as a neighbour of the overlay folder: for a folder named "abc"
    // the path is /../abc/secret.txt.
    const QString up =
        QStringLiteral("GET /../%1/secret.txt HTTP/1.1").arg(QFileInfo(outside.path()).fileName());
    QCOMPARE(rawStatus(m_service.port(), up.toUtf8()), 404);
    // Removes the links themselves; the folder they point to is cleaned up by QTemporaryDir.
    QFile::remove(m_service.overlayDir() + QStringLiteral("/link.txt"));
    QFile::remove(m_service.overlayDir() + QStringLiteral("/linkdir"));
}

// Rows hold everything that is sent, line breaks included, since the test adds nothing to them.
void TestService::malformedRequestsLeaveTheServiceAnswering_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("garbage") << QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n");
    QTest::newRow("no version") << QByteArray("GET /\r\n\r\n");
    QTest::newRow("huge target") << (QByteArray("GET /") + QByteArray(512 * 1024, 'a') +
                                     " HTTP/1.1\r\nHost: x\r\n\r\n");
    QTest::newRow("huge header") << (QByteArray("GET / HTTP/1.1\r\nX: ") + QByteArray(512 * 1024, 'b') +
                                     "\r\n\r\n");
    // Ends in the middle of a header name, so the service is left waiting for the rest when the
    // connection goes.
    QTest::newRow("truncated headers") << QByteArray("GET /kavant/config/kavant_init.txt HTTP/1.1\r\nHo");
    // Announces 1000000 bytes and sends 3.
    QTest::newRow("body shorter than its length")
        << QByteArray("POST /x HTTP/1.1\r\nContent-Length: 1000000\r\n\r\nabc");
}

void TestService::malformedRequestsLeaveTheServiceAnswering()
{
    // The inner block destroys the socket at its end, so the connection is dropped before the
    // service is asked for a normal reply.
    QFETCH(QByteArray, bytes);
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_service.port());
        QVERIFY(socket.waitForConnected(5000));
        socket.write(bytes);
        // The results of these two waits are not checked: the service may answer, close the
        // connection or stay silent. What counts is the request that follows.
        socket.waitForBytesWritten(5000);
        socket.waitForReadyRead(300);
    }
    QCOMPARE(rawStatus(m_service.port(), "GET /kavant/config/kavant_init.txt HTTP/1.1"), 200);
}

// Two services in one process must not share port, overlay or running state.
void TestService::twoServicesSideBySide()
{
    LocalService other;
    QVERIFY2(other.start(), qPrintable(other.errorString()));
    QVERIFY(other.port() != m_service.port());

    other.putReply(initPath, "{\"WEB_HOST\": \"{{HOST}}\"}");
    const Fetched mine = fetch(m_nam, m_service.url(initPath));
    const Fetched theirs = fetch(m_nam, other.url(initPath));
    QCOMPARE(QJsonDocument::fromJson(mine.body).object().value(QLatin1String("WEB_HOST")).toString(),
             m_service.host());
    // This key is missing from the other service's overlay, so finding it shows that the first one
    // still serves its built-in file.
    QVERIFY(QJsonDocument::fromJson(mine.body).object().contains(QLatin1String("FMS_CLUSTER_HOST")));
    QCOMPARE(theirs.body, QByteArray("{\"WEB_HOST\": \"") + other.host().toUtf8() + "\"}");

    other.stop();
    QVERIFY(!other.isRunning());
    // Refused, not timed out: stop() has to close the listening port.
    QCOMPARE(fetch(m_nam, other.url(initPath), 2000).error, QNetworkReply::ConnectionRefusedError);
    QCOMPARE(fetch(m_nam, m_service.url(initPath)).status, 200);
}

// Sends a query with a password to the program and reads its log, which goes to standard error.
void TestService::logHoldsPathButNeverQuery()
{
    QProcess process;
    process.start(QStringLiteral(LUMORA_SERVICE_EXE), {QStringLiteral("--watch-stdin")});
    QVERIFY(process.waitForReadyRead(10000));
    const QString ready = QString::fromUtf8(process.readLine()).trimmed();
    QVERIFY2(ready.startsWith(QLatin1String("READY http=http://127.0.0.1:")), qPrintable(ready));
    QUrl url(ready.section(QLatin1Char(' '), 1, 1).section(QLatin1Char('='), 1));
    url.setPath(initPath);
    url.setQuery(QStringLiteral("user=ann&password=hunter2"));
    QCOMPARE(fetch(m_nam, url).status, 200);
    // With --watch-stdin, closing the input ends the program, so the log is complete when it is
    // read.
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(5000));
    const QByteArray log = process.readAllStandardError();
    // Comes first because an empty log would pass the two checks that follow.
    QVERIFY2(log.contains("GET /kavant/config/kavant_init.txt"), log.constData());
    QVERIFY(!log.contains("hunter2"));
    QVERIFY(!log.contains("password"));
}

// The expected text is the option or folder at fault, so the message has to tell the user what to
// change.
void TestService::badOptionsStopWithAMessage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("wantInMessage");
    QTest::newRow("port not a number") << QStringList{"--port", "abc"} << QByteArray("--port");
    // Ports end at 65535.
    QTest::newRow("port too big") << QStringList{"--port", "70000"} << QByteArray("--port");
    QTest::newRow("no data folder") << QStringList{"--data", "/nonexistent/lumora"}
                                    << QByteArray("/nonexistent/lumora");
    QTest::newRow("no overlay folder")
        << QStringList{"--overlay", "/nonexistent/overlay"} << QByteArray("/nonexistent/overlay");
    // Uses the port of the running service, so this depends on initTestCase() having run. Just the
    // program's own prefix is expected in the message.
    QTest::newRow("port taken") << QStringList{"--port", QString::number(m_service.port())}
                                << QByteArray("lumora-service:");
}

void TestService::badOptionsStopWithAMessage()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, wantInMessage);
    QProcess process;
    process.start(QStringLiteral(LUMORA_SERVICE_EXE), args);
    // A program that accepted the options and kept running would fail here.
    QVERIFY(process.waitForFinished(10000));
    QVERIFY(process.exitCode() != 0);
    // No READY line may appear, as a reader of the output would take it for a successful start.
    QVERIFY(process.readAllStandardOutput().isEmpty());
    const QByteArray err = process.readAllStandardError();
    QVERIFY2(err.contains(wantInMessage), err.constData());
}

// Lets a parent process end the service by closing its input, without a signal.
void TestService::endsWhenStandardInputCloses()
{
    QProcess process;
    process.start(QStringLiteral(LUMORA_SERVICE_EXE), {QStringLiteral("--watch-stdin")});
    QVERIFY(process.waitForReadyRead(10000));
    QVERIFY(process.readLine().startsWith("READY "));
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(5000));
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
}

// Runs with a core application, so no display is needed. The moc include below belongs to it,
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestService)
#include "tst_service.moc"
