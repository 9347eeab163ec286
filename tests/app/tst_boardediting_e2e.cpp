// Editing the class's board with real pointer and key events on the shown stage, against the
// local service: the member selects (a press, Shift, the marquee), drags, nudges, reshapes with
// every editor's handles, flips, brings to the front, copies, cuts and pastes. Each edit is
// checked as the service received it, and a second client's board in the room converges on the
// same shapes.
#include "ClassFixture.h"
#include "LocalService.h"

#include "../service/MediaPeer.h"
#include "core/KavantConstants.h"
#include "core/model/KavantModelLocator.h"
#include "features/whiteboard/board/BoardLink.h"
#include "features/whiteboard/board/OffscreenDisplay.h"
#include "features/whiteboard/board/SelectionManager.h"
#include "features/whiteboard/board/ShapeManager.h"
#include "features/whiteboard/board/edit/ResizeEditors.h"
#include "features/whiteboard/stage/DrawingStage.h"
#include "features/whiteboard/view/Whiteboard.h"
#include "ui/Lumora.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <memory>

using rtmp::AmfValue;

namespace {

// The room in three spellings that have to agree: kRoom is the last part of the address the
// consultant connects to, kPrefix goes in front of each board operation's name ("wb.room5001.u"),
// and initTestCase() passes plain "room5001" to the consultant's board. Change one and the two
// boards no longer meet.
const QString kRoom = QStringLiteral("room5001_5001");
const QString kPrefix = QStringLiteral("wb.room5001.");

// The index travels as text and the value as given, so entry(0, 100) becomes {i: "0", v: 100}.
// entriesOf() reverses this for numeric values.
AmfValue entry(int i, const AmfValue &v)
{
    return AmfValue::object({{QStringLiteral("i"), QString::number(i)}, {QStringLiteral("v"), v}});
}

// A value as the service's call log describes it, back as a number or a text.
QJsonValue plain(const QJsonValue &described)
{
    const QJsonObject o = described.toObject();
    if (o.contains(QStringLiteral("value")))
        return o.value(QStringLiteral("value"));
    return QJsonValue();
}

// An update's entries ({i, v} records) as index to value.
QMap<int, double> entriesOf(const QJsonValue &described)
{
    // Values are read as numbers, so a text entry comes out as 0; the text test walks its entries
    // itself for that reason. A record without "i" lands under -1, and a repeated index keeps the
    // later value.
    QMap<int, double> out;
    for (const QJsonValue &item : described[QStringLiteral("items")].toArray()) {
        int index = -1;
        double value = 0;
        for (const QJsonValue &m : item[QStringLiteral("members")].toArray()) {
            if (m[QStringLiteral("name")] == QStringLiteral("i"))
                index = plain(m).toString().toInt();
            else if (m[QStringLiteral("name")] == QStringLiteral("v"))
                value = plain(m).toDouble();
        }
        out.insert(index, value);
    }
    return out;
}

QStringList textsOf(const QJsonValue &described)
{
    // Keeps the order of the items, because the tests compare the ids with the selection in order.
    // An item that is not a text becomes an empty string.
    QStringList out;
    for (const QJsonValue &item : described[QStringLiteral("items")].toArray())
        out.append(plain(item).toString());
    return out;
}

// The shape's box as x, y, width, height, in that order. Signs are kept: a width of -40 means the
// shape reaches 40 units to the left of its x. These list positions differ from the update
// indices, where width is 3 and height 4.
QList<double> boxOf(const wb::ShapeRef *s)
{
    QList<double> out;
    for (const char *n : {"x", "y", "width", "height"})
        out.append(wb::toNumber(s->propertyBag.getProperty(QLatin1String(n))));
    return out;
}

} // namespace

// One service, one member's window and one consultant's board are set up once and shared by the
// tests, and init() empties the board between them. A test has the consultant draw through the
// service, edits the shapes on the member's stage with events, then looks in two places: the
// service's call log through calls(), and both boards through converged(). The log keeps growing
// over the run, so tests note a count before an edit and compare the difference.
class TestBoardEditingE2E : public QObject
{
    Q_OBJECT

    LocalService m_service;
    std::unique_ptr<Lumora> m_app;
    // The consultant: a second client in the room with a board of its own.
    std::unique_ptr<MediaClient> m_host;
    // Built on the address of m_host's connection, so the client has to outlive it.
    std::unique_ptr<wb::NetBoardLink> m_hostLink;
    // Declared before m_hostBoard, which is given its address, so that it is destroyed after the
    // board.
    wb::OffscreenDisplay m_hostDisplay{QSizeF(800, 600)};
    std::unique_ptr<wb::WhiteboardManager> m_hostBoard;
    // The member's login name, known after entering the class; calls() uses it to leave out the
    // consultant's own calls.
    QString m_me;

    wb::WhiteboardManager &board() { return m_app->whiteboard().whiteboard(); }
    wb::DrawingStage *stage() { return m_app->whiteboard().stage(); }
    wb::SelectionManager *selection() { return board().getSelectionManager(); }
    // Pointer events go to the viewport, while key events are sent to the stage itself.
    QWidget *surface() { return stage()->viewport(); }

    // The member's calls of one board operation, as the service received them, oldest first.
    QJsonArray calls(const QString &op) const
    {
        // Asks the service anew at each call, so it can be polled inside a QTRY macro until a call
        // has arrived.
        return m_service.mediaControl(QStringLiteral("calls"), {{"user", m_me}, {"name", kPrefix + op}})
            .value(QStringLiteral("calls"))
            .toArray();
    }
    // The consultant draws; the sID once the member's board shows the shape.
    QString hostDraws(int tool, const QList<AmfValue> &entries)
    {
        // The new shape is recognised as a drawn one that was not on the board before, so this
        // list has to be taken before the call goes out. Draw one shape at a time: with two new
        // ones the later in the list would win.
        const QList<wb::ShapeRef *> before = board().getShapes();
        m_host->nc.call(kPrefix + QStringLiteral("p"), nullptr,
                        {AmfValue(QString::number(tool)), AmfValue::strictArray(entries)});
        QString id;
        // The wait runs the event loop, which lets the shape arrive. After ten seconds without it
        // the id is empty, and callers check for that before using it.
        const bool ok = QTest::qWaitFor(
            [&] {
                for (wb::ShapeRef *s : board().getShapes()) {
                    if (s->isDrawn && !before.contains(s))
                        id = s->sID;
                }
                return !id.isEmpty();
            },
            10000);
        return ok ? id : QString();
    }
    QString rect(double x, double y, double w, double h)
    {
        // Indices 0, 1, 3 and 4 carry x, y, width and height. Index 2 is left out, so the box
        // values are not numbered in one run.
        return hostDraws(2, {entry(0, x), entry(1, y), entry(3, w), entry(4, h), entry(5, 2),
                             entry(6, 0x2060c0), entry(7, -1)});
    }
    wb::ShapeRef *mine(const QString &id) { return board().getShapeManager()->getShape(id); }
    wb::ShapeRef *theirs(const QString &id) { return m_hostBoard->getShapeManager()->getShape(id); }
    // Both boards show the shape with these values.
    bool converged(const QString &id, const QList<double> &expected)
    {
        // Looks both shapes up again at each poll, because either board may not have the shape
        // yet, and needs both to match in the same poll. The comparison is exact, which works
        // because the tests use whole board units. A timeout returns false.
        return QTest::qWaitFor(
            [&] {
                return mine(id) && theirs(id) && boxOf(mine(id)) == expected && boxOf(theirs(id)) == expected;
            },
            10000);
    }
    QPoint view(const QPointF &boardPos) { return stage()->toView(boardPos); }
    void move(const QPointF &boardPos, Qt::KeyboardModifiers mods = {})
    {
        const QPoint at = view(boardPos);
        // Built by hand so that the move carries the held left button and the modifiers. The
        // button argument is NoButton because a move is not caused by a button; the held one goes
        // in the argument after it.
        QMouseEvent e(QEvent::MouseMove, at, surface()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, mods);
        QCoreApplication::sendEvent(surface(), &e);
        QTest::qWait(40); // a displayed frame between moves, as a hand gives them
    }
    // A press, moves through the points and a release, all with the same keys held.
    void drag(const QList<QPointF> &points, Qt::KeyboardModifiers mods = {})
    {
        // Needs at least one point. The first is the press; the last gets a move as well as the
        // release, so the shape is already at its final place when the button goes up.
        QTest::mousePress(surface(), Qt::LeftButton, mods, view(points.first()));
        for (qsizetype i = 1; i < points.size(); ++i)
            move(points.at(i), mods);
        // Sent as the window sends it, also where the pointer has left the widget.
        const QPoint at = view(points.last());
        // On a release the left button is the cause and no longer among the held ones, hence
        // NoButton in the second place.
        QMouseEvent up(QEvent::MouseButtonRelease, at, surface()->mapToGlobal(at), Qt::LeftButton,
                       Qt::NoButton, mods);
        QCoreApplication::sendEvent(surface(), &up);
        QTest::qWait(20);
    }
    void click(const QPointF &boardPos, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseClick(surface(), Qt::LeftButton, mods, view(boardPos));
    }
    // A handle's position is its top left corner relative to the editor, so half its size is added
    // to reach the middle. With no editor or no such handle the result is a point far off the
    // board, and the caller's checks fail there instead of a null pointer being read.
    QPointF handleCentre(const QString &name)
    {
        wb::ShapeEditor *e = selection()->getLastEditor();
        const wb::EditorHandle *h = e ? e->handle(name) : nullptr;
        return h ? e->pos() + h->pos + QPointF(h->size / 2, h->size / 2) : QPointF(-1000, -1000);
    }
    void clearBoard()
    {
        // The consultant clears, so the request passes through the service. Both boards are
        // awaited, since a shape left on either would upset the next test's counts and lookups.
        m_host->nc.call(kPrefix + QStringLiteral("c"), nullptr, {});
        QTRY_COMPARE_WITH_TIMEOUT(board().getShapeManager()->drawnCount(), 0, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_hostBoard->getShapeManager()->drawnCount(), 0, 10000);
    }

private Q_SLOTS:
    // Qt Test runs initTestCase() once, init() before each test and before each data row, and
    // cleanupTestCase() at the end. A function ending in _data supplies the rows for the test of
    // the same name.
    void initTestCase();
    void init();
    void cleanupTestCase();

    void handlesReshapeForEveryone_data();
    void handlesReshapeForEveryone();
    void selectDragAndNudge();
    void groupMoveFlipAndFront();
    void copyCutAndPaste();
    void textEditedInPlace();
};

void TestBoardEditingE2E::initTestCase()
{
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    QFile f(QStringLiteral(":/bundles/bundle_en_US.txt"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The texts and the configuration go into the shared locator before the window is built.
    KavantModelLocator::getInstance()->bundle = QJsonDocument::fromJson(f.readAll()).object();
    KavantConstants::resetSettings();
    KavantModelLocator::getInstance()->config = QJsonObject{{QStringLiteral("loaded"), true}};
    QVERIFY(m_service.resetMedia());

    m_app = std::make_unique<Lumora>();
    m_app->ensurePages();
    QVERIFY(enterServiceClass(*m_app, m_service));
    // Can be read only now that the class has been entered.
    m_me = m_app->classroom().loggedInSuccessUserName;
    // A selected page and enabled drawing show that the member's board has finished connecting.
    // Without these waits the first test could draw before the board listens.
    QTRY_COMPARE_WITH_TIMEOUT(board().getConnectionManager()->getSelectedPage(), 0, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(m_app->whiteboard().enableDrawing, 10000);
    QVERIFY(stage());
    m_app->resize(1280, 800);
    m_app->placePageControls();
    m_app->ui.vboxKavant->show();
    m_app->ui.whiteboard->show();
    m_app->show();
    // The window has to be really on screen and laid out before board positions are turned into
    // widget positions or pixels are grabbed.
    QVERIFY(QTest::qWaitForWindowExposed(m_app.get()));
    QTRY_VERIFY(surface()->width() > 500 && surface()->height() > 400);
    // Board units map to whole pixels here, so the positions below are exact.
    QCOMPARE(stage()->toBoard(view(QPointF(123, 45))), QPointF(123, 45));

    // The consultant is built from the bottom up: the connection, the link on it, then the board,
    // which gets its drawing area before it connects. The first status code is checked in between,
    // so a refused connection fails here and not as a missing shape later.
    m_host = std::make_unique<MediaClient>();
    rtmp::AmfMembers record = classConnectRecord(QStringLiteral("5001"), QStringLiteral("Teacher Tom~80001"),
                                                 QStringLiteral("coordinator"));
    m_host->open("rtmp://" + m_service.mediaHost() + "/kavant/" + kRoom, {AmfValue::object(record)});
    QCOMPARE(m_host->firstCode(), QStringLiteral("NetConnection.Connect.Success"));
    m_hostLink = std::make_unique<wb::NetBoardLink>(&m_host->nc);
    m_hostBoard = std::make_unique<wb::WhiteboardManager>();
    m_hostBoard->registerDrawingArea(&m_hostDisplay, 800, 600);
    m_hostBoard->connectAs(m_hostLink.get(), QStringLiteral("room5001"));
    QTRY_COMPARE_WITH_TIMEOUT(m_hostBoard->getConnectionManager()->getSelectedPage(), 0, 10000);
}

void TestBoardEditingE2E::init()
{
    // The selection is checked after the clearing: shapes that have gone must not stay selected.
    // The tool is set each time so that a press selects instead of drawing.
    clearBoard();
    board().getToolController()->setTool(QStringLiteral("Select"));
    QVERIFY(selection()->selected().isEmpty());
}

void TestBoardEditingE2E::cleanupTestCase()
{
    // The reverse of the building order, because the board holds a pointer to the link and the
    // link one to the client's connection. The service is a member and still runs while the window
    // closes.
    m_hostBoard.reset();
    m_hostLink.reset();
    m_host.reset();
    m_app.reset();
}

// Each row gives a starting box, the editor the tap should bring up, the handle to drag, where the
// pointer lets go and the box both boards should end with.
void TestBoardEditingE2E::handlesReshapeForEveryone_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<QList<double>>("start"); // x, y, width, height
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("handle");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QList<double>>("expected");
    using R = wb::ResizeEditor;
    // Right edge at 220 and bottom at 160, the sides that stay put when a left or top handle is
    // dragged.
    const QList<double> r{100, 100, 120, 60};
    // The width becomes 260 - 100 = 160; the height stays as it was.
    QTest::newRow("rectangle, right edge") << 2 << r << "standardEditor" << R::RIGHT_MIDDLE
                                           << QPointF(260, 130) << false << QList<double>{100, 100, 160, 60};
    // The pointer spans 150 by 200 from the top left corner; the expected square takes the smaller
    // side, 150.
    QTest::newRow("rectangle, Shift squares")
        << 2 << r << "standardEditor" << R::RIGHT_BOTTOM << QPointF(250, 300) << true
        << QList<double>{100, 100, 150, 150};
    // The far corner (220, 160) stays, so the size is 220 - 130 = 90 by 160 - 120 = 40.
    QTest::newRow("rectangle, top left") << 2 << r << "standardEditor" << R::TOP_LEFT << QPointF(130, 120)
                                         << false << QList<double>{130, 120, 90, 40};
    // x stops at 0 instead of -20, and the width is counted from there: 220 - 0 = 220.
    QTest::newRow("rectangle, left edge past the board's")
        << 2 << r << "standardEditor" << R::MIDDLE_LEFT << QPointF(-20, 130) << false
        << QList<double>{0, 100, 220, 60};
    // The origin stays at (100, 100) and the size turns negative: 60 - 100 = -40 and 80 - 100 =
    // -20. The box is not rewritten with a new top left corner.
    QTest::newRow("rectangle, past its far corner")
        << 2 << r << "standardEditor" << R::RIGHT_BOTTOM << QPointF(60, 80) << false
        << QList<double>{100, 100, -40, -20};
    // The pointer would leave 5 by 5, under the minimum.
    QTest::newRow("stamp, held at 20 x 20")
        << 8 << QList<double>{300, 100, 60, 60} << "fixedSizeEditor" << R::RIGHT_BOTTOM << QPointF(305, 105)
        << false << QList<double>{300, 100, 20, 20};
    // The pointer would leave 10 by 5. Shift is held, yet the expected box is not square.
    QTest::newRow("text box, held at 45 x 20")
        << 7 << QList<double>{300, 250, 200, 60} << "textEditor" << R::RIGHT_BOTTOM << QPointF(310, 255)
        << true << QList<double>{300, 250, 45, 20};
    // The line runs from (100, 300) to (250, 250). Its end is taken to (50, 250), so the width is
    // 50 - 100 = -50 and the height stays -50.
    QTest::newRow("line, end past the start")
        << 1 << QList<double>{100, 300, 150, -50} << "lineEditor" << QStringLiteral("hook2")
        << QPointF(50, 250) << true << QList<double>{100, 300, -50, -50};
}

void TestBoardEditingE2E::handlesReshapeForEveryone()
{
    QFETCH(int, tool);
    QFETCH(QList<double>, start);
    QFETCH(QString, editor);
    QFETCH(QString, handle);
    QFETCH(QPointF, to);
    QFETCH(bool, shift);
    QFETCH(QList<double>, expected);
    // The box entries are the same for each kind of shape; the ones from index 5 on depend on the
    // tool and are added below.
    QList<AmfValue> entries{entry(0, start[0]), entry(1, start[1]), entry(3, start[2]), entry(4, start[3])};
    if (tool == 2)
        entries << entry(5, 2) << entry(6, 0x2060c0) << entry(7, -1);
    else if (tool == 8)
        entries << entry(5, 0xff8800) << entry(6, 1);
    else if (tool == 7)
        entries << entry(5, 0) << entry(6, QStringLiteral("Hello")) << entry(7, QStringLiteral("_sans"))
                << entry(8, 8);
    else
        entries << entry(5, 3) << entry(6, 0xff0000) << entry(7, 0);
    const QString id = hostDraws(tool, entries);
    QVERIFY(!id.isEmpty());
    // A tap on the shape selects it with its kind's editor.
    click(QPointF(start[0] + start[2] / 2, start[1] + start[3] / 2));
    // The tap lands in the middle of the box, which also suits the line row: (100 + 75, 300 - 25)
    // is (175, 275), a point on the line itself.
    QTRY_COMPARE(selection()->selectedIds(), QStringList{id});
    QCOMPARE(selection()->getLastEditor()->getName(), editor);
    QVERIFY(stage()->editorOverlay()->isVisible());
    // The handle is painted as the board paints what is selected: white, in the selection colour.
    {
        const wb::EditorHandle *h = selection()->getLastEditor()->handle(handle);
        const QPointF at = selection()->getLastEditor()->pos() + h->pos;
        // Pixels are read at view positions, which relies on a device pixel ratio of 1 and on the
        // viewport starting at the stage's own corner.
        const QImage shot = stage()->grab().toImage();
        const QColor inside = shot.pixelColor(view(at + QPointF(h->size / 2, h->size / 2)));
        // Half a unit left of the handle, at mid height, lies its outline. Bounds are used here
        // instead of an exact colour, which leaves room for blending at the edge.
        const QColor rim = shot.pixelColor(view(at + QPointF(-0.5, h->size / 2)));
        QCOMPARE(inside, QColor(Qt::white));
        QVERIFY2(rim.blue() > 180 && rim.red() < 120, qPrintable(rim.name()));
    }
    // Counted after the tap, so the difference belongs to the drag alone.
    const int before = calls(QStringLiteral("u")).size();

    const QPointF grab = handleCentre(handle);
    // Two moves lie between press and release, so exactly one more update also shows that a move
    // sends none by itself.
    drag({grab, (grab + to) / 2, to}, shift ? Qt::ShiftModifier : Qt::NoModifier);
    QVERIFY2(converged(id, expected), qPrintable(QStringLiteral("mine %1, theirs %2")
                                                     .arg(QString::number(boxOf(mine(id)).value(2)),
                                                          QString::number(boxOf(theirs(id)).value(2)))));
    // One update at the release, carrying the new box.
    QTRY_COMPARE_WITH_TIMEOUT(calls(QStringLiteral("u")).size(), before + 1, 10000);
    // The first argument is the shape's id, the second its changed entries.
    const QJsonArray args = calls(QStringLiteral("u")).last()[QStringLiteral("args")].toArray();
    QCOMPARE(plain(args.at(0)).toString(), id);
    const QMap<int, double> sent = entriesOf(args.at(1));
    // An update need not carry all four box values, so only those present are compared. Keys 0 and
    // 1 match the list position, 3 and 4 sit one lower: key 3, the width, is compared with
    // expected.at(2).
    for (auto it = sent.cbegin(); it != sent.cend(); ++it) {
        if (it.key() == 0 || it.key() == 1 || it.key() == 3 || it.key() == 4)
            QCOMPARE(it.value(), expected.at(it.key() < 2 ? it.key() : it.key() - 1));
    }
    // The editor stands around the new box, still selected.
    QCOMPARE(selection()->selectedIds(), QStringList{id});
    // The editor stands at the shape's x and y even when the size is negative, so (100, 100) is
    // right for the -40 by -20 row too.
    QCOMPARE(selection()->getLastEditor()->pos(), QPointF(expected[0], expected[1]));
}

void TestBoardEditingE2E::selectDragAndNudge()
{
    // The three boxes leave clear space between them: a covers 100 to 220 across and 100 to 160
    // down, b 300 to 380 and 100 to 180, c 100 to 160 and 300 to 360.
    const QString a = rect(100, 100, 120, 60);
    const QString b = rect(300, 100, 80, 80);
    const QString c = rect(100, 300, 60, 60);
    QVERIFY(!a.isEmpty() && !b.isEmpty() && !c.isEmpty());

    // A tap selects, Shift adds, the marquee gathers.
    click(QPointF(150, 130));
    QTRY_COMPARE(selection()->selectedIds(), QStringList{a});
    click(QPointF(340, 140), Qt::ShiftModifier);
    QCOMPARE(selection()->selectedIds(), (QStringList{a, b}));
    // Several shapes together get one common editor instead of the one for their kind.
    QCOMPARE(selection()->getLastEditor()->getName(), QStringLiteral("BasicEditor"));
    // Starts on empty board and spans (60, 250) to (250, 400), which encloses c alone. Without
    // Shift the marquee replaces the earlier selection of a and b.
    drag({QPointF(60, 250), QPointF(120, 320), QPointF(250, 400)});
    QCOMPARE(selection()->selectedIds(), QStringList{c});
    drag({QPointF(40, 40), QPointF(200, 200), QPointF(420, 420)});
    QCOMPARE(selection()->selectedIds(), (QStringList{a, b, c}));
    QTest::keyClick(stage(), Qt::Key_Escape);
    QVERIFY(selection()->selectedIds().isEmpty());

    // A drag past the left edge stops the shape there; the other board follows.
    int updates = calls(QStringLiteral("u")).size();
    // Nothing is selected beforehand: the same press selects a and starts the drag. The pointer
    // goes 130 left and 10 down, so x would be -30 and stops at 0, while y becomes 110.
    drag({QPointF(150, 130), QPointF(100, 130), QPointF(20, 140)});
    QVERIFY(converged(a, (QList<double>{0, 110, 120, 60})));
    QTRY_COMPARE_WITH_TIMEOUT(calls(QStringLiteral("u")).size(), updates + 1, 10000);
    // Comparing the whole map also shows that a move sends no width or height.
    QCOMPARE(entriesOf(calls(QStringLiteral("u")).last()[QStringLiteral("args")].toArray().at(1)),
             (QMap<int, double>{{0, 0}, {1, 110}}));
    QCOMPARE(selection()->selectedIds(), QStringList{a});

    // One shape: Right moves it a unit, with "u"; Shift+Left stops at the edge, sending nothing
    // more than the move it made.
    updates = calls(QStringLiteral("u")).size();
    QTest::keyClick(stage(), Qt::Key_Right);
    QVERIFY(converged(a, (QList<double>{1, 110, 120, 60})));
    QTRY_COMPARE_WITH_TIMEOUT(calls(QStringLiteral("u")).size(), updates + 1, 10000);
    // The update carries the new x (and the y the drag left changed, as it stands).
    const QMap<int, double> nudged =
        entriesOf(calls(QStringLiteral("u")).last()[QStringLiteral("args")].toArray().at(1));
    // The defaults differ on purpose: -1 makes a missing x fail, whereas 110 accepts an update
    // without y.
    QCOMPARE(nudged.value(0, -1), 1.0);
    QCOMPARE(nudged.value(1, 110), 110.0);
    // A step with Shift is 10 units: 1 - 10 = -9, held at 0.
    QTest::keyClick(stage(), Qt::Key_Left, Qt::ShiftModifier);
    QVERIFY(converged(a, (QList<double>{0, 110, 120, 60})));

    // A group nudge: one "bm" with both ids; the top edge stops Shift+Up.
    click(QPointF(340, 140), Qt::ShiftModifier);
    QCOMPARE(selection()->selectedIds(), (QStringList{a, b}));
    const int moves = calls(QStringLiteral("bm")).size();
    // b starts at y 100 and reaches the top after ten steps of 10. The eleventh is stopped for the
    // whole group and sends nothing, so a ends at 110 - 100 = 10 and keeps its distance from b,
    // and the log grows by 10, not 11.
    for (int i = 0; i < 11; ++i)
        QTest::keyClick(stage(), Qt::Key_Up, Qt::ShiftModifier);
    QVERIFY(converged(a, (QList<double>{0, 10, 120, 60})));
    QVERIFY(converged(b, (QList<double>{300, 0, 80, 80})));
    QTRY_COMPARE_WITH_TIMEOUT(calls(QStringLiteral("bm")).size(), moves + 10, 10000);
    const QJsonArray last = calls(QStringLiteral("bm")).last()[QStringLiteral("args")].toArray();
    QCOMPARE(textsOf(last.at(0)), (QStringList{a, b}));
    // The move is sent as a distance, across then down, not as a new position: the last one is 0
    // and -10.
    QCOMPARE(plain(last.at(1)).toDouble(), 0.0);
    QCOMPARE(plain(last.at(2)).toDouble(), -10.0);
    QCOMPARE(selection()->selectedIds(), (QStringList{a, b}));
}

void TestBoardEditingE2E::groupMoveFlipAndFront()
{
    // Together the two boxes span 100 to 240 across and 100 to 160 down.
    const QString a = rect(100, 100, 60, 40);
    const QString b = rect(200, 120, 40, 40);
    QVERIFY(!a.isEmpty() && !b.isEmpty());
    click(QPointF(130, 120));
    click(QPointF(220, 140), Qt::ShiftModifier);
    QCOMPARE(selection()->selectedIds(), (QStringList{a, b}));

    // The group box moves both: one "bm", no "u".
    const int updates = calls(QStringLiteral("u")).size();
    const int moves = calls(QStringLiteral("bm")).size();
    // From (150, 130) to (180, 150) is 30 right and 20 down. The two moves add up to one call with
    // the whole distance.
    drag({QPointF(150, 130), QPointF(170, 140), QPointF(180, 150)});
    QVERIFY(converged(a, (QList<double>{130, 120, 60, 40})));
    QVERIFY(converged(b, (QList<double>{230, 140, 40, 40})));
    QTRY_COMPARE_WITH_TIMEOUT(calls(QStringLiteral("bm")).size(), moves + 1, 10000);
    const QJsonArray bm = calls(QStringLiteral("bm")).last()[QStringLiteral("args")].toArray();
    QCOMPARE(textsOf(bm.at(0)), (QStringList{a, b}));
    QCOMPARE(plain(bm.at(1)).toDouble(), 30.0);
    QCOMPARE(plain(bm.at(2)).toDouble(), 20.0);
    QCOMPARE(calls(QStringLiteral("u")).size(), updates);

    // Mirrored as a group: each box keeps its place in the group's span, width negated.
    board().getShapeController()->flipSelectedHorizontally();
    // The group now spans 130 to 270, so a left edge x goes to 130 + 270 - x: a's 130 becomes 270
    // and b's 230 becomes 170. With the negative widths a covers 210 to 270 and b 130 to 170.
    QVERIFY(converged(a, (QList<double>{270, 120, -60, 40})));
    QVERIFY(converged(b, (QList<double>{170, 140, -40, 40})));

    // The lower one to the front, for everybody.
    const auto order = [](wb::WhiteboardManager &w) {
        QStringList out;
        for (wb::ShapeRef *s : w.getShapeManager()->displayOrder())
            out.append(s->sID);
        return out;
    };
    QCOMPARE(order(board()), (QStringList{a, b}));
    const int fronts = calls(QStringLiteral("r")).size();
    // Lets the group go first, so that the click picks a alone.
    QTest::keyClick(stage(), Qt::Key_Escape);
    click(QPointF(240, 150)); // a: its box reaches from 210 to 270
    QTRY_COMPARE(selection()->selectedIds(), QStringList{a});
    board().getShapeController()->bringSelectedToFront();
    QTRY_COMPARE_WITH_TIMEOUT(order(board()), (QStringList{b, a}), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(order(*m_hostBoard), (QStringList{b, a}), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(calls(QStringLiteral("r")).size(), fronts + 1, 10000);
    // The argument is one id rather than a list, so it is wrapped in an "items" array of one to
    // suit textsOf().
    QCOMPARE(textsOf(QJsonObject{
                 {"items",
                  QJsonArray{calls(QStringLiteral("r")).last()[QStringLiteral("args")].toArray().at(0)}}}),
             QStringList{a});
}

void TestBoardEditingE2E::copyCutAndPaste()
{
    const QString a = rect(100, 100, 60, 40);
    const QString b = rect(200, 100, 40, 40);
    QVERIFY(!a.isEmpty() && !b.isEmpty());
    click(QPointF(130, 120));
    click(QPointF(220, 120), Qt::ShiftModifier);
    QCOMPARE(selection()->selectedIds(), (QStringList{a, b}));

    // Copy and paste: the copies land 10 units off, on both boards, and become the selection.
    const int pastes = calls(QStringLiteral("ps")).size();
    // The keys go to the stage, which turns them into the board's copy and paste; the clipboard
    // step is not checked by itself, only through what the paste brings.
    QTest::keyClick(stage(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(stage(), Qt::Key_V, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(calls(QStringLiteral("ps")).size(), pastes + 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(board().getShapeManager()->drawnCount(), 4, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(m_hostBoard->getShapeManager()->drawnCount(), 4, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(selection()->selectedIds().size(), 2, 10000);
    // The copies have ids of their own, in the order of the originals, so at(0) is a's copy: 100 +
    // 10 = 110 in both directions.
    const QStringList copies = selection()->selectedIds();
    QVERIFY(!copies.contains(a) && !copies.contains(b));
    QVERIFY(converged(copies.at(0), (QList<double>{110, 110, 60, 40})));
    QVERIFY(converged(copies.at(1), (QList<double>{210, 110, 40, 40})));
    const QJsonArray records = calls(QStringLiteral("ps"))
                                   .last()[QStringLiteral("args")]
                                   .toArray()
                                   .at(0)[QStringLiteral("items")]
                                   .toArray();
    QCOMPARE(records.size(), 2);
    // Walks the described records down to the member "d" and looks at the names of its slots; a
    // slot named "2" fails the test.
    for (const QJsonValue &r : records) {
        for (const QJsonValue &m : r[QStringLiteral("members")].toArray()) {
            if (m[QStringLiteral("name")] != QStringLiteral("d"))
                continue;
            for (const QJsonValue &slot : m[QStringLiteral("members")].toArray())
                QVERIFY2(slot[QStringLiteral("name")] != QStringLiteral("2"), "no depth in a paste record");
        }
    }

    // The remove button cuts the copies: gone for everybody, one "bd".
    QTest::mouseClick(m_app->whiteboard().view()->button(QStringLiteral("btnRemoveShapes")), Qt::LeftButton);
    // Two of the four remain, the originals, since the copies were the selection.
    QTRY_COMPARE_WITH_TIMEOUT(board().getShapeManager()->drawnCount(), 2, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(m_hostBoard->getShapeManager()->drawnCount(), 2, 10000);
    QCOMPARE(textsOf(calls(QStringLiteral("bd")).last()[QStringLiteral("args")].toArray().at(0)), copies);
    // Pasted once where they were; a second paste does nothing.
    QTest::keyClick(stage(), Qt::Key_V, Qt::ControlModifier);
    // After a cut the shapes come back without the 10 unit offset, at (110, 110) and (210, 110).
    // Their ids are read from the selection again, not assumed to be the old ones.
    QTRY_COMPARE_WITH_TIMEOUT(m_hostBoard->getShapeManager()->drawnCount(), 4, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(selection()->selectedIds().size(), 2, 10000);
    const QStringList back = selection()->selectedIds();
    QVERIFY(converged(back.at(0), (QList<double>{110, 110, 60, 40})));
    QVERIFY(converged(back.at(1), (QList<double>{210, 110, 40, 40})));
    QTest::keyClick(stage(), Qt::Key_V, Qt::ControlModifier);
    // There is no event to wait for when nothing should happen, so a fixed pause gives an unwanted
    // paste time to show. The count is then two above the start: the paste after the copy and the
    // one after the cut.
    QTest::qWait(300);
    QCOMPARE(calls(QStringLiteral("ps")).size(), pastes + 2);
    QCOMPARE(m_hostBoard->getShapeManager()->drawnCount(), 4);
}

void TestBoardEditingE2E::textEditedInPlace()
{
    // The text carries a control character between "Hel" and "lo", which has to be gone by the
    // time the field shows it.
    const QString t = hostDraws(7, {entry(0, 300), entry(1, 250), entry(3, 200), entry(4, 60), entry(5, 0),
                                    entry(6, QStringLiteral("Hel\u0016lo")),
                                    entry(7, QStringLiteral("_sans")), entry(8, 8)});
    QVERIFY(!t.isEmpty());
    click(QPointF(400, 280));
    QTRY_COMPARE(selection()->selectedIds(), QStringList{t});
    // The field takes the keys at once; a control character from the room never reaches it.
    QTRY_VERIFY(stage()->textEntry().textInput());
    QCOMPARE(stage()->textEntry().textInput()->toPlainText(), QStringLiteral("Hello"));
    // Eight updates are expected: six for the keys of " there", one for Backspace and one for
    // Delete. Left moves the caret without changing the text and sends none.
    const int before = calls(QStringLiteral("u")).size();
    QTest::keyClicks(stage(), QStringLiteral(" there"));
    QTest::keyClick(stage(), Qt::Key_Backspace);
    // Delete and the arrows edit the text, not the board.
    QTest::keyClick(stage(), Qt::Key_Left);
    // Backspace left "Hello ther" and Left put the caret before the "r", so Delete removes that
    // letter and "Hello the" remains.
    QTest::keyClick(stage(), Qt::Key_Delete);
    QTRY_COMPARE_WITH_TIMEOUT(calls(QStringLiteral("u")).size(), before + 8, 10000);
    const QJsonArray args = calls(QStringLiteral("u")).last()[QStringLiteral("args")].toArray();
    QCOMPARE(plain(args.at(0)).toString(), t);
    QString sent;
    // Read by hand because entriesOf() would turn the text into a number. Index 6 is the slot the
    // text was drawn with.
    for (const QJsonValue &item : args.at(1)[QStringLiteral("items")].toArray()) {
        QString index, value;
        for (const QJsonValue &m : item[QStringLiteral("members")].toArray())
            (m[QStringLiteral("name")] == QStringLiteral("i") ? index : value) = plain(m).toString();
        if (index == QLatin1String("6"))
            sent = value;
    }
    QCOMPARE(sent, QStringLiteral("Hello the"));
    // Had Delete reached the board, the shape would be gone.
    QVERIFY(mine(t));
    QTRY_COMPARE_WITH_TIMEOUT(theirs(t)->propertyBag.getProperty(QStringLiteral("text")).toString(),
                              QStringLiteral("Hello the"), 10000);
    QCOMPARE(selection()->selectedIds(), QStringList{t});
    // A press beside the box lets it go: the field is display-only again.
    click(QPointF(100, 500));
    QVERIFY(!stage()->textEntry().textInput());
    QVERIFY(selection()->selectedIds().isEmpty());
    // Leaving the field keeps what was typed.
    QCOMPARE(mine(t)->propertyBag.getProperty(QStringLiteral("text")).toString(),
             QStringLiteral("Hello the"));
}

// Provides the main function with a QApplication, which widgets need. The .moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestBoardEditingE2E)
#include "tst_boardediting_e2e.moc"
