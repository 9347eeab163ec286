// The class's board: the class login joins the room's board objects through the class
// connection, another member's drawing reaches the member's board at its depth, the member's
// own edit goes through the room, the server's
// board notice brings a student back to the room's page, and the logout disconnects the board.
#include "ClassFixture.h"
#include "LocalService.h"

#include "../service/MediaPeer.h"
#include "core/KavantConstants.h"
#include "core/model/KavantModelLocator.h"
#include "features/whiteboard/board/ShapeManager.h"
#include "ui/Lumora.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using rtmp::AmfValue;

class TestClassBoard : public QObject
{
    Q_OBJECT

    LocalService m_service;

    bool enterClass(Lumora &app, const QString &sn)
    {
        return enterServiceClass(app, m_service, sn);
    }
    QJsonArray calls(const QString &user, const QString &name) const
    {
        return m_service.mediaControl(QStringLiteral("calls"), {{"user", user}, {"name", name}})
            .value(QStringLiteral("calls"))
            .toArray();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
        QVERIFY(loadEnglishBundle());
    }
    void init()
    {
        QVERIFY(resetClassWorld(m_service));
    }

    void classJoinsItsBoard();
};

void TestClassBoard::classJoinsItsBoard()
{
    Lumora app;
    QVERIFY(enterClass(app, QStringLiteral("5002")));
    ClassroomController &c = app.classroom();
    wb::WhiteboardManager &board = app.whiteboard().whiteboard();
    const QString user = c.loggedInSuccessUserName;
    // The board joined the room's pages and shows the room's page.
    QTRY_COMPARE_WITH_TIMEOUT(calls(user, QStringLiteral("wb.room5002.connect")).size(), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(board.getConnectionManager()->getSelectedPage(), 0, 5000);
    QCOMPARE(board.getConnectionManager()->prefix(), QStringLiteral("wb.room5002."));

    // The consultant draws on another connection: the member's board has it at its depth.
    MediaClient host;
    rtmp::AmfMembers record = classConnectRecord(QStringLiteral("5002"), QStringLiteral("Teacher Tom~80001"),
                                                 QStringLiteral("coordinator"));
    host.open("rtmp://" + m_service.mediaHost() + "/kavant/room5002_5002", {AmfValue::object(record)});
    QCOMPARE(host.firstCode(), QStringLiteral("NetConnection.Connect.Success"));
    const auto entry = [](int i, const AmfValue &v) {
        return AmfValue::object({{QStringLiteral("i"), QString::number(i)}, {QStringLiteral("v"), v}});
    };
    const AmfValue rect = AmfValue::strictArray({entry(0, 10), entry(1, 20), entry(3, 100), entry(4, 50),
                                                 entry(5, 2), entry(6, 0xff0000), entry(7, -1)});
    host.nc.call(QStringLiteral("wb.room5002.p"), {}, {AmfValue("2"), rect});
    host.nc.call(QStringLiteral("wb.room5002.p"), {}, {AmfValue("2"), rect});
    QTRY_COMPARE_WITH_TIMEOUT(board.getShapeManager()->drawnCount(), 2, 5000);
    const QList<wb::ShapeRef *> order = board.getShapeManager()->displayOrder();
    QCOMPARE(order.at(0)->propertyBag.getProperty(QStringLiteral("depth")).toInt(), 0);
    QCOMPARE(order.at(1)->propertyBag.getProperty(QStringLiteral("depth")).toInt(), 1);
    QCOMPARE(order.at(1)->propertyBag.getProperty(QStringLiteral("width")).toInt(), 100);

    // The class set-up gave the member the drawing right (the record's useTools): the member's
    // delete goes to the room and comes back as the room's change.
    const QString gone = order.at(0)->sID;
    board.getConnectionManager()->deleteShape(order.at(0));
    QTRY_COMPARE_WITH_TIMEOUT(board.getShapeManager()->drawnCount(), 1, 5000);
    QVERIFY(!board.getShapeManager()->getShape(gone));
    QVERIFY(
        !m_service.mediaControl(QStringLiteral("board"), {{"room", "room5002_5002"}, {"board", "room5002"}})
             .value("state")
             .toObject()
             .value("page")
             .toObject()
             .contains(gone));

    // A student on an own page is brought back when the server says the board changed.
    host.nc.call(QStringLiteral("wb.room5002.cnp"), {}, {AmfValue::null()});
    QTRY_COMPARE_WITH_TIMEOUT(board.getPageController()->pageCount(), 2, 5000);
    board.getPageController()->setSelectedOwnPage(1);
    QCOMPARE(board.getShapeManager()->drawnCount(), 0);
    m_service.mediaControl(
        QStringLiteral("call"),
        {{"name", "whiteboardChangedFromSrvr"}, {"user", user}, {"args", "[\"Teacher Tom~80001\", 0]"}});
    QTRY_COMPARE_WITH_TIMEOUT(board.getConnectionManager()->getSelectedPage(), 0, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(board.getShapeManager()->drawnCount(), 1, 5000);

    // Leaving the class disconnects the board and empties it.
    c.classLogout().logout(1);
    QTRY_COMPARE_WITH_TIMEOUT(board.getConnectionManager()->getSelectedPage(), -1, 5000);
    QVERIFY(board.getShapes().isEmpty());
}

QTEST_MAIN(TestClassBoard)
#include "tst_classboard.moc"
