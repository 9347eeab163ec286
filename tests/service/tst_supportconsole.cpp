// The support console application of the local service over real sockets: what a connect and a
// help message must look like, and what the console keeps of them.
#include "LocalService.h"
#include "MediaPeer.h"

#include <QJsonArray>
#include <QTest>

using rtmp::AmfValue;

// All rows share one service. Its media records are cleared before each row, so the tests can
// count entries from zero.
class TestSupportConsole : public QObject
{
    Q_OBJECT

    LocalService m_service;

    // The default is the one instance that the connect rows expect to be accepted.
    QString address(const QString &instance = QStringLiteral("custsupt")) const
    {
        return QStringLiteral("rtmp://") + m_service.mediaHost() + QStringLiteral("/pirelconsole/") + instance;
    }
    // Asks the service anew on each call, so call it after the action whose traces are to be
    // checked.
    QJsonObject report() const { return m_service.mediaControl(QStringLiteral("support")); }

    // A valid message with twelve arguments. Their order matters, since messages_data() changes
    // them by index: 5 is the chat flag, 6 the type, 7 the index and 8 the id.
    static QList<AmfValue> message()
    {
        return {AmfValue("help me"), AmfValue(""), AmfValue("CustSupt"), AmfValue("Customer support"),
                AmfValue("room5001_5001"), AmfValue(true), AmfValue::integer(6), AmfValue::integer(3),
                AmfValue("812"), AmfValue("1"), AmfValue("quenda"), AmfValue("TW")};
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_service.start(), qPrintable(m_service.errorString())); }
    // Qt Test calls this before every data row. Without the reset, entries of earlier rows would
    // upset the expected counts of 0 and 1.
    void init() { QVERIFY(m_service.resetMedia()); }

    void connects_data()
    {
        QTest::addColumn<QString>("instance");
        QTest::addColumn<QList<AmfValue>>("args");
        QTest::addColumn<QString>("code");
        // User name with its number, password, class room and role. The rows below change one of
        // them at a time, so a refusal can be traced to that one.
        const QList<AmfValue> good{AmfValue("Amy~30001"), AmfValue(""), AmfValue("room5001_5001"),
                                   AmfValue("user")};
        QTest::newRow("member") << "custsupt" << good << "NetConnection.Connect.Success";
        // A copy of its own: changing it leaves the good list as it was for the following rows.
        QList<AmfValue> noRole = good;
        noRole[3] = AmfValue("");
        QTest::newRow("no participant record yet: empty role") << "custsupt" << noRole
                                                               << "NetConnection.Connect.Success";
        QTest::newRow("other instance") << "other" << good << "NetConnection.Connect.Rejected";
        // Leaves out the role. An empty role is accepted above, but a missing one is not.
        QTest::newRow("three arguments") << "custsupt" << good.mid(0, 3) << "NetConnection.Connect.Rejected";
        QList<AmfValue> password = good;
        password[1] = AmfValue("secret");
        QTest::newRow("a password") << "custsupt" << password << "NetConnection.Connect.Rejected";
        QList<AmfValue> noRoom = good;
        noRoom[2] = AmfValue("");
        QTest::newRow("no class room") << "custsupt" << noRoom << "NetConnection.Connect.Rejected";
        QList<AmfValue> shortName = good;
        shortName[0] = AmfValue("Amy");
        QTest::newRow("no full user name") << "custsupt" << shortName << "NetConnection.Connect.Rejected";
        QList<AmfValue> numberRole = good;
        numberRole[3] = AmfValue(1.0);
        QTest::newRow("role not a text") << "custsupt" << numberRole << "NetConnection.Connect.Rejected";
    }
    void connects()
    {
        QFETCH(QString, instance);
        QFETCH(QList<AmfValue>, args);
        QFETCH(QString, code);
        MediaClient client;
        // Selects AMF3, before the connect is sent.
        client.nc.setObjectEncoding(3);
        client.open(address(instance), args);
        QCOMPARE(client.firstCode(), code);
        const bool accepted = code == QLatin1String("NetConnection.Connect.Success");
        // A refused connect leaves exactly one entry here, an accepted one leaves none.
        QCOMPARE(report().value(QStringLiteral("refused")).toArray().size(), accepted ? 0 : 1);
        const QJsonArray connects = m_service.mediaConnects();
        QVERIFY(!connects.isEmpty());
        // This list holds accepted and refused connects alike, and the newest entry is the one
        // just made.
        QCOMPARE(connects.last().toObject().value(QStringLiteral("accepted")).toBool(), accepted);
    }

    // Rows replace at most one argument of the valid message, so the outcome depends on that
    // argument alone.
    void messages_data()
    {
        QTest::addColumn<int>("at"); // the argument to change, -1 for none
        QTest::addColumn<AmfValue>("value");
        QTest::addColumn<bool>("kept");
        QTest::newRow("as a member sends it") << -1 << AmfValue() << true;
        QTest::newRow("empty text") << 0 << AmfValue("") << false;
        QTest::newRow("other receiver") << 2 << AmfValue("Consultant") << false;
        QTest::newRow("chat flag as a text") << 5 << AmfValue("true") << false;
        QTest::newRow("type out of range") << 6 << AmfValue::integer(9) << false;
        QTest::newRow("type as a text") << 6 << AmfValue("6") << false;
        // Numbers are allowed here, but just whole ones.
        QTest::newRow("index not whole") << 7 << AmfValue(1.5) << false;
        // A negative index is valid, unlike the type 9 above.
        QTest::newRow("index -1") << 7 << AmfValue::integer(-1) << true;
        QTest::newRow("id as a number") << 8 << AmfValue(812.0) << false;
    }
    void messages()
    {
        QFETCH(int, at);
        QFETCH(AmfValue, value);
        QFETCH(bool, kept);
        MediaClient client;
        client.nc.setObjectEncoding(3);
        client.open(address(), {AmfValue("Amy~30001"), AmfValue(""), AmfValue("room5001_5001"), AmfValue("user")});
        QCOMPARE(client.firstCode(), QStringLiteral("NetConnection.Connect.Success"));
        QList<AmfValue> args = message();
        if (at >= 0)
            args[at] = value;
        // Two flags, because a call that is refused and a call that gets no answer would otherwise
        // look the same.
        bool answered = false, ok = false;
        client.nc.call(QStringLiteral("custSuptMsgFromClient5"),
                       [&](const rtmp::CallResult &r) {
                           answered = true;
                           ok = r.ok;
                       },
                       args);
        // Runs the event loop until the answer arrives, for 10 s at the longest. Reading the
        // report earlier could miss a message still on its way.
        QTRY_VERIFY_WITH_TIMEOUT(answered, 10000);
        QCOMPARE(ok, kept);
        const QJsonArray messages = report().value(QStringLiteral("messages")).toArray();
        // The answer and the record have to agree: a refused message must not be stored.
        QCOMPARE(messages.size(), kept ? 1 : 0);
        if (kept) {
            // The message carries no user name, so the console has to take it from the first
            // argument of the connect.
            QCOMPARE(messages.first().toObject().value(QStringLiteral("user")).toString(), QStringLiteral("Amy~30001"));
            // Stored with all its arguments, the empty one included.
            QCOMPARE(messages.first().toObject().value(QStringLiteral("args")).toArray().size(), 12);
        }
    }
};

QTEST_MAIN(TestSupportConsole)
#include "tst_supportconsole.moc"
