// The recording lookup's reply rules and what playback takes from outside before it builds an
// address from it: the file name, the listed media hosts, the event file's address.
#include "core/KavantConstants.h"
#include "features/playback/EventFileFetch.h"
#include "features/playback/PlaybackSafety.h"
#include "features/playback/RecordingLookup.h"

#include <QTest>

using K = KavantConstants;

// No request is sent here. The static functions are called directly: a reply goes in as bytes and
// fills a RecordingInfo, and the address builders are compared as finished text, so a changed
// parameter order or encoding shows up at once.
class TestRecordingLookup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void replies_data();
    void replies();
    void fileNames_data();
    void fileNames();
    void lookupAddressIsEncoded();
    void eventFileAddress();
};

// For a refused reply the last four columns are not looked at and hold just fillers. For an
// accepted one "host" is where playback connects first and "fallback" is the second host, empty if
// the reply names one host only.
void TestRecordingLookup::replies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<bool>("wholeNames");
    QTest::addColumn<bool>("withAttendees");
    // A piece of an object without braces, shared by the rows, so that they differ just in the
    // fields under test.
    const QByteArray media = "\"serverIP\":\"media.one:1935\"";
    QTest::newRow("valid 1") << ("{\"valid\":\"1\"," + media + ",\"recordType\":\"1\"}") << true << "media.one:1935"
                             << "" << false << true;
    QTest::newRow("valid 2") << ("{\"valid\":\"2\"," + media + ",\"recordType\":\"3\"}") << true << "media.one:1935"
                             << "" << true << true;
    // A missing "valid" does not refuse the reply; a "valid" of 0 does, as the next row shows.
    // Without a record type both options stay off.
    QTest::newRow("neither valid nor status") << ("{" + media + "}") << true << "media.one:1935" << "" << false
                                              << false;
    QTest::newRow("valid 0") << ("{\"valid\":\"0\"," + media + "}") << false << "" << "" << false << false;
    QTest::newRow("status 1") << ("{\"status\":\"1\",\"valid\":\"1\"," + media + "}") << false << "" << "" << false
                              << false;
    // The status is refused as a number just as it is as text in the row above.
    QTest::newRow("status as a number") << ("{\"status\":1," + media + "}") << false << "" << "" << false << false;
    // The preferred host moves to the front and serverIP becomes the fallback. The name also
    // matches the listed "MEDIA.two" in spite of its different case.
    QTest::newRow("preferred host first") << ("{" + media + ",\"mestrelServerIP\":\"media.two\"}") << true
                                          << "media.two" << "media.one:1935" << false << false;
    // The cast is needed: a bare literal would be stored as a QString, and Qt Test would reject it
    // for a QByteArray column.
    QTest::newRow("unlisted host") << QByteArray("{\"serverIP\":\"media.evil:1935\"}") << false << "" << ""
                                   << false << false;
    // One host outside the list refuses the whole reply. It does not fall back to serverIP,
    // although that one is listed.
    QTest::newRow("unlisted preferred host") << ("{" + media + ",\"mestrelServerIP\":\"media.evil\"}") << false
                                             << "" << "" << false << false;
    // The host must match a list entry as a whole. Here the reply begins with a listed entry, and
    // in the next row it ends with one, and neither is enough.
    QTest::newRow("host with a path") << QByteArray("{\"serverIP\":\"media.one:1935/x\"}") << false << "" << ""
                                      << false << false;
    QTest::newRow("host with a user part") << QByteArray("{\"serverIP\":\"u@media.one:1935\"}") << false << ""
                                           << "" << false << false;
    // Being valid is not sufficient: without a host there is nothing to connect to.
    QTest::newRow("no host") << QByteArray("{\"valid\":\"1\"}") << false << "" << "" << false << false;
    QTest::newRow("not an object") << QByteArray("[1]") << false << "" << "" << false << false;
    QTest::newRow("blank") << QByteArray() << false << "" << "" << false << false;
}

void TestRecordingLookup::replies()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, accepted);
    QFETCH(QString, host);
    QFETCH(QString, fallback);
    QFETCH(bool, wholeNames);
    QFETCH(bool, withAttendees);
    RecordingInfo info;
    // The room id must be set before the reply is read, because the meeting flag is derived from
    // it and not from the reply.
    info.sessionRoomId = QStringLiteral("meeting0001");
    const QStringList listed{QStringLiteral("media.one:1935"), QStringLiteral("MEDIA.two")};
    QCOMPARE(RecordingLookup::setRecordedData(reply, listed, &info), accepted);
    // What a refused reply leaves in the info is not specified here, so nothing more is compared.
    if (!accepted)
        return;
    QCOMPARE(info.FMSHost, host);
    QCOMPARE(info.FMSPlaybackOrignalHost, fallback);
    // The flag and the fallback go together: it is set exactly when a second host was stored.
    QCOMPARE(info.mestrelServerIPFlag, !fallback.isEmpty());
    QCOMPARE(info.playbackNSIncludeSN, wholeNames);
    QCOMPARE(info.playbackStartWithAttendees, withAttendees);
    // A meeting room: its slide lists come from their own chain.
    QVERIFY(info.isMeeting);
    // The same reply with another room id, so the different flag can come from the id alone.
    RecordingInfo other;
    other.sessionRoomId = QStringLiteral("room5001");
    QVERIFY(RecordingLookup::setRecordedData(reply, listed, &other));
    QVERIFY(!other.isMeeting);
}

// An accepted name has the fixed "_recording" start and then three parts joined by underscores: a
// room, a number and a last part. In "_recording_room_5001_7_5001" the extra underscore makes a
// fourth part, so it is refused. The name ends up in an address, which is why a slash, a dot and a
// query are refused too.
void TestRecordingLookup::fileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ok");
    QTest::newRow("plain") << "_recording_room5001_77_5001" << true;
    QTest::newRow("meeting room") << "_recording_meeting0001_3_202612018101" << true;
    QTest::newRow("letters in the number") << "_recording_room5001_7a_5001" << false;
    QTest::newRow("a slash") << "_recording_room/5001_7_5001" << false;
    QTest::newRow("a dot") << "_recording_room.5001_7_5001" << false;
    QTest::newRow("six parts") << "_recording_room_5001_7_5001" << false;
    QTest::newRow("a query") << "_recording_room5001_7_5001?x=1" << false;
    QTest::newRow("other prefix") << "_record_room5001_7_5001" << false;
}

void TestRecordingLookup::fileNames()
{
    QFETCH(QString, name);
    QFETCH(bool, ok);
    QCOMPARE(PlaybackSafety::isRecordingFileName(name), ok);
}

// The client number holds a space and an ampersand, and the status a slash. Left as it is, "&x"
// would begin a parameter of its own; encoded, it stays inside clientSn as "%26x".
void TestRecordingLookup::lookupAddressIsEncoded()
{
    QCOMPARE(RecordingLookup::lookupUrl(QStringLiteral("web.one:8080"), QStringLiteral("_recording_r1_2_3"),
                                        QStringLiteral("30 01&x"), QStringLiteral("mes/trel")),
             QStringLiteral("http://web.one:8080/kavantweb/record.do?action=getRecoding&fileName=_recording_r1_2_3"
                            "&clientSn=30%2001%26x&compStatus=mes%2Ftrel"));
}

void TestRecordingLookup::eventFileAddress()
{
    // The store is the media host's name on the store's port; the pieces of the file name are
    // encoded, so none adds a segment.
    QCOMPARE(EventFileFetch::requestUrl(QStringLiteral("media.one:1935"), 81, QStringLiteral("recording4"),
                                        EventFileFetch::monthPart(QStringLiteral("202612018101")),
                                        QStringLiteral("room8101"), QStringLiteral("202612018101"),
                                        QStringLiteral("utf8"), 7)
                 .toString(QUrl::FullyEncoded),
             QStringLiteral("http://media.one:81/recording4/wb_202612/room8101_202612018101.utf8?rnd=7"));
    // The media host's port is replaced, not extended: 1935 becomes 8081, and the colons inside
    // the brackets of the IPv6 address are not taken for the port's. An empty month leaves the
    // folder as plain "wb", while a month gives "wb_202612". A slash and a question mark in the
    // file name become %2F and %3F.
    QCOMPARE(EventFileFetch::requestUrl(QStringLiteral("[::1]:1935"), 8081, QStringLiteral("recording"), QString(),
                                        QStringLiteral("a/b"), QStringLiteral("1?2"), QStringLiteral("log"), 0)
                 .toString(QUrl::FullyEncoded),
             QStringLiteral("http://[::1]:8081/recording/wb/a%2Fb_1%3F2.log?rnd=0"));
    // The table of one host.
    QStringList rows;
    // Turns each step into a short text, with "+m" for a folder that includes the month: folder
    // recording4 with month and extension utf8 reads "recording4+m.utf8".
    for (int i = 0; i < EventFileFetch::RequestsPerHost; ++i) {
        const EventFileFetch::Step s = EventFileFetch::step(i);
        rows.append(QStringLiteral("%1%2.%3").arg(QLatin1String(s.folder), s.withMonth ? "+m" : "", QLatin1String(s.extension)));
    }
    // Comparing the full list fixes the order as well as the number of tries: five folders with
    // the month, the same five without it, and last the log file both ways, 12 in all.
    QCOMPARE(rows, (QStringList{"recording4+m.utf8", "recording3+m.utf8", "recording2+m.utf8", "recording1+m.utf8",
                                "recording+m.utf8", "recording4.utf8", "recording3.utf8", "recording2.utf8",
                                "recording1.utf8", "recording.utf8", "recording+m.log", "recording.log"}));
}

QTEST_MAIN(TestRecordingLookup)
#include "tst_recordinglookup.moc"
