#include "core/KavantConstants.h"
#include "features/chat/ChatHistory.h"
#include "features/chat/ChatLine.h"
#include "features/chat/ChatList.h"
#include "features/chat/ChatRecipients.h"
#include "features/chat/RaisedHands.h"

#include <QElapsedTimer>
#include <QListView>
#include <QSignalSpy>
#include <QTest>

using K = KavantConstants;

// The chat room's own classes: the line markup both ways, the history's batches, the
// recipient rules and the raised-hand count, each alone.
class TestChatRoom : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void escaping_data();
    void escaping();
    void lineRoundTrip_data();
    void lineRoundTrip();
    void linesNotShown();
    void listShowsPlainText();
    void historySplit_data();
    void historySplit();
    void historyPacingAndGenerations();
    void recipients_data();
    void recipients();
    void recipientChoiceKept();
    void itWithdrawnFallsBackToEveryone();
    void raisedHandCount();
    void raisingAHand();
};

void TestChatRoom::escaping_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");
    QTest::newRow("two < and one &") << "a<b<c & d"
                                     << "a&lt;b&lt;c &amp; d";
    QTest::newRow("a typed escape is escaped once") << "&lt;"
                                                    << "&amp;lt;";
    QTest::newRow("carriage returns dropped, line feeds kept") << "one\r\ntwo\r"
                                                               << "one\ntwo";
    QTest::newRow("markup arrives as text") << "<h1>x</h1>"
                                            << "&lt;h1&gt;x&lt;/h1&gt;";
}

void TestChatRoom::escaping()
{
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    QCOMPARE(ChatLine::escapeTyped(typed), sent);
    // What the list shows is what was typed (without the carriage returns).
    QCOMPARE(ChatLine::shownText(ChatLine::escapeTyped(typed)), QString(typed).remove(QLatin1Char('\r')));
}

void TestChatRoom::lineRoundTrip_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("own");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("status");
    QTest::newRow("to everyone, from another") << "Ben"
                                               << ""
                                               << "Amy"
                                               << "<h1>Ben 09:05:07</h1><h3>hi</h3>"
                                               << "Ben " << 1;
    QTest::newRow("own line") << "Amy"
                              << ""
                              << "Amy"
                              << "<h1>Amy 09:05:07</h1><h3>hi</h3>"
                              << "Amy " << 0;
    QTest::newRow("private to the member") << "Ben"
                                           << "Amy"
                                           << "Amy"
                                           << "<h1>Ben to Amy 09:05:07</h1><h4>hi</h4>"
                                           << "Ben to Amy " << 0;
    QTest::newRow("own name inside a longer one") << "Amyra"
                                                  << ""
                                                  << "Amy"
                                                  << "<h1>Amyra 09:05:07</h1><h3>hi</h3>"
                                                  << "Amyra " << 0;
    QTest::newRow("to IT") << "Amy"
                           << "IT"
                           << "Ben"
                           << "<h1>Amy to IT 09:05:07</h1><h4>hi</h4>"
                           << "Amy to IT " << 1;
}

void TestChatRoom::lineRoundTrip()
{
    QFETCH(QString, sender);
    QFETCH(QString, label);
    QFETCH(QString, own);
    QFETCH(QString, line);
    QFETCH(QString, name);
    QFETCH(int, status);
    QCOMPARE(ChatLine::build(sender, label, QStringLiteral("09:05:07"), QStringLiteral("hi")), line);
    const std::optional<ChatMessage> m = ChatLine::parse(line, own);
    QVERIFY(m);
    QCOMPARE(m->name, name);
    QCOMPARE(m->time, QStringLiteral("09:05:07"));
    QCOMPARE(m->message, QStringLiteral("hi\n"));
    QCOMPARE(m->status, status);
    QCOMPARE(ChatLine::chatTime(QTime(9, 5, 7)), QStringLiteral("09:05:07"));
    QCOMPARE(ChatLine::displayName(QStringLiteral("Teacher Tom~80001")), QStringLiteral("Teacher Tom"));
}

void TestChatRoom::linesNotShown()
{
    QVERIFY(!ChatLine::parse(QStringLiteral("<h5>Welcome to the class</h5>"), QStringLiteral("Amy")));
    QVERIFY(!ChatLine::parse(QString(), QStringLiteral("Amy")));
    // Later pieces are dropped.
    const auto m =
        ChatLine::parse(QStringLiteral("<h1>Ben 10:00:00</h1><h3>a</h3></h1>b"), QStringLiteral("Amy"));
    QVERIFY(m);
    QCOMPARE(m->message, QStringLiteral("a\n"));
    QCOMPARE(ChatLine::logText(QStringLiteral("<b>x</b><b>y</b><i>z</i>")), QStringLiteral("x<b>y</b>z"));
}

// The list takes no rich text: markup, pictures and links in a line stay characters.
void TestChatRoom::listShowsPlainText()
{
    ChatListModel model;
    QListView view;
    view.setModel(&model);
    view.setItemDelegate(new ChatItemRenderer(&view));
    const QString typed =
        QStringLiteral("<img src=\"http://127.0.0.1:1/x.png\"> <a href=\"http://x\">y</a> &amp;");
    model.append(*ChatLine::parse(
        ChatLine::build(QStringLiteral("Ben"), {}, QStringLiteral("10:00:00"), ChatLine::escapeTyped(typed)),
        QStringLiteral("Amy")));
    QCOMPARE(model.index(0).data(ChatListModel::MessageRole).toString(), typed);
    view.resize(300, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(view.visualRect(model.index(0)).height() > view.fontMetrics().height());
}

void TestChatRoom::historySplit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("two lines") << "<h1>A 10:00:00</h1><h3>x</h3>|<h1>B 10:00:01</h1><h3>y</h3>"
                               << QStringList{"<h1>A 10:00:00</h1><h3>x</h3>",
                                              "<h1>B 10:00:01</h1><h3>y</h3>"};
    // A "|" inside a text: the piece after it joins its line instead of being lost.
    QTest::newRow("bar inside a text")
        << "<h1>A 10:00:00</h1><h3>x|y</h3>|<h1>B 10:00:01</h1><h3>z</h3>"
        << QStringList{"<h1>A 10:00:00</h1><h3>x|y</h3>", "<h1>B 10:00:01</h1><h3>z</h3>"};
    QTest::newRow("a headerless first piece stays")
        << "hello|<h1>B 10:00:01</h1><h3>z</h3>" << QStringList{"hello", "<h1>B 10:00:01</h1><h3>z</h3>"};
}

void TestChatRoom::historySplit()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(ChatHistory::splitHistory(text), lines);
}

void TestChatRoom::historyPacingAndGenerations()
{
    ChatHistory history;
    QStringList shown;
    QList<qint64> at;
    QElapsedTimer clock;
    connect(&history, &ChatHistory::batchStarted, this, [&] { shown.clear(); });
    connect(&history, &ChatHistory::lineDue, this, [&](const QString &l) {
        shown << l;
        at << clock.elapsed();
    });
    const auto lines = [](const char *who, int n) {
        QStringList out;
        for (int i = 0; i < n; ++i)
            out << QStringLiteral("<h1>%1 10:00:0%2</h1><h3>%3</h3>").arg(QLatin1String(who)).arg(i).arg(i);
        return out;
    };
    clock.start();
    history.chatHistoryFromSrvr(lines("A", 3).join(QLatin1Char('|')));
    QCOMPARE(history.playbackMsgHistoryIndex, 1);
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 3, 10000);
    QCOMPARE(shown, lines("A", 3));
    // One line every 250 ms: the last no sooner than 750 ms after the reply.
    QVERIFY2(at.last() >= 3 * ChatHistory::PACING_MS - 5, qPrintable(QString::number(at.last())));
    QVERIFY(at.at(0) < at.at(1) && at.at(1) < at.at(2));

    // A second reply before the first batch is through ends that batch.
    history.chatHistoryFromSrvr(lines("B", 4).join(QLatin1Char('|')));
    QTest::qWait(300);
    history.chatHistoryFromSrvr(lines("C", 2).join(QLatin1Char('|')));
    QCOMPARE(history.playbackMsgHistoryIndex, 3);
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 2, 10000);
    QTest::qWait(4 * ChatHistory::PACING_MS + 100);
    QCOMPARE(shown, lines("C", 2));
    // A line scheduled under an older generation is not shown.
    history.writeHistoryln(QStringLiteral("<h1>Old 10:00:00</h1><h3>o</h3>"), 2);
    QCOMPARE(shown.size(), 2);
}

void TestChatRoom::recipients_data()
{
    QTest::addColumn<QString>("role"); // student, host, cohost, admin, lobby student
    QTest::addColumn<bool>("toHost");  // secretTalkToHost
    QTest::addColumn<bool>("toStaff"); // secretTalkToStaff
    QTest::addColumn<bool>("toUser");  // secretTalkToUser
    QTest::addColumn<bool>("chatTaken");
    QTest::addColumn<bool>("itReady");
    QTest::addColumn<QString>("itHelp");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("selected");

    const QString all = K::EVERYONE, it = K::IT;
    const QString tom = QStringLiteral("Teacher Tom~80001"), sue = QStringLiteral("Sue~2"),
                  staff = QStringLiteral("IT_Sam~9"), ben = QStringLiteral("Ben~30002");
    QTest::newRow("student, no switches")
        << "student" << false << false << false << false << false << "Y" << QStringList{all} << 0;
    QTest::newRow("student, to host")
        << "student" << true << false << false << false << false << "Y" << QStringList{all, tom, sue} << 0;
    QTest::newRow("student, to staff")
        << "student" << false << true << false << false << false << "Y" << QStringList{all, staff} << 0;
    QTest::newRow("student, to the chosen member")
        << "student" << false << false << true << false << false << "Y" << QStringList{all, ben} << 0;
    QTest::newRow("student, every switch, IT ready")
        << "student" << true << true << true << false << true << "Y"
        << QStringList{all, it, tom, sue, staff, ben} << 0;
    QTest::newRow("student, IT ready but no IT help")
        << "student" << false << false << false << false << true << "N" << QStringList{all} << 0;
    QTest::newRow("student, chat taken away")
        << "student" << true << true << true << true << true << "Y" << QStringList{} << -1;
    QTest::newRow("host, chat taken away")
        << "host" << true << true << false << true << false << "Y" << QStringList{it} << -1;
    QTest::newRow("cohost, chat taken away")
        << "cohost" << false << false << false << true << false << "Y" << QStringList{it} << -1;
    QTest::newRow("host offers IT without IT ready")
        << "host" << true << false << false << false << false << "Y" << QStringList{all, it, sue} << 0;
    QTest::newRow("host, no IT help")
        << "host" << false << false << false << false << false << "N" << QStringList{all} << 0;
    QTest::newRow("admin, to staff") << "admin" << false << true << false << false << false << "Y"
                                     << QStringList{all} << 0;
    QTest::newRow("lobby student, every switch")
        << "lobby student" << true << true << true << false << true << "Y" << QStringList{all} << 0;
}

void TestChatRoom::recipients()
{
    QFETCH(QString, role);
    QFETCH(bool, toHost);
    QFETCH(bool, toStaff);
    QFETCH(bool, toUser);
    QFETCH(bool, chatTaken);
    QFETCH(bool, itReady);
    QFETCH(QString, itHelp);
    QFETCH(QStringList, names);
    QFETCH(int, selected);

    ChatRecipients::Inputs in;
    in.permissionToChat = !chatTaken;
    in.hostSide = role == QLatin1String("host") || role == QLatin1String("cohost");
    in.webcastStudent = role == QLatin1String("lobby student");
    in.itReady = itReady;
    in.hasSessionRecord = true;
    in.itHelp = itHelp;
    in.secretTalkToHost = toHost;
    in.secretTalkToStaff = toStaff;
    in.secretTalkToUser = toUser;
    in.everyoneLabel = QStringLiteral("Everyone");
    const QString own = role == QLatin1String("host")    ? QStringLiteral("Teacher Tom~80001")
                        : role == QLatin1String("admin") ? QStringLiteral("IT_Sam~9")
                                                         : QStringLiteral("Amy~30001");
    in.ownName = own;
    in.participants = {{QStringLiteral("Amy~30001"), K::ROLE_STUDENT},
                       {QStringLiteral("Teacher Tom~80001"), K::ROLE_COORDINATOR},
                       {QStringLiteral("Sue~2"), K::ROLE_COHOST},
                       {QStringLiteral("IT_Sam~9"), K::ROLE_ADMIN},
                       {QStringLiteral("Ben~30002"), K::ROLE_STUDENT}};
    in.onlineSelected = QStringLiteral("Ben~30002");

    ChatRecipients r;
    QVERIFY(r.reloadChatUserList(in));
    QStringList got;
    for (const ChatUser &u : r.chatUserList())
        got << u.name;
    QCOMPARE(got, names);
    QCOMPARE(r.selectedIndex(), selected);
    if (!names.isEmpty() && names.first() == K::EVERYONE)
        QCOMPARE(r.chatUserList().first().label, QStringLiteral("Everyone"));
    for (const ChatUser &u : r.chatUserList()) {
        if (u.name.contains(QLatin1Char('~')))
            QCOMPARE(u.label, ChatLine::displayName(u.name));
    }
    // Nothing is rebuilt while a recording plays.
    in.isPlayback = true;
    QVERIFY(!r.reloadChatUserList(in));
    QCOMPARE(r.chatUserList().size(), names.size());
}

void TestChatRoom::recipientChoiceKept()
{
    ChatRecipients::Inputs in;
    in.hasSessionRecord = true;
    in.itHelp = QStringLiteral("Y");
    in.itReady = true;
    in.secretTalkToHost = true;
    in.ownName = QStringLiteral("Amy~30001");
    in.participants = {{QStringLiteral("Teacher Tom~80001"), K::ROLE_COORDINATOR}};
    ChatRecipients r;
    r.reloadChatUserList(in);
    r.select(r.indexOf(QStringLiteral("Teacher Tom~80001")));
    r.reloadChatUserList(in);
    QCOMPARE(r.selected()->name, QStringLiteral("Teacher Tom~80001"));
    r.searchChatUser(2);
    r.reloadChatUserList(in);
    QCOMPARE(r.selected()->name, K::IT);
    // The host left: the choice falls back to everyone.
    r.select(r.indexOf(QStringLiteral("Teacher Tom~80001")));
    in.participants.clear();
    r.reloadChatUserList(in);
    QCOMPARE(r.selected()->name, K::EVERYONE);
    // A name to keep wins over the choice.
    r.reloadChatUserList(in, K::IT);
    QCOMPARE(r.selected()->name, K::IT);
}

void TestChatRoom::itWithdrawnFallsBackToEveryone()
{
    ChatRecipients::Inputs in;
    in.hasSessionRecord = true;
    in.itHelp = QStringLiteral("Y");
    in.itReady = true;
    ChatRecipients r;
    r.reloadChatUserList(in);
    r.searchChatUser(2);
    QCOMPARE(r.selected()->name, K::IT);
    r.addITChatUser(false);
    QCOMPARE(r.selected()->name, K::EVERYONE);
    QVERIFY(!r.has(K::IT));
    r.searchChatUser(2);
    QCOMPARE(r.selected()->name, K::EVERYONE);
    r.addITChatUser(true);
    r.addITChatUser(true);
    QCOMPARE(r.chatUserList().size(), 2);
}

void TestChatRoom::raisedHandCount()
{
    RaisedHands hands([](const QString &, const QList<rtmp::AmfValue> &) {});
    rtmp::SharedObject so(QStringLiteral("raise_hand_so"));
    // Without a server the object's slots are only read here; a change list names them.
    QSignalSpy changed(&hands, &RaisedHands::changed);
    hands.questionArr = {{QStringLiteral("q1"), QStringLiteral("Ben"), QStringLiteral("?")}};
    hands.raiseYourHandSyncHandler(so, {{QStringLiteral("delete"), QStringLiteral("q1"), {}, false}});
    QVERIFY(hands.questionArr.isEmpty());
    QCOMPARE(changed.size(), 0);
    hands.raiseYourHandSyncHandler(so, {{QStringLiteral("clear"), {}, {}, false},
                                        {QStringLiteral("success"), QStringLiteral("count"), {}, false}});
    QCOMPARE(changed.size(), 0);
    QVERIFY(hands.countText.isEmpty());
}

void TestChatRoom::raisingAHand()
{
    QStringList calls;
    RaisedHands hands([&](const QString &name, const QList<rtmp::AmfValue> &args) {
        calls << name + QLatin1Char('(') + (args.isEmpty() ? QString() : args.first().toString()) +
                     QLatin1Char(')');
    });
    hands.raiseYourHand(true, QStringLiteral("Teacher Tom~80001"));
    QVERIFY(!hands.buttonHidden);
    hands.raiseYourHand(false, QStringLiteral("Amy~30001"));
    QVERIFY(hands.buttonHidden);
    QCOMPARE(calls,
             (QStringList{"raiseYourHandFromClient(Teacher Tom~80001)", "raiseYourHandCounterFromClient()"}));
    hands.reset();
    hands.raiseYourHandButtonFromSrvr(true);
    QVERIFY(!hands.buttonHidden);
    hands.raiseYourHandButtonFromSrvr(false);
    QVERIFY(hands.buttonHidden);
    hands.raiseYourHandDisplayFromSrvr();
    QVERIFY(hands.logoShown);
}

QTEST_MAIN(TestChatRoom)
#include "tst_chatroom.moc"
