#include "LocalService.h"
#include "MemberHttp.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

const QString viewMaterialPath = QStringLiteral("/ReservationAPI/ReservationService/ViewMaterial");
const QString enterSessionPath = QStringLiteral("/ReservationAPI/reservationService/entersession");
const QString firstReservePath = QStringLiteral("/ReservationAPI/ReservationService/FirstReserve");
const QString evaluationPath = QStringLiteral("/ReservationAPI/Reservation/Evaluation");

QByteArray clientSnQuery(const QString &sn)
{
    return "clientSn=" + QUrl::toPercentEncoding(sn);
}

} // namespace

class TestBookingApi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void viewMaterial_data();
    void viewMaterial();
    void consultantPictureIsServed();
    void enterSessionReplyKinds_data();
    void enterSessionReplyKinds();
    void firstReserve_data();
    void firstReserve();
    void evaluation_data();
    void evaluation();
    void fieldsAreChecked_data();
    void fieldsAreChecked();
    void bookingPathsNeedTheirPrefix_data();
    void bookingPathsNeedTheirPrefix();

private:
    LocalService m_service;
};

void TestBookingApi::initTestCase()
{
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
}

void TestBookingApi::viewMaterial_data()
{
    QTest::addColumn<QString>("clientSn");
    QTest::addColumn<bool>("canView");
    QTest::addColumn<int>("sessionType");
    QTest::addColumn<bool>("shortSession");
    QTest::addColumn<bool>("booked");
    // listening, sentance, reading, gramar, vocabulary, pronunciation
    QTest::addColumn<QList<int>>("levels");

    QTest::newRow("1-to-1 lesson") << "30001" << true << 1 << false << true << QList<int>{5, 6, 7, 4, 9, 3};
    QTest::newRow("1-to-N lesson, levels out of range")
        << "30002" << true << 3 << false << true << QList<int>{12, 1, 9, 0, 13, 8};
    QTest::newRow("booked short session")
        << "30003" << true << 7 << true << true << QList<int>{5, 6, 7, 4, 9, 3};
    QTest::newRow("unbooked short session")
        << "30004" << true << 2 << true << false << QList<int>{5, 6, 7, 4, 9, 3};
    QTest::newRow("Zestra lesson") << "30006" << true << 1 << false << true << QList<int>{5, 6, 7, 4, 9, 3};
    QTest::newRow("no result") << "30012" << false << 0 << false << false << QList<int>();
    QTest::newRow("nothing to view") << "30005" << false << 0 << false << false << QList<int>();
    QTest::newRow("member without reply") << "30008" << false << 0 << false << false << QList<int>();
    QTest::newRow("unknown member") << "99999" << false << 0 << false << false << QList<int>();
}

void TestBookingApi::viewMaterial()
{
    QFETCH(QString, clientSn);
    QFETCH(bool, canView);
    QFETCH(int, sessionType);
    QFETCH(bool, shortSession);
    QFETCH(bool, booked);
    QFETCH(QList<int>, levels);

    const RawAnswer a = rawGet(m_service.port(), viewMaterialPath, clientSnQuery(clientSn));
    QCOMPARE(a.status, 200);
    const QJsonValue result = a.json().value(QStringLiteral("result"));
    QCOMPARE(result.isObject(), clientSn != QLatin1String("30012"));
    const QJsonObject r = result.toObject();
    QCOMPARE(r.value(QStringLiteral("canView")).toBool(), canView);
    if (!canView)
        return;
    QCOMPARE(r.value(QStringLiteral("SessionType")).toInt(), sessionType);
    QCOMPARE(r.value(QStringLiteral("is10MinutesLobby")).toBool(), shortSession);
    QCOMPARE(r.value(QStringLiteral("hasBooked")).toBool(), booked);
    const QJsonObject info = r.value(QStringLiteral("classInfo")).toObject();
    for (const char *k : {"materialSn", "materialTitle", "materialDescription", "consultantName"})
        QVERIFY2(!info.value(QLatin1String(k)).toString().isEmpty(), k);
    const char *skills[] = {"listening", "sentance", "reading", "gramar", "vocabulary", "pronunciation"};
    for (int i = 0; i < 6; ++i)
        QVERIFY2(info.value(QLatin1String(skills[i])).toInt(-1) == levels.at(i), skills[i]);
}

void TestBookingApi::consultantPictureIsServed()
{
    const RawAnswer a = rawGet(m_service.port(), viewMaterialPath, clientSnQuery("30001"));
    const QUrl picture(
        a.json()[QStringLiteral("result")][QStringLiteral("classInfo")][QStringLiteral("consultImage")]
            .toString());
    QCOMPARE(picture.host() + QLatin1Char(':') + QString::number(picture.port()), m_service.host());
    const RawAnswer image = rawGet(m_service.port(), picture.path(), {});
    QCOMPARE(image.status, 200);
    QCOMPARE(image.contentType, QByteArray("image/png"));
    QVERIFY(image.body.startsWith("\x89PNG"));
    // A booked short session comes without a picture, which leaves the old one in place.
    const RawAnswer none = rawGet(m_service.port(), viewMaterialPath, clientSnQuery("30003"));
    QVERIFY(none.json()[QStringLiteral("result")][QStringLiteral("classInfo")][QStringLiteral("consultImage")]
                .isNull());
}

void TestBookingApi::enterSessionReplyKinds_data()
{
    QTest::addColumn<QString>("clientSn");
    QTest::addColumn<QString>("kind");
    // sessionSn, clientSn, consultantSn, sessionRoomId, randStr, compStatus, materialSn
    QTest::addColumn<QStringList>("entry");
    QTest::addColumn<int>("classType");

    QTest::newRow("enter with member serial")
        << "30001"
        << "enter"
        << QStringList{"2026122619300001", "30001", "80001", "session_9001", "k7Q2xP9a", "mestrel", "M10234"}
        << 1;
    QTest::newRow("enter without member serial")
        << "30002"
        << "enter"
        << QStringList{"2026122610000002", "", "80002", "session_9002", "Zt5mW1qe", "mestrel", "M20411"} << 3;
    QTest::newRow("Zestra enter") << "30006"
                                  << "enter"
                                  << QStringList{"2026122621000006", "30006",   "80001", "session_9006",
                                                 "Q9zX3cVb",         "mestrel", "M50006"}
                                  << 1;
    QTest::newRow("refused") << "30003"
                             << "refused" << QStringList() << 0;
    QTest::newRow("unknown member refused") << "99999"
                                            << "refused" << QStringList() << 0;
    QTest::newRow("no result") << "30004"
                               << "no result" << QStringList() << 0;
    QTest::newRow("blank") << "30005"
                           << "blank" << QStringList() << 0;
    QTest::newRow("not JSON") << "30007"
                              << "not JSON" << QStringList() << 0;
    QTest::newRow("HTTP error") << "30011"
                                << "fault" << QStringList() << 0;
}

void TestBookingApi::enterSessionReplyKinds()
{
    QFETCH(QString, clientSn);
    QFETCH(QString, kind);
    QFETCH(QStringList, entry);
    QFETCH(int, classType);

    const RawAnswer a = rawGet(m_service.port(), enterSessionPath, clientSnQuery(clientSn));
    QCOMPARE(a.status, kind == QLatin1String("fault") ? 503 : 200);
    if (kind == QLatin1String("fault"))
        return;
    if (kind == QLatin1String("blank")) {
        QVERIFY(a.body.isEmpty());
        return;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(a.body, &error);
    if (kind == QLatin1String("not JSON")) {
        QVERIFY(error.error != QJsonParseError::NoError);
        return;
    }
    QVERIFY2(doc.isObject(), a.body.constData());
    const QJsonValue result = doc.object().value(QStringLiteral("result"));
    if (kind == QLatin1String("no result")) {
        QVERIFY(result.isUndefined());
        return;
    }
    const QJsonObject r = result.toObject();
    QCOMPARE(r.value(QStringLiteral("canEnter")).toBool(), kind == QLatin1String("enter"));
    if (kind != QLatin1String("enter"))
        return;
    const QJsonObject info = r.value(QStringLiteral("classInfo")).toObject();
    const char *keys[] = {"sessionSn", "clientSn",   "consultantSn", "sessionRoomId",
                          "randStr",   "compStatus", "materialSn"};
    for (int i = 0; i < 7; ++i)
        QVERIFY2(info.value(QLatin1String(keys[i])).toString() == entry.at(i), keys[i]);
    QCOMPARE(info.contains(QStringLiteral("clientSn")), !entry.at(1).isEmpty());
    QCOMPARE(info.value(QStringLiteral("classType")).toInt(), classType);
    // Date, morning or afternoon word, time: what the rating context reads.
    static const QRegularExpression start(
        QStringLiteral("^\\d{4}/\\d{1,2}/\\d{1,2} (上午|下午) \\d{2}:\\d{2}(:\\d{2})?$"));
    QVERIFY2(start.match(info.value(QStringLiteral("startTime")).toString()).hasMatch(),
             qPrintable(info.value(QStringLiteral("startTime")).toString()));
    QVERIFY(info.value(QStringLiteral("maxMember")).toInt() >= 1);
    QVERIFY(info.value(QStringLiteral("duration")).toInt() > 0);
    QVERIFY(info.value(QStringLiteral("ratingRecount")).isDouble());
    QVERIFY(!info.value(QStringLiteral("materialTitle")).toString().isEmpty());
    QVERIFY(!info.value(QStringLiteral("consultantName")).toString().isEmpty());
}

void TestBookingApi::firstReserve_data()
{
    QTest::addColumn<QString>("clientSn");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");

    QTest::newRow("first reserver") << "30001" << 200 << QByteArray("1");
    QTest::newRow("booked before") << "30002" << 200 << QByteArray("0");
    QTest::newRow("blank answer") << "30012" << 200 << QByteArray();
    QTest::newRow("member without answer") << "30005" << 200 << QByteArray("0");
    QTest::newRow("unknown member") << "99999" << 200 << QByteArray("0");
    QTest::newRow("server error") << "30011" << 500 << QByteArray("Server Error");
}

void TestBookingApi::firstReserve()
{
    QFETCH(QString, clientSn);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    const RawAnswer a = rawGet(m_service.port(), firstReservePath, "clientsn=" + clientSn.toLatin1());
    QCOMPARE(a.status, status);
    QCOMPARE(a.body, answer);
}

void TestBookingApi::evaluation_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");

    const QByteArray five(
        "sessionSN=2026122619300001&clientSN=30001&consultantRating=4&materialRating=5&overallRating=3");
    const QByteArray form("application/x-www-form-urlencoded");
    QTest::newRow("five in the query")
        << QByteArray("GET") << five << QByteArray() << QByteArray() << 200 << "";
    QTest::newRow("seven in the query")
        << QByteArray("GET") << five + "&suggestion=More%20speaking&compliment=Great%21" << QByteArray()
        << QByteArray() << 200 << "";
    QTest::newRow("five as a form") << QByteArray("POST") << QByteArray() << five << form << 200 << "";
    QTest::newRow("form with a blank as +")
        << QByteArray("POST") << QByteArray() << five + "&suggestion=More+speaking" << form << 200 << "";
    QTest::newRow("any order")
        << QByteArray("GET")
        << QByteArray("overallRating=3&materialRating=5&consultantRating=4&clientSN=30001&sessionSN=s")
        << QByteArray() << QByteArray() << 200 << "";
    QTest::newRow("POST with the query")
        << QByteArray("POST") << five << QByteArray() << QByteArray() << 200 << "";
    QTest::newRow("rating missing") << QByteArray("GET")
                                    << QByteArray(
                                           "sessionSN=s&clientSN=30001&consultantRating=4&materialRating=5")
                                    << QByteArray() << QByteArray() << 400 << "missing field 'overallRating'";
    QTest::newRow("rating with decimals")
        << QByteArray("GET")
        << QByteArray("sessionSN=s&clientSN=30001&consultantRating=4.0&materialRating=5&overallRating=3")
        << QByteArray() << QByteArray() << 400 << "field 'consultantRating' is not a whole number";
    QTest::newRow("empty suggestion sent") << QByteArray("GET") << five + "&suggestion=" << QByteArray()
                                           << QByteArray() << 400 << "field 'suggestion' is empty";
    QTest::newRow("serial in other case")
        << QByteArray("GET")
        << QByteArray("sessionSn=s&clientSN=30001&consultantRating=4&materialRating=5&overallRating=3")
        << QByteArray() << QByteArray() << 400 << "field 'sessionSN' is spelt 'sessionSn'";
    QTest::newRow("query and form") << QByteArray("POST") << QByteArray("sessionSN=s") << five << form << 400
                                    << "both in the query and in the body";
    QTest::newRow("body not a form") << QByteArray("POST") << QByteArray() << five
                                     << QByteArray("application/json") << 400
                                     << "not application/x-www-form-urlencoded";
    QTest::newRow("oversized form") << QByteArray("POST") << QByteArray()
                                    << five + "&suggestion=" + QByteArray(100000, 'x') << form << 400
                                    << "longer than";
    QTest::newRow("other method") << QByteArray("PUT") << five << QByteArray() << QByteArray() << 405
                                  << "GET or POST";
}

void TestBookingApi::evaluation()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(int, status);
    QFETCH(QString, reason);

    const QByteArray target = evaluationPath.toLatin1() + (query.isEmpty() ? QByteArray() : '?' + query);
    const RawAnswer a = rawRequest(m_service.port(), method, target, body, contentType);
    QCOMPARE(a.status, status);
    if (status == 200)
        QCOMPARE(a.json().value(QStringLiteral("result")).toBool(), true);
    else
        QVERIFY2(QString::fromUtf8(a.body).contains(reason), a.body.constData());
}

void TestBookingApi::fieldsAreChecked_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");

    for (const QString &p : {viewMaterialPath, enterSessionPath}) {
        const QByteArray tag = p.section(QLatin1Char('/'), -1).toLatin1();
        QTest::newRow(QByteArray(tag + ": as the client sends it").constData())
            << p << QByteArray("clientSn=30001") << 200 << "";
        QTest::newRow(QByteArray(tag + ": digits escaped").constData())
            << p << QByteArray("clientSn=%330001") << 200 << "";
        QTest::newRow(QByteArray(tag + ": no query").constData())
            << p << QByteArray() << 400 << "missing field 'clientSn'";
        QTest::newRow(QByteArray(tag + ": small s").constData())
            << p << QByteArray("clientsn=30001") << 400 << "spelt 'clientsn'";
        QTest::newRow(QByteArray(tag + ": not a number").constData())
            << p << QByteArray("clientSn=undefined") << 400 << "not a whole number";
        QTest::newRow(QByteArray(tag + ": fraction").constData())
            << p << QByteArray("clientSn=30001.0") << 400 << "not a whole number";
        QTest::newRow(QByteArray(tag + ": empty").constData())
            << p << QByteArray("clientSn=") << 400 << "is empty";
        QTest::newRow(QByteArray(tag + ": twice").constData())
            << p << QByteArray("clientSn=30001&clientSn=30002") << 400 << "given twice";
        QTest::newRow(QByteArray(tag + ": extra").constData())
            << p << QByteArray("clientSn=30001&rnd=5") << 400 << "unexpected field #2";
    }
    QTest::newRow("FirstReserve: as the client sends it")
        << firstReservePath << QByteArray("clientsn=30001") << 200 << "";
    QTest::newRow("FirstReserve: capital S")
        << firstReservePath << QByteArray("clientSn=30001") << 400 << "field 'clientsn' is spelt 'clientSn'";
    QTest::newRow("FirstReserve: blank")
        << firstReservePath << QByteArray("clientsn=%20") << 400 << "not a whole number";
}

void TestBookingApi::fieldsAreChecked()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, query);
    QFETCH(int, status);
    QFETCH(QString, reason);

    const RawAnswer a = rawGet(m_service.port(), path, query);
    QCOMPARE(a.status, status);
    if (status == 400)
        QVERIFY2(QString::fromUtf8(a.body).contains(reason), a.body.constData());
}

void TestBookingApi::bookingPathsNeedTheirPrefix_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("query");

    QTest::newRow("ViewMaterial without prefix")
        << "/ReservationService/ViewMaterial" << QByteArray("clientSn=30001");
    QTest::newRow("entersession without prefix")
        << "/reservationService/entersession" << QByteArray("clientSn=30001");
    QTest::newRow("entersession with capital R")
        << "/ReservationAPI/ReservationService/entersession" << QByteArray("clientSn=30001");
    QTest::newRow("prefix in other case")
        << "/reservationapi/ReservationService/ViewMaterial" << QByteArray("clientSn=30001");
    QTest::newRow("FirstReserve without prefix")
        << "/ReservationService/FirstReserve" << QByteArray("clientsn=30001");
    QTest::newRow("Evaluation without prefix") << "/Reservation/Evaluation" << QByteArray("sessionSN=s");
}

void TestBookingApi::bookingPathsNeedTheirPrefix()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, query);
    const RawAnswer a = rawGet(m_service.port(), path, query);
    QCOMPARE(a.status, 404);
    QVERIFY2(a.body.startsWith("no such path; the one of this name is /ReservationAPI/"), a.body.constData());
}

QTEST_GUILESS_MAIN(TestBookingApi)
#include "tst_bookingapi.moc"
