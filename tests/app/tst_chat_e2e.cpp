#include "LocalService.h"
#include "PeerConnectRecord.h"
#include "core/KavantConstants.h"
#include "core/model/KavantModelLocator.h"
#include "features/chat/ChatController.h"
#include "rtmp/ClientCallTable.h"
#include "rtmp/NetConnection.h"
#include "rtmp/SharedObject.h"
#include "ui/Lumora.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

using K = KavantConstants;
using rtmp::AmfValue;

// Chat between clients in one class of the local service: two applications (and a staff
// member's bare connection) in one room, each line checked as the other side shows or
// received it; the history as the room keeps it; the chat log as the classroom web
// application received it; raised hands in a lobby class.
class TestChatE2e : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void toEveryoneWithEscaping();
    void privateLines();
    void itAndStaff();
    void consultantAnswers();
    void historyPacedWithASecondBatch();
    void raisedHands();
    void hostRecordsChatCues();
    void staffSeesItLines();

private:
    // A bare class connection of the local service with its own server calls.
    struct Peer
    {
        rtmp::NetConnection nc;
        rtmp::ClientCallTable calls;
        QStringList lines; // the "msg" of every msgFromSrvr
    };
    std::unique_ptr<Peer> peer(const QString &sn, const QString &userName, const QString &role,
                               const QString &uri);
    static void say(Peer &p, const QString &text, const QString &receiver = QStringLiteral("All"));
    // Enters the class as that user serial; before runs on the fresh application.
    std::unique_ptr<Lumora> entered(const QString &sn, const QString &userSn,
                                    const std::function<void(Lumora &)> &before = {});
    static QStringList shown(Lumora &app);
    static QListView *list(Lumora &app) { return app.findChild<QListView *>(QStringLiteral("lstChat")); }
    static void type(Lumora &app, const QString &text);
    static bool choose(Lumora &app, const QString &recipient);
    bool callClient(const QString &name, const QJsonArray &args, const QString &user);
    QList<QMap<QString, QString>> chatLogs();
    void quietConsultant()
    {
        m_service.mediaControl(QStringLiteral("chat"), {{QStringLiteral("reply"), QString()}});
    }

    LocalService m_service;
};

void TestChatE2e::initTestCase()
{
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    QFile f(QStringLiteral(":/bundles/bundle_en_US.txt"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    KavantModelLocator::getInstance()->bundle = QJsonDocument::fromJson(f.readAll()).object();
}

void TestChatE2e::init()
{
    KavantConstants::resetSettings();
    KavantModelLocator::getInstance()->config = QJsonObject{{QStringLiteral("loaded"), true}};
    QVERIFY(m_service.resetClassWebRequests());
    QVERIFY(m_service.resetMedia());
}

std::unique_ptr<Lumora> TestChatE2e::entered(const QString &sn, const QString &userSn,
                                             const std::function<void(Lumora &)> &before)
{
    auto app = std::make_unique<Lumora>();
    app->ensurePages();
    if (before)
        before(*app);
    app->webAuthHostName = m_service.host();
    app->FMSProtocolList = {QStringLiteral("rtmp"), QStringLiteral("rtmpt")};
    app->FMSDefaultProtocol = QStringLiteral("rtmp");
    ClassroomController &c = app->classroom();
    c.sessionSn = sn;
    // Amy's lesson has its own room; the numbered classes follow one pattern.
    const bool lesson = sn == QLatin1String("2026122619300001");
    c.sessionRoomId = lesson ? QStringLiteral("session_9001") : QStringLiteral("room") + sn;
    c.sessionRoomRandStr = lesson ? QStringLiteral("k7Q2xP9a") : QStringLiteral("r") + sn;
    c.classType = 1;
    c.userSn = userSn;
    c.compStatus = QStringLiteral("quenda");
    c.launchFromAndroidFlag = true;
    c.entry().processAfterLoadInitSetup();
    const bool joined = QTest::qWaitFor(
        [&] {
            if (!c.nc || !c.nc->isConnected() || c.loggedInSuccessUserName.isEmpty())
                return false;
            // A lobby's students have no slot of their own: its hands object is there instead.
            if (c.roles().isWebcastSession())
                return c.raise_hand_so != nullptr;
            return c.users_so && c.users_so->hasProperty(c.loginUsername);
        },
        20000);
    if (!joined || !list(*app))
        return nullptr;
    return app;
}

std::unique_ptr<TestChatE2e::Peer> TestChatE2e::peer(const QString &sn, const QString &userName,
                                                     const QString &role, const QString &uri)
{
    auto p = std::make_unique<Peer>();
    Peer *raw = p.get();
    p->calls.add(QStringLiteral("msgFromSrvr"),
                 QList<rtmp::ClientCallTable::Arg>{rtmp::ClientCallTable::Arg::Object},
                 [raw](const QList<AmfValue> &a) {
                     raw->lines << a[0].member(u"msg").toString();
                     return AmfValue();
                 });
    p->calls.add(QStringLiteral("pingFromSvr"), rtmp::ClientCallTable::AnyCount,
                 [](const QList<AmfValue> &) { return AmfValue(true); });
    p->nc.setClient(&p->calls);
    const rtmp::AmfValue record = peerConnectRecord(sn, userName, role);
    p->nc.connect(uri, {record});
    if (!QTest::qWaitFor([&] { return p->nc.isConnected(); }, 10000))
        return nullptr;
    return p;
}

void TestChatE2e::say(Peer &p, const QString &text, const QString &receiver)
{
    p.nc.call(QStringLiteral("msgFromClient"), nullptr,
              {AmfValue::object({{QStringLiteral("msg"), AmfValue(text)},
                                 {QStringLiteral("senderLabel"), AmfValue("")},
                                 {QStringLiteral("receiver"), AmfValue(receiver)},
                                 {QStringLiteral("username"), AmfValue(p.nc.property("userName").toString())},
                                 {QStringLiteral("receiverLabel"), AmfValue("")}})});
}

QStringList TestChatE2e::shown(Lumora &app)
{
    // What each row of the list shows: the sender, the time and the message.
    QStringList out;
    QAbstractItemModel *m = list(app)->model();
    for (int i = 0; i < m->rowCount(); ++i) {
        const QModelIndex at = m->index(i, 0);
        out << at.data(ChatListModel::NameRole).toString() + QLatin1Char('|') +
                   at.data(ChatListModel::MessageRole).toString();
    }
    return out;
}

void TestChatE2e::type(Lumora &app, const QString &text)
{
    auto *input = app.findChild<QLineEdit *>(QStringLiteral("txtMessage"));
    QVERIFY(input);
    input->setText(text);
    auto *send = app.findChild<QPushButton *>(QStringLiteral("btnSendChatMsg"));
    QVERIFY(send);
    send->click();
}

bool TestChatE2e::choose(Lumora &app, const QString &recipient)
{
    auto *combo = app.findChild<QComboBox *>(QStringLiteral("cboxChatUser"));
    const int at = combo ? combo->findData(recipient) : -1;
    if (at < 0)
        return false;
    combo->setCurrentIndex(at);
    return app.chat().selectedChatUser() && app.chat().selectedChatUser()->name == recipient;
}

bool TestChatE2e::callClient(const QString &name, const QJsonArray &args, const QString &user)
{
    return m_service
               .mediaControl(QStringLiteral("call"),
                             {{QStringLiteral("name"), name},
                              {QStringLiteral("args"),
                               QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact))},
                              {QStringLiteral("user"), user}})
               .value(QStringLiteral("sent"))
               .toInt() > 0;
}

QList<QMap<QString, QString>> TestChatE2e::chatLogs()
{
    QList<QMap<QString, QString>> out;
    for (const QJsonValue &r : m_service.classWebRequests()) {
        const QJsonObject o = r.toObject();
        if (o.value(QStringLiteral("action")).toString() != QLatin1String("addChatLog"))
            continue;
        QMap<QString, QString> fields;
        for (const QJsonValue &f : o.value(QStringLiteral("fields")).toArray())
            fields.insert(f.toObject().value(QStringLiteral("name")).toString(),
                          f.toObject().value(QStringLiteral("value")).toString());
        fields.insert(QStringLiteral("(status)"), QString::number(o.value(QStringLiteral("status")).toInt()));
        fields.insert(QStringLiteral("(reason)"), o.value(QStringLiteral("reason")).toString());
        out << fields;
    }
    return out;
}

void TestChatE2e::toEveryoneWithEscaping()
{
    quietConsultant();
    auto amy = entered(QStringLiteral("5001"), QStringLiteral("30001"));
    QVERIFY(amy);
    auto ann = entered(QStringLiteral("5001"), QStringLiteral("30002"));
    QVERIFY(ann);
    QCOMPARE(amy->classroom().loginUsername, QStringLiteral("Amy~30001"));
    QCOMPARE(ann->classroom().loginUsername, QStringLiteral("Amy~30002"));
    QTRY_VERIFY(amy->chat().selectedChatUser());
    QCOMPARE(amy->chat().selectedChatUser()->name, K::EVERYONE);

    const QString typed = QStringLiteral("a < b && <i>c</i> > d &lt;");
    type(*amy, typed);
    // The other client shows the text as typed, once, under amy's name.
    QTRY_COMPARE_WITH_TIMEOUT(shown(*ann).size(), 1, 10000);
    QCOMPARE(shown(*ann).first(), QStringLiteral("Amy |") + typed);
    QCOMPARE(ann->chat().chatList().first().time.size(), 8);
    QCOMPARE(ann->chat().chatList().first().message,
             QStringLiteral("a &lt; b &amp;&amp; &lt;i&gt;c&lt;/i&gt; &gt; d &amp;lt;\n"));
    // The sender's own line is shown once: the server's copy of it is dropped.
    QTest::qWait(300);
    QCOMPARE(shown(*amy), QStringList{QStringLiteral("Amy |") + typed});
    QCOMPARE(amy->findChild<QLineEdit *>(QStringLiteral("txtMessage"))->text(), QString());
    // The input's blanks send nothing.
    type(*amy, QStringLiteral("   "));
    QTest::qWait(300);
    QCOMPARE(shown(*ann).size(), 1);

    // The web application logged the escaped text, to everyone.
    QTRY_COMPARE_WITH_TIMEOUT(chatLogs().size(), 1, 10000);
    const auto log = chatLogs().first();
    QCOMPARE(log.value(QStringLiteral("(reason)")), QString());
    QCOMPARE(log.value(QStringLiteral("sessionSn")), QStringLiteral("5001"));
    QCOMPARE(log.value(QStringLiteral("senderUserSn")), QStringLiteral("30001"));
    QCOMPARE(log.value(QStringLiteral("senderUserType")), QStringLiteral("1"));
    QCOMPARE(log.value(QStringLiteral("receiverUserSn")), QStringLiteral("-2"));
    QCOMPARE(log.value(QStringLiteral("receiverUserType")), QStringLiteral("1"));
    QCOMPARE(log.value(QStringLiteral("msg")),
             QStringLiteral("a &lt; b &amp;&amp; &lt;i&gt;c&lt;/i&gt; &gt; d &amp;lt;"));
    QCOMPARE(log.value(QStringLiteral("compStatus")), QStringLiteral("quenda"));

    // And back the other way, by the Enter key.
    auto *input = ann->findChild<QLineEdit *>(QStringLiteral("txtMessage"));
    input->setText(QStringLiteral("hello"));
    // The class page is not on screen here: Enter as the input reports it.
    Q_EMIT input->returnPressed();
    QTRY_COMPARE_WITH_TIMEOUT(shown(*amy).size(), 2, 10000);
    QCOMPARE(shown(*amy).last(), QStringLiteral("Amy |hello"));
}

void TestChatE2e::privateLines()
{
    quietConsultant();
    auto amy = entered(QStringLiteral("2026122619300001"), QStringLiteral("30001"));
    QVERIFY(amy);
    const QString own = amy->classroom().loginUsername;
    // The record lets a student talk to the host in private: the consultant is offered.
    const QString tom = QStringLiteral("Teacher Tom~80001");
    QTRY_VERIFY_WITH_TIMEOUT(choose(*amy, tom), 10000);
    type(*amy, QStringLiteral("only for you"));
    QTRY_COMPARE_WITH_TIMEOUT(shown(*amy).size(), 1, 10000);
    QCOMPARE(shown(*amy).first(), QStringLiteral("Amy to Teacher Tom |only for you"));
    QCOMPARE(amy->chat().chatList().first().status, 0);
    // Logged to the consultant's serial and type.
    QTRY_COMPARE_WITH_TIMEOUT(chatLogs().size(), 1, 10000);
    QCOMPARE(chatLogs().first().value(QStringLiteral("receiverUserSn")), QStringLiteral("80001"));
    QCOMPARE(chatLogs().first().value(QStringLiteral("receiverUserType")), QStringLiteral("2"));
    QCOMPARE(chatLogs().first().value(QStringLiteral("(reason)")), QString());
    // The server relayed it to the consultant with its private header.
    const auto relayed = [&] {
        const QJsonArray sent = m_service
                                    .mediaControl(QStringLiteral("sent"),
                                                  {{QStringLiteral("name"), QStringLiteral("msgFromSrvr")}})
                                    .value(QStringLiteral("sent"))
                                    .toArray();
        return sent.isEmpty()
                   ? QString()
                   : QString::fromUtf8(QJsonDocument(sent.first().toObject()).toJson(QJsonDocument::Compact));
    };
    QTRY_VERIFY_WITH_TIMEOUT(relayed().contains(QLatin1String("Amy to Teacher Tom ")), 10000);
    QVERIFY(relayed().contains(QLatin1String("</h1><h4>only for you</h4>")));

    // Lines the server hands the member: for her, for everyone, for someone else.
    const auto line = [](const char *head, const char *body) {
        return QStringLiteral("<h1>%1 10:00:00</h1>%2").arg(QLatin1String(head), QLatin1String(body));
    };
    const auto record = [](const QString &msg, const QString &sender, const QString &receiver) {
        return QJsonArray{QJsonObject{{QStringLiteral("msg"), msg},
                                      {QStringLiteral("sender"), sender},
                                      {QStringLiteral("receiver"), receiver}}};
    };
    QVERIFY(callClient(QStringLiteral("msgFromSrvr"),
                       record(line("Ben to Amy", "<h4>psst</h4>"), "Ben~30002", own), own));
    QVERIFY(callClient(QStringLiteral("msgFromSrvr"),
                       record(line("Ben to Sue", "<h4>not yours</h4>"), "Ben~30002", "Sue~2"), own));
    QVERIFY(callClient(QStringLiteral("msgFromSrvr"),
                       record(line("Ben", "<h4>to IT</h4>"), "Ben~30002", "IT"), own));
    QVERIFY(callClient(QStringLiteral("msgFromSrvr"),
                       record(QStringLiteral("<h5>no header</h5>"), "Ben~30002", "All"), own));
    QVERIFY(callClient(QStringLiteral("msgFromSrvr"),
                       record(line("Ben", "<h3>all of you</h3>"), "Ben~30002", "All"), own));
    QTRY_COMPARE_WITH_TIMEOUT(shown(*amy).size(), 3, 10000);
    QTest::qWait(200);
    QCOMPARE(shown(*amy).mid(1), (QStringList{"Ben to Amy |psst", "Ben |all of you"}));
    QCOMPARE(amy->chat().chatList().at(1).status, 0);
    QCOMPARE(amy->chat().chatList().at(2).status, 1);
}

void TestChatE2e::itAndStaff()
{
    quietConsultant();
    auto amy = entered(QStringLiteral("5001"), QStringLiteral("30001"));
    QVERIFY(amy);
    const QString own = amy->classroom().loginUsername;
    // A staff member's own connection in the same room.
    rtmp::NetConnection staff;
    rtmp::ClientCallTable staffTable;
    QStringList staffLines;
    staffTable.add(QStringLiteral("msgFromSrvr"),
                   QList<rtmp::ClientCallTable::Arg>{rtmp::ClientCallTable::Arg::Object},
                   [&](const QList<AmfValue> &a) {
                       staffLines << a[0].member(u"msg").toString();
                       return AmfValue();
                   });
    staffTable.add(QStringLiteral("pingFromSvr"), rtmp::ClientCallTable::AnyCount,
                   [](const QList<AmfValue> &) { return AmfValue(true); });
    staff.setClient(&staffTable);
    const rtmp::AmfValue record = AmfValue::object({
        {QStringLiteral("sessionSn"), AmfValue("5001")},
        {QStringLiteral("userSn"), AmfValue("9")},
        {QStringLiteral("userType"), AmfValue::integer(12)},
        {QStringLiteral("auth"), AmfValue("0")},
        {QStringLiteral("userName"), AmfValue("IT_Sam~9")},
        {QStringLiteral("password"), AmfValue("")},
        {QStringLiteral("role"), AmfValue("admin")},
        {QStringLiteral("camera"), AmfValue("false")},
        {QStringLiteral("recordStatus"), AmfValue("0")},
        {QStringLiteral("liveDelay"), AmfValue(false)},
        {QStringLiteral("roomType"), AmfValue::integer(1)},
        {QStringLiteral("closeType"), AmfValue::integer(0)},
        {QStringLiteral("clockStartMin"), AmfValue::integer(0)},
        {QStringLiteral("sessionRoomId"), AmfValue("room5001")},
        {QStringLiteral("compStatus"), AmfValue("quenda")},
        {QStringLiteral("rating"), AmfValue("0.0")},
        {QStringLiteral("commProcMode"), AmfValue::integer(1)},
        {QStringLiteral("cname"), AmfValue("guest")},
        {QStringLiteral("lobbySession"), AmfValue(false)},
        {QStringLiteral("firstName"), AmfValue("Sam")},
        {QStringLiteral("streamFileFormatPrefix"), AmfValue("")},
        {QStringLiteral("streamFileFormat"), AmfValue("")},
        {QStringLiteral("protocol"), AmfValue("rtmp")},
    });
    staff.connect(amy->classroom().nc->uri(), {record});
    QTRY_VERIFY_WITH_TIMEOUT(staff.isConnected(), 10000);

    // Without IT ready a student has no "IT" to choose.
    QVERIFY(!choose(*amy, K::IT));
    auto *rbIT = amy->findChild<QRadioButton *>(QStringLiteral("rbEveryIT"));
    QVERIFY(callClient(QStringLiteral("itReadyForChatFromSrvr"), {}, own));
    QTRY_VERIFY_WITH_TIMEOUT(choose(*amy, K::IT), 10000);
    if (rbIT)
        QVERIFY(rbIT->isEnabled());
    type(*amy, QStringLiteral("my camera is black"));
    QTRY_COMPARE_WITH_TIMEOUT(shown(*amy).size(), 1, 10000);
    QCOMPARE(shown(*amy).first(), QStringLiteral("Amy to IT |my camera is black"));
    // The staff member received the whole line.
    QTRY_VERIFY_WITH_TIMEOUT(!staffLines.isEmpty(), 10000);
    const QString got = staffLines.first();
    QVERIFY2(got.startsWith(QLatin1String("<h1>Amy to IT ")), qPrintable(got));
    QVERIFY2(got.endsWith(QLatin1String("</h1><h4>my camera is black</h4>")), qPrintable(got));
    QTRY_COMPARE_WITH_TIMEOUT(chatLogs().size(), 1, 10000);
    QCOMPARE(chatLogs().first().value(QStringLiteral("receiverUserSn")), QStringLiteral("-1"));
    QCOMPARE(chatLogs().first().value(QStringLiteral("receiverUserType")), QStringLiteral("12"));

    // IT goes away while chosen: back to everyone.
    QVERIFY(callClient(QStringLiteral("itNotAvailForChatFromSrvr"), {}, own));
    QTRY_VERIFY_WITH_TIMEOUT(
        amy->chat().selectedChatUser() && amy->chat().selectedChatUser()->name == K::EVERYONE, 10000);
    QCOMPARE(amy->findChild<QComboBox *>(QStringLiteral("cboxChatUser"))->findData(K::IT), -1);
    if (rbIT)
        QVERIFY(!rbIT->isEnabled());
    QVERIFY(!amy->classroom().itReadyForChatFlag);

    // The staff member's line to everyone reaches the student.
    staff.call(QStringLiteral("msgFromClient"), nullptr,
               {AmfValue::object({{QStringLiteral("msg"), AmfValue("we are on it")},
                                  {QStringLiteral("senderLabel"), AmfValue("IT")},
                                  {QStringLiteral("receiver"), AmfValue("All")},
                                  {QStringLiteral("username"), AmfValue("IT_Sam~9")},
                                  {QStringLiteral("receiverLabel"), AmfValue("")}})});
    // A line that claims another sender is not relayed.
    staff.call(QStringLiteral("msgFromClient"), nullptr,
               {AmfValue::object({{QStringLiteral("msg"), AmfValue("forged")},
                                  {QStringLiteral("senderLabel"), AmfValue("")},
                                  {QStringLiteral("receiver"), AmfValue("All")},
                                  {QStringLiteral("username"), AmfValue("Teacher Tom~80001")},
                                  {QStringLiteral("receiverLabel"), AmfValue("")}})});
    QTRY_COMPARE_WITH_TIMEOUT(shown(*amy).size(), 2, 10000);
    QTest::qWait(300);
    QCOMPARE(shown(*amy).last(), QStringLiteral("IT |we are on it"));
    QCOMPARE(shown(*amy).size(), 2);
}

void TestChatE2e::consultantAnswers()
{
    m_service.mediaControl(QStringLiteral("chat"),
                           {{QStringLiteral("reply"), QStringLiteral("Nice to meet you!")},
                            {QStringLiteral("delay"), QStringLiteral("50")}});
    auto amy = entered(QStringLiteral("2026122619300001"), QStringLiteral("30001"));
    QVERIFY(amy);
    type(*amy, QStringLiteral("Hello teacher"));
    QTRY_COMPARE_WITH_TIMEOUT(shown(*amy).size(), 2, 10000);
    QCOMPARE(shown(*amy), (QStringList{"Amy |Hello teacher", "Teacher Tom |Nice to meet you!"}));
    // In private the answer comes back in private.
    QVERIFY(choose(*amy, QStringLiteral("Teacher Tom~80001")));
    type(*amy, QStringLiteral("A question"));
    QTRY_COMPARE_WITH_TIMEOUT(shown(*amy).size(), 4, 10000);
    QCOMPARE(shown(*amy).last(), QStringLiteral("Teacher Tom to Amy |Nice to meet you!"));
}

void TestChatE2e::historyPacedWithASecondBatch()
{
    quietConsultant();
    auto ann = entered(QStringLiteral("5001"), QStringLiteral("30002"));
    QVERIFY(ann);
    for (const QString &t : {QStringLiteral("first"), QStringLiteral("x|y"), QStringLiteral("third")}) {
        const int before = int(shown(*ann).size());
        type(*ann, t);
        QTRY_COMPARE_WITH_TIMEOUT(shown(*ann).size(), before + 1, 10000);
    }
    const QString room = ann->classroom().sessionRoomId + QLatin1Char('_') + ann->classroom().sessionSn;
    const auto kept = [&] {
        return m_service.mediaControl(QStringLiteral("chat"), {{QStringLiteral("room"), room}})
            .value(QStringLiteral("history"))
            .toString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(kept().count(QLatin1String("<h1>")), 3, 10000);
    QCOMPARE(kept().count(QLatin1Char('|')), 3);

    // A newcomer gets the room's lines one by one, the "|" inside a text kept in its line.
    QList<qint64> at;
    QElapsedTimer clock;
    clock.start();
    auto amy = entered(QStringLiteral("5001"), QStringLiteral("30001"), [&](Lumora &app) {
        connect(&app.chat(), &ChatController::lineShown, this,
                [&](const ChatMessage &) { at << clock.elapsed(); });
    });
    QVERIFY(amy);
    QTRY_COMPARE_WITH_TIMEOUT(shown(*amy).size(), 3, 10000);
    QCOMPARE(shown(*amy), (QStringList{"Amy |first", "Amy |x|y", "Amy |third"}));
    // One line every 250 ms.
    QCOMPARE(at.size(), 3);
    QVERIFY2(at.at(2) - at.at(0) >= 2 * 250 - 20, qPrintable(QString::number(at.at(2) - at.at(0))));

    // A second history from the server starts over; lines arriving live stay.
    const QString second = QStringLiteral("<h1>Tom 10:00:00</h1><h3>one</h3>|<h1>Tom "
                                          "10:00:01</h1><h3>two</h3>|<h1>Tom 10:00:02</h1><h3>three</h3>");
    QVERIFY(callClient(QStringLiteral("chatHistoryFromSrvr"), QJsonArray{second},
                       amy->classroom().loginUsername));
    QTRY_COMPARE_WITH_TIMEOUT(shown(*amy).size(), 1, 10000);
    type(*ann, QStringLiteral("live"));
    QTRY_COMPARE_WITH_TIMEOUT(shown(*amy).size(), 4, 10000);
    QTest::qWait(400);
    QStringList lines = shown(*amy);
    QVERIFY(lines.contains(QStringLiteral("Amy |live")));
    lines.removeAll(QStringLiteral("Amy |live"));
    QCOMPARE(lines, (QStringList{"Tom |one", "Tom |two", "Tom |three"}));

    // The server empties a student's chat.
    QVERIFY(callClient(QStringLiteral("resetChatHistoryFromSrvr"), {}, amy->classroom().loginUsername));
    QTRY_COMPARE_WITH_TIMEOUT(shown(*amy).size(), 0, 10000);
}

void TestChatE2e::raisedHands()
{
    auto amy = entered(QStringLiteral("5005"), QStringLiteral("30001"));
    QVERIFY(amy);
    auto ann = entered(QStringLiteral("5005"), QStringLiteral("30002"));
    QVERIFY(ann);
    QVERIFY(amy->classroom().roles().isWebcastSession());
    QTRY_VERIFY_WITH_TIMEOUT(amy->classroom().raise_hand_so, 10000);
    const auto count = [](Lumora &app) {
        return app.findChild<QLabel *>(QStringLiteral("lblRaiseYourHandCount"));
    };
    QVERIFY(count(*amy) && count(*ann));

    amy->chat().raiseYourHand();
    QVERIFY(amy->chat().raisedHands().buttonHidden);
    // Both clients show the count the server published.
    QTRY_COMPARE_WITH_TIMEOUT(count(*ann)->text(), QStringLiteral("1"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(count(*amy)->text(), QStringLiteral("1"), 10000);
    ann->chat().raiseYourHand();
    QTRY_COMPARE_WITH_TIMEOUT(count(*amy)->text(), QStringLiteral("2"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(count(*ann)->text(), QStringLiteral("2"), 10000);
    auto *button = amy->findChild<QPushButton *>(QStringLiteral("btnRaiseYourHand"));
    QVERIFY(button);
    QVERIFY(button->isHidden());
    QCOMPARE(m_service
                 .mediaControl(QStringLiteral("chat"),
                               {{QStringLiteral("room"), amy->classroom().sessionRoomId + QLatin1Char('_') +
                                                             amy->classroom().sessionSn}})
                 .value(QStringLiteral("hands"))
                 .toInt(),
             2);
    // The server puts the logo back in the count's place.
    QVERIFY(callClient(QStringLiteral("raiseYourHandDisplayFromSrvr"), {}, ann->classroom().loginUsername));
    QTRY_VERIFY_WITH_TIMEOUT(ann->chat().raisedHands().logoShown, 10000);
    QVERIFY(count(*ann)->isHidden());
}

// A recorded class: the host's client writes every line it sends or shows as a chat cue, also
// one whose body a pending quick request replaced on its screen.
void TestChatE2e::hostRecordsChatCues()
{
    quietConsultant();
    auto tom = entered(QStringLiteral("5010"), QStringLiteral("80001"));
    QVERIFY(tom);
    QVERIFY(tom->classroom().roles().isMeetingHost());
    tom->classroom().recordStatus = true; // the record of this class is not recorded
    auto ben = peer(QStringLiteral("5010"), QStringLiteral("Ben~30002"), QStringLiteral("student"),
                    tom->classroom().nc->uri());
    QVERIFY(ben);
    ben->nc.setProperty("userName", QStringLiteral("Ben~30002"));
    const auto cues = [&] {
        QStringList out;
        for (const QJsonValue &c :
             m_service
                 .mediaControl(QStringLiteral("calls"),
                               {{QStringLiteral("name"), QStringLiteral("sendCuePointEvent")}})
                 .value(QStringLiteral("calls"))
                 .toArray()) {
            const QJsonArray args = c.toObject().value(QStringLiteral("args")).toArray();
            const QString cue = args.isEmpty()
                                    ? QString()
                                    : args.first().toObject().value(QStringLiteral("value")).toString();
            if (cue.startsWith(QLatin1String("c-")))
                out << cue;
        }
        return out;
    };
    type(*tom, QStringLiteral("Good morning"));
    QTRY_COMPARE_WITH_TIMEOUT(cues().size(), 1, 10000);
    QVERIFY2(cues().first().startsWith(QLatin1String("c-<h1>")), qPrintable(cues().first()));
    QVERIFY2(cues().first().endsWith(QLatin1String("</h1><h3>Good morning</h3>")),
             qPrintable(cues().first()));
    QTRY_VERIFY_WITH_TIMEOUT(!ben->lines.isEmpty(), 10000);

    // A quick request of Ben's stands in for his next line on the host's screen only.
    tom->chat().setStudentToConsultantText(QStringLiteral("Please speak more slowly."),
                                           QStringLiteral("Ben~30002"));
    say(*ben, QStringLiteral("slower please"));
    QTRY_COMPARE_WITH_TIMEOUT(cues().size(), 2, 10000);
    QVERIFY2(cues().at(1).endsWith(QLatin1String("</h1><h3>slower please</h3>")), qPrintable(cues().at(1)));
    QTRY_COMPARE_WITH_TIMEOUT(shown(*tom).size(), 2, 10000);
    QCOMPARE(shown(*tom).last(), QStringLiteral("Ben |Please speak more slowly."));
    // Used once: the next line is shown as it came.
    say(*ben, QStringLiteral("thanks"));
    QTRY_COMPARE_WITH_TIMEOUT(shown(*tom).size(), 3, 10000);
    QCOMPARE(shown(*tom).last(), QStringLiteral("Ben |thanks"));
    QTRY_COMPARE_WITH_TIMEOUT(cues().size(), 3, 10000);
}

// A staff member is shown the lines to "IT" and to every name that begins with "IT", and no
// one else's private lines.
void TestChatE2e::staffSeesItLines()
{
    quietConsultant();
    auto staff = entered(QStringLiteral("5012"), QStringLiteral("9"));
    QVERIFY(staff);
    QVERIFY(staff->classroom().roles().isAdmin());
    const QString own = staff->classroom().loginUsername;
    const auto line = [](const QString &to) {
        return QString(QStringLiteral("<h1>Ben to x 10:00:00</h1><h4>") + to + QStringLiteral("</h4>"));
    };
    for (const QString &to : {QStringLiteral("IT"), QStringLiteral("IT_Sam~9"), QStringLiteral("Ben~30002"),
                              QStringLiteral("All"), QStringLiteral("ITALIC~3")}) {
        QVERIFY(callClient(QStringLiteral("msgFromSrvr"),
                           QJsonArray{QJsonObject{{QStringLiteral("msg"), line(to)},
                                                  {QStringLiteral("sender"), QStringLiteral("Ben~30002")},
                                                  {QStringLiteral("receiver"), to}}},
                           own));
    }
    QTRY_COMPARE_WITH_TIMEOUT(shown(*staff).size(), 4, 10000);
    QTest::qWait(300);
    QCOMPARE(shown(*staff),
             (QStringList{"Ben to x |IT", "Ben to x |IT_Sam~9", "Ben to x |All", "Ben to x |ITALIC~3"}));
}

QTEST_MAIN(TestChatE2e)
#include "tst_chat_e2e.moc"
