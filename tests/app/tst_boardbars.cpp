// The board's property bars in the member's class against the local service: a bar's control,
// used with the pointer on the shown form, seeds the next shape of its tool as the service
// receives it; with a shape selected the bar edits it (a recorded "a" cue for one shape, "u" for
// each of a group) and the room's page, as a second client reads it, follows; thickness changes
// are sent without echo or cue; the sides and sweep sliders preview while held. Beside them the
// thickness stepper's bounds and the stack's choice of the element shown.
#include "ClassFixture.h"
#include "LocalService.h"

#include "../service/MediaPeer.h"
#include "core/KavantConstants.h"
#include "core/model/KavantModelLocator.h"
#include "features/whiteboard/bars/BarControls.h"
#include "features/whiteboard/bars/BoardBars.h"
#include "features/whiteboard/bars/CustomViewStack.h"
#include "features/whiteboard/bars/LineStepper.h"
#include "features/whiteboard/bars/PropertyBars.h"
#include "features/whiteboard/bars/WhiteboardCntrForm.h"
#include "features/whiteboard/board/BoardLink.h"
#include "features/whiteboard/board/OffscreenDisplay.h"
#include "features/whiteboard/board/SelectionManager.h"
#include "features/whiteboard/board/ShapeManager.h"
#include "features/whiteboard/stage/DrawingStage.h"
#include "features/whiteboard/view/Whiteboard.h"
#include "rtmp/SharedObject.h"
#include "ui/Lumora.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using rtmp::AmfValue;

namespace {

// Builds one property entry as the room's calls carry it, with the index as a string: entry(6,
// 255) holds i as "6" and v as 255.
AmfValue entry(int i, const AmfValue &v)
{
    return AmfValue::object({{QStringLiteral("i"), QString::number(i)}, {QStringLiteral("v"), v}});
}

// The property entries of a "p" or "u" call as the service logged it: index to value.
QHash<int, QJsonValue> entriesOf(const QJsonObject &call)
{
    // Reading by index frees the checks from the order of the entries; if an index occurs twice,
    // the later value wins.
    QHash<int, QJsonValue> out;
    // Argument 0 is the tool or shape id, and argument 1 is the array of entries.
    const QJsonArray items =
        call.value(QStringLiteral("args")).toArray().at(1).toObject().value("items").toArray();
    for (const QJsonValue &item : items) {
        // An entry without an i member is filed under -1, so it still shows up when a test
        // compares the keys.
        int index = -1;
        QJsonValue value = QJsonValue::Null;
        // The log lists an object's members as name and value pairs, so both are searched by name.
        // A v member without a value is taken as null.
        for (const QJsonValue &m : item.toObject().value(QStringLiteral("members")).toArray()) {
            const QJsonObject member = m.toObject();
            if (member.value(QStringLiteral("name")).toString() == QLatin1String("i"))
                index = member.value(QStringLiteral("value")).toString().toInt();
            else if (member.value(QStringLiteral("name")).toString() == QLatin1String("v"))
                value = member.contains(QStringLiteral("value")) ? member.value(QStringLiteral("value"))
                                                                 : QJsonValue::Null;
        }
        out.insert(index, value);
    }
    return out;
}

// Gives the tool's id for a "p" call and the shape's id for a "u" call, or an empty string if
// there is no such argument.
QString firstArg(const QJsonObject &call)
{
    return call.value(QStringLiteral("args"))
        .toArray()
        .at(0)
        .toObject()
        .value(QStringLiteral("value"))
        .toString();
}

// The member's class with the board shown in a window, and the consultant on a second
// connection reading the room's page 0.
struct ClassBoard
{
    // Declared first and so destroyed last: the raw pointers below lead into this object's own
    // board, view and stage.
    Lumora app;
    WhiteboardController *wbc = nullptr;
    wb::WhiteboardManager *board = nullptr;
    Whiteboard *view = nullptr;
    wb::DrawingStage *stage = nullptr;
    // The second connection is declared before the page, the link and the board that use it, so
    // they are destroyed before it.
    MediaClient host;
    std::unique_ptr<rtmp::SharedObject> page;
    // The consultant's own board on that connection: the second client that must converge.
    std::unique_ptr<wb::NetBoardLink> hostLink;
    // An offscreen surface is enough here, because the second board is read through its shapes'
    // properties and not by its looks.
    wb::OffscreenDisplay hostDisplay{QSizeF(800, 600)};
    wb::WhiteboardManager hostBoard;
    // The name under which the service logs the member's calls and cues.
    QString me;
    // Put in front of "p", "u" and "p0" to form the room's call names and the name of its page
    // object.
    QString prefix;

    WhiteboardMenuBar *bar(const QString &tool) const { return view->cntrForm->bar(tool); }
    // Searches inside one tool's bar, since different bars use the same object names, such as
    // colorPicker.
    template <typename T> T *control(const QString &tool, const QString &name) const
    {
        return bar(tool)->findChild<T *>(name);
    }
    // Tests speak in board units, and this turns them into viewport pixels. The result depends on
    // the current layout, so the window must have its final size first.
    QPoint at(double x, double y) const { return stage->toView(QPointF(x, y)); }
    // A property of a shape as the consultant's board holds it (undefined while it has none).
    AmfValue theirs(const QString &sID, const char *name) const
    {
        // There may be no shape manager yet, and a shape may be known before it is drawn. Both
        // cases give undefined, so a polling check simply tries again.
        const wb::ShapeRef *s =
            hostBoard.getShapeManager() ? hostBoard.getShapeManager()->getShape(sID) : nullptr;
        return s && s->isDrawn ? s->propertyBag.getProperty(QLatin1String(name)) : AmfValue();
    }
    // A press, four moves a frame apart and a release on the stage, in board units.
    void drag(QPointF from, QPointF to) const
    {
        QWidget *surface = stage->viewport();
        const QPoint a = at(from.x(), from.y());
        const QPoint b = at(to.x(), to.y());
        QTest::mousePress(surface, Qt::LeftButton, {}, a);
        for (int step = 1; step <= 4; ++step) {
            // Multiplying before dividing makes the last of the four moves land exactly on the end
            // point.
            QTest::mouseMove(surface, a + (b - a) * step / 4);
            // Runs the event loop between moves, so they are handled one at a time like a real
            // drag.
            QTest::qWait(20);
        }
        QTest::mouseRelease(surface, Qt::LeftButton, {}, b);
    }
    void click(double x, double y) const
    {
        QTest::mouseClick(stage->viewport(), Qt::LeftButton, {}, at(x, y));
    }
};

// Chooses a colour the way a user does: opens the palette, clicks the swatch and waits for the
// palette to close. The colour must be one the palette offers, because the swatch is looked up by
// its value.
void pickColor(ColorPicker *picker, int color)
{
    // A disabled picker would swallow the click, so a fill picker needs its fill switched on
    // first.
    QVERIFY(picker && picker->isVisible() && picker->isEnabled());
    QTest::mouseClick(picker, Qt::LeftButton);
    QTRY_VERIFY(picker->colorPalette() && picker->colorPalette()->isVisible());
    QPushButton *swatch = picker->colorPalette()->swatch(color);
    QVERIFY(swatch);
    QTest::mouseClick(swatch, Qt::LeftButton);
    QTRY_VERIFY(!picker->colorPalette()->isVisible());
    QCOMPARE(picker->selectedColor(), color);
}

} // namespace

class TestBoardBars : public QObject
{
    Q_OBJECT

    LocalService m_service;
    static constexpr auto ROOM = "room5001_5001";
    static constexpr auto HOST = "Teacher Tom~80001";

    // Brings a test to its starting point: the member is in the class with page 0 open and the
    // window laid out, and the second client is connected to the same room. A failed check returns
    // only from this helper, which is why callers ask currentTestFailed() before going on.
    void openClass(ClassBoard &b)
    {
        b.app.ensurePages();
        QVERIFY(enterServiceClass(b.app, m_service));
        b.wbc = &b.app.whiteboard();
        b.board = &b.wbc->whiteboard();
        // The page and the right to draw arrive from the service after entering, so both are
        // awaited.
        QTRY_COMPARE_WITH_TIMEOUT(b.board->getConnectionManager()->getSelectedPage(), 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(b.wbc->enableDrawing, 10000);
        // The tests count recorded cues, so recording has to be on before they begin.
        QVERIFY(b.app.classroom().recordStatus);
        b.view = b.wbc->view();
        b.stage = b.wbc->stage();
        QVERIFY(b.view && b.stage && b.wbc->bars());
        b.app.resize(1280, 800);
        b.app.placePageControls();
        b.app.ui.vboxKavant->show();
        b.app.ui.whiteboard->show();
        b.app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b.app));
        // Waits for the layout to give the stage a real size, because at() would otherwise map
        // board units to the wrong pixels.
        QTRY_VERIFY(b.stage->viewport()->width() > 400 && b.stage->viewport()->height() > 300);
        b.me = b.app.classroom().loggedInSuccessUserName;
        b.prefix = b.board->getConnectionManager()->prefix();
        rtmp::AmfMembers record =
            classConnectRecord(QStringLiteral("5001"), QLatin1String(HOST), QStringLiteral("coordinator"));
        b.host.open("rtmp://" + m_service.mediaHost() + "/kavant/" + QLatin1String(ROOM),
                    {AmfValue::object(record)});
        QCOMPARE(b.host.firstCode(), QStringLiteral("NetConnection.Connect.Success"));
        // Page 0 is opened as a shared object on the second connection, so its properties show
        // what the room holds and not what the member's board believes.
        b.page = std::make_unique<rtmp::SharedObject>(b.prefix + QStringLiteral("p0"), true);
        QVERIFY(b.page->connectTo(&b.host.nc));
        b.hostLink = std::make_unique<wb::NetBoardLink>(&b.host.nc);
        // The board gets its drawing area before it connects, so shapes that arrive have somewhere
        // to go.
        b.hostBoard.registerDrawingArea(&b.hostDisplay, 800, 600);
        // Takes the second dot-separated part of the prefix: a prefix "a.b." would give "b".
        b.hostBoard.connectAs(b.hostLink.get(), b.prefix.section(QLatin1Char('.'), 1, 1));
        // The second board has to be on the same page before a test compares shapes on it.
        QTRY_COMPARE_WITH_TIMEOUT(b.hostBoard.getConnectionManager()->getSelectedPage(), 0, 10000);
    }
    // Reads the service's log of one user's calls under one name. The log grows during a test, so
    // tests wait for an exact count or compare with an earlier one.
    QJsonArray calls(const QString &user, const QString &name) const
    {
        return m_service.mediaControl(QStringLiteral("calls"), {{"user", user}, {"name", name}})
            .value(QStringLiteral("calls"))
            .toArray();
    }
    QStringList cues(const QString &user) const
    {
        QStringList out;
        // The service is asked for the whole room's cues, and the user is filtered below.
        const QJsonArray all = m_service.mediaControl(QStringLiteral("cues"), {{"room", ROOM}})
                                   .value(QStringLiteral("cues"))
                                   .toArray();
        for (const QJsonValue &v : all) {
            if (v[QStringLiteral("user")].toString() == user)
                out.append(v[QStringLiteral("text")].toString());
        }
        return out;
    }
    // The member's cues between two markers the test sends itself (the calls arrive in order).
    void mark(ClassBoard &b, const QString &marker)
    {
        // Sent over the member's own connection, so the marker takes its place in order among the
        // cues the board sends.
        b.app.classroom().nc->call(QStringLiteral("sendCuePointEvent"), nullptr, {AmfValue(marker)});
    }
    // Sends the closing marker, waits until the service has it and returns what lies between. As
    // calls arrive in order, any earlier cue is logged by then, so an empty result really means
    // that none was sent. Markers must be unique within a test, because the first match counts.
    QStringList cuesBetween(ClassBoard &b, const QString &from, const QString &to)
    {
        mark(b, to);
        // On a timeout one made-up entry is returned, so a test that expects no cues fails instead
        // of passing by accident.
        if (!QTest::qWaitFor([&] { return cues(b.me).contains(to); }, 10000))
            return {QStringLiteral("no marker")};
        const QStringList all = cues(b.me);
        // With the markers at positions 3 and 6 this takes two entries from position 4. If the
        // opening marker is missing, everything before the closing one is returned.
        return all.mid(all.indexOf(from) + 1, all.indexOf(to) - all.indexOf(from) - 1);
    }

private Q_SLOTS:
    // The service is started once and shared by all tests of this class; init() resets its state
    // before each test or row.
    void initTestCase()
    {
        QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
        QVERIFY(loadEnglishBundle());
    }
    void init()
    {
        QVERIFY(resetClassWorld(m_service));
    }

    void barSeedsTheNextShape_data();
    void barSeedsTheNextShape();
    void barEditsTheSelectedShape();
    void barEditsEveryShapeOfAGroup();
    void sliderPreviewsWhileHeld();
    void barsWearTheBundleTexts();
    void stepperKeepsItsBounds();
    void stackShowsTheChosenElement();
};

// A row names a tool, one action on its bar and the property that must arrive in the next creation
// call. The action is a kind with an optional argument after a colon, such as "pick:0000FF" or
// "thicker:3"; a word of another kind is the object name of a button to click.
void TestBoardBars::barSeedsTheNextShape_data()
{
    QTest::addColumn<QString>("button"); // the tool box's button, or none for the room's kinds
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("index");         // the property's index in the creation call
    QTest::addColumn<QVariant>("expected"); // as the service received it

    const QString none;
    // The same property sits at different indices: line colour is 6 for the Line, 4 for Freehand,
    // 5 for Text and 7 for the Image.
    QTest::newRow("Line colour") << "btnLine"
                                 << "Line"
                                 << "pick:0000FF" << 6 << QVariant(255);
    // Three presses must give 5, so this row also pins the bar's starting thickness of 2.
    QTest::newRow("Line thickness") << "btnLine"
                                    << "Line"
                                    << "thicker:3" << 5 << QVariant(5);
    QTest::newRow("Line arrows") << "btnLine"
                                 << "Line"
                                 << "typeLink2" << 7 << QVariant(2);
    QTest::newRow("Rectangle outline colour") << "btnRect"
                                              << "Rectangle"
                                              << "pick:00C000" << 6 << QVariant(0xC000);
    QTest::newRow("Rectangle fill") << "btnRect"
                                    << "Rectangle"
                                    << "fill:FFFF00" << 7 << QVariant(0xFFFF00);
    QTest::newRow("Rectangle thickness") << "btnRect"
                                         << "Rectangle"
                                         << "thicker:1" << 5 << QVariant(3);
    // Clicking the label switches the outline off, which is sent as colour -1.
    QTest::newRow("Circle without outline") << "btnCircle"
                                            << "Circle"
                                            << "lineLabel" << 6 << QVariant(-1);
    QTest::newRow("Triangle right-angled") << "btnTriangle"
                                           << "Triangle"
                                           << "typeItem1" << 8 << QVariant(1);
    QTest::newRow("Triangle fill") << "btnTriangle"
                                   << "Triangle"
                                   << "fill:FF00FF" << 7 << QVariant(0xFF00FF);
    // The far end of the track is the slider's maximum, 12 sides here and 360 degrees for the
    // wedge below.
    QTest::newRow("Polygon sides") << none << "Polygon"
                                   << "track:end" << 8 << QVariant(12);
    QTest::newRow("Polygon colour") << none << "Polygon"
                                    << "pick:FF8000" << 6 << QVariant(0xFF8000);
    QTest::newRow("Wedge sweep") << none << "Wedge"
                                 << "track:end" << 8 << QVariant(360);
    QTest::newRow("Wedge thickness") << none << "Wedge"
                                     << "thicker:2" << 5 << QVariant(4);
    QTest::newRow("Freehand colour") << "btnFreehand"
                                     << "Freehand"
                                     << "pick:0000FF" << 4 << QVariant(255);
    // Two presses lead to 6, so Freehand starts at 4, unlike the outlines that start at 2.
    QTest::newRow("Freehand thickness") << "btnFreehand"
                                        << "Freehand"
                                        << "thicker:2" << 3 << QVariant(6);
    // Six presses down from a starting thickness of 16 leave 10.
    QTest::newRow("Marker thickness") << "btnHighlighter"
                                      << "Marker"
                                      << "thinner:6" << 3 << QVariant(10);
    QTest::newRow("Text colour") << "btnText"
                                 << "Text"
                                 << "pick:8000FF" << 5 << QVariant(0x8000FF);
    // A boolean expectation makes the comparison test for true or false, whichever form the value
    // arrives in.
    QTest::newRow("Text bold") << "btnText"
                               << "Text"
                               << "boldButton" << 9 << QVariant(true);
    QTest::newRow("Text size") << "btnText"
                               << "Text"
                               << "size:down" << 8 << QVariant(9);
    QTest::newRow("Picture outline colour") << none << "Image"
                                            << "pick:FF0000" << 7 << QVariant(0xFF0000);
}

void TestBoardBars::barSeedsTheNextShape()
{
    QFETCH(QString, button);
    QFETCH(QString, tool);
    QFETCH(QString, action);
    QFETCH(int, index);
    QFETCH(QVariant, expected);
    ClassBoard b;
    openClass(b);
    // A failed check inside openClass() ends only that call, so without this the test would go on
    // with null pointers.
    if (QTest::currentTestFailed())
        return;

    // The member opens the tool's bar from the tool box (the room's kinds have no button: their
    // bar opens as a selection opens it).
    if (!button.isEmpty()) {
        QTest::mouseClick(b.view->button(button), Qt::LeftButton);
    } else {
        // Both steps are needed without a button: one selects the tool, the other opens its form.
        QVERIFY(b.board->getToolManager()->setTool(tool));
        b.view->showFormFor(tool);
    }
    QCOMPARE(b.board->getToolController()->selectedTool(), tool);
    WhiteboardMenuBar *bar = b.bar(tool);
    QTRY_VERIFY(bar->isVisible());
    // The board fills the window here: the form opens beside the tool box, inside the window.
    QWidget *panel = b.view->wbCntrForm;
    // The panel's rectangle is translated into window coordinates first, since its own position is
    // relative to its parent.
    QVERIFY(b.app.rect().contains(QRect(panel->mapTo(&b.app, QPoint()), panel->size())));
    QCOMPARE(b.view->cntrForm->menuStack->selectedChildWidget()->objectName(), tool);
    // The cast goes to the interface type that the tool manager hands out, so both sides compare
    // as the same kind of pointer.
    QCOMPARE(static_cast<wb::IWhiteboardMenuBar *>(bar), b.board->getToolManager()->getSelectedMenu());

    // "pick:0000FF" splits into "pick" and "0000FF", while "typeLink2" has no colon and is left
    // whole as the kind.
    const QString kind = action.section(QLatin1Char(':'), 0, 0);
    const QString arg = action.section(QLatin1Char(':'), 1);
    if (kind == QLatin1String("pick")) {
        pickColor(b.control<ColorPicker>(tool, QStringLiteral("colorPicker")), arg.toInt(nullptr, 16));
    } else if (kind == QLatin1String("fill")) {
        // The fill is switched on first, because its picker is disabled while there is no fill.
        QTest::mouseClick(b.control<QPushButton>(tool, QStringLiteral("fillLabel")), Qt::LeftButton);
        pickColor(b.control<ColorPicker>(tool, QStringLiteral("fillColorPicker")), arg.toInt(nullptr, 16));
    } else if (kind == QLatin1String("thicker") || kind == QLatin1String("thinner")) {
        auto *stepper = b.control<LineStepper>(tool, QStringLiteral("lineThickness"));
        QPushButton *step =
            kind == QLatin1String("thicker") ? stepper->incrementButton() : stepper->decrementButton();
        for (int i = 0; i < arg.toInt(); ++i)
            QTest::mouseClick(step, Qt::LeftButton);
    } else if (kind == QLatin1String("track")) {
        auto *slider = b.control<BarSlider>(tool, QStringLiteral("points"));
        // Two pixels from the right edge is far enough out to select the maximum.
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() - 2, slider->height() / 2));
    } else if (kind == QLatin1String("size")) {
        // Steps to the next entry of the list by keyboard, without opening its popup.
        QTest::keyClick(b.control<QComboBox>(tool, QStringLiteral("sizeCombo")), Qt::Key_Down);
    } else {
        QTest::mouseClick(b.control<QPushButton>(tool, kind), Qt::LeftButton);
    }
    // Nothing is selected: the bar only keeps the value, the room hears nothing.
    QCOMPARE(calls(b.me, b.prefix + QStringLiteral("u")).size(), 0);

    const int before = calls(b.me, b.prefix + QStringLiteral("p")).size();
    // Remembers the shapes present before the drag, so the new one can be told apart below.
    QList<wb::ShapeRef *> old = b.board->getShapes();
    b.drag(QPointF(120, 100), QPointF(220, 170));
    // Exactly one creation call may follow from the drag, and its arrival shows that the service
    // has it.
    QTRY_COMPARE_WITH_TIMEOUT(calls(b.me, b.prefix + QStringLiteral("p")).size(), before + 1, 10000);
    const QJsonObject created = calls(b.me, b.prefix + QStringLiteral("p")).last().toObject();
    const int toolId = b.board->getToolManager()->getToolByName(tool)->numericId();
    QCOMPARE(firstArg(created), QString::number(toolId));
    // Booleans match on zero or non-zero, so true equals both true and 1; other values must be
    // equal as numbers.
    const auto matches = [&expected](double v) {
        return expected.typeId() == QMetaType::Bool ? (v != 0) == expected.toBool()
                                                    : v == expected.toDouble();
    };
    const QJsonValue got = entriesOf(created).value(index);
    QVERIFY2(matches(got.isBool() ? double(got.toBool()) : got.toDouble()),
             qPrintable(QJsonDocument(created).toJson(QJsonDocument::Compact)));
    // The room's copy reaches the member's board, and the room's page holds the value as the
    // second client reads it.
    wb::ShapeRef *shape = nullptr;
    // The lambda runs again at each poll and stores its find in shape, which is therefore set once
    // the check has passed.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (wb::ShapeRef *s : b.board->getShapes()) {
                if (!old.contains(s) && s->shapeType == toolId)
                    shape = s;
            }
            return shape != nullptr;
        }(),
        10000);
    // The room's page keys a property as shape id, dot, index: a shape "12" keeps index 6 under
    // "12.6".
    const QString slot = shape->sID + QLatin1Char('.') + QString::number(index);
    QTRY_VERIFY_WITH_TIMEOUT(b.page->hasProperty(slot), 10000);
    const AmfValue held = b.page->property(slot);
    QVERIFY(matches(held.isBool() ? double(held.toBool()) : held.toDouble()));
}

void TestBoardBars::barEditsTheSelectedShape()
{
    ClassBoard b;
    openClass(b);
    if (QTest::currentTestFailed())
        return;
    // The member draws a rectangle; the room's copy comes back selected, and the bar opens on it.
    QTest::mouseClick(b.view->button(QStringLiteral("btnRect")), Qt::LeftButton);
    b.drag(QPointF(100, 100), QPointF(200, 160));
    // The shape is counted only after its creation has gone to the service and come back, so the
    // pointer is fetched after this wait.
    QTRY_COMPARE_WITH_TIMEOUT(b.board->getShapeManager()->drawnCount(), 1, 10000);
    wb::ShapeRef *shape = b.board->getShapeManager()->displayOrder().first();
    const QString sID = shape->sID;
    WhiteboardMenuBar *bar = b.bar(QStringLiteral("Rectangle"));
    QTRY_COMPARE_WITH_TIMEOUT(b.board->getSelectionManager()->selected(), QList<wb::ShapeRef *>{shape},
                              10000);
    QCOMPARE(bar->getSelectedShape(), shape);
    QTRY_VERIFY(bar->isVisible());
    QCOMPARE(b.view->cntrForm->title()->text(), QStringLiteral("Rectangle"));
    // Placed after the creation, so the cue for drawing the rectangle falls outside the range
    // counted below.
    mark(b, QStringLiteral("mark-1"));

    // A new outline colour: one update with that slot, drawn at once, its echo swallowed, the
    // room's page and the second client with it, and the shape recorded as "a".
    pickColor(b.control<ColorPicker>(QStringLiteral("Rectangle"), QStringLiteral("colorPicker")), 0x0000FF);
    // Checked without waiting, because the member's own board must change before the service has
    // answered.
    QCOMPARE(shape->propertyBag.getProperty(QStringLiteral("lineColor")).toInt(), 0x0000FF);
    // The stepper's preview line takes on the new colour together with the shape.
    QCOMPARE(b.control<LineStepper>(QStringLiteral("Rectangle"), QStringLiteral("lineThickness"))->color(),
             0x0000FF);
    QTRY_COMPARE_WITH_TIMEOUT(calls(b.me, b.prefix + QStringLiteral("u")).size(), 1, 10000);
    QJsonObject update = calls(b.me, b.prefix + QStringLiteral("u")).last().toObject();
    QCOMPARE(firstArg(update), sID);
    // Only the changed slot may be sent; sending the whole shape could overwrite what someone else
    // changed meanwhile.
    QCOMPARE(entriesOf(update).keys(), QList<int>{6});
    QCOMPARE(entriesOf(update).value(6).toDouble(), 255.0);
    // Three views must agree in the end: the logged call, the room's page and the second client's
    // board.
    QTRY_COMPARE_WITH_TIMEOUT(b.page->property(sID + QStringLiteral(".6")).toInt(), 255, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(b.theirs(sID, "lineColor").toInt(), 255, 10000);
    // Zero means that the echo of the member's own write has come back and been accounted for.
    QTRY_COMPARE_WITH_TIMEOUT(b.board->getConnectionManager()->pendingOwnWrites(sID + QStringLiteral(".6")),
                              0, 10000);
    QVERIFY(b.board->isFocused()); // the board's keys work again
    QStringList recorded = cuesBetween(b, QStringLiteral("mark-1"), QStringLiteral("mark-2"));
    QCOMPARE(recorded.size(), 1);
    // The cue begins with its kind and the tool's id, 2 for the rectangle, and ends with the
    // shape's id.
    QVERIFY2(recorded.first().startsWith(QStringLiteral("s-a|2|")) &&
                 recorded.first().endsWith(QLatin1Char('|') + sID),
             qPrintable(recorded.first()));
    QVERIFY(recorded.first().contains(QStringLiteral("|255|")));

    // A thicker outline: sent and drawn, never recorded, and the room's echo not applied again.
    QSignalSpy applied(b.board->getShapeController(), &wb::ShapeController::shapeChange);
    auto *stepper = b.control<LineStepper>(QStringLiteral("Rectangle"), QStringLiteral("lineThickness"));
    // Read from the bar and not assumed, so the later checks are relative to the shape's own
    // thickness.
    const int thickness = stepper->value();
    QTest::mouseClick(stepper->incrementButton(), Qt::LeftButton);
    QCOMPARE(shape->propertyBag.getProperty(QStringLiteral("lineSize")).toInt(), thickness + 1);
    QTRY_COMPARE_WITH_TIMEOUT(calls(b.me, b.prefix + QStringLiteral("u")).size(), 2, 10000);
    update = calls(b.me, b.prefix + QStringLiteral("u")).last().toObject();
    QCOMPARE(entriesOf(update).value(5).toDouble(), double(thickness + 1));
    QTRY_COMPARE_WITH_TIMEOUT(b.page->property(sID + QStringLiteral(".5")).toInt(), thickness + 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(b.theirs(sID, "lineSize").toInt(), thickness + 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(b.board->getConnectionManager()->pendingOwnWrites(sID + QStringLiteral(".5")),
                              0, 10000);
    // Meaningful only after the wait above: the echo has arrived by now, so a zero shows that it
    // was not applied a second time.
    QCOMPARE(applied.count(), 0);
    QCOMPARE(cuesBetween(b, QStringLiteral("mark-2"), QStringLiteral("mark-3")), QStringList());

    // The fill toggled on sends the picker's colour; off again, -1.
    QTest::mouseClick(b.control<QPushButton>(QStringLiteral("Rectangle"), QStringLiteral("fillLabel")),
                      Qt::LeftButton);
    // No fill colour was chosen here, so the picker's initial white is what goes out.
    QTRY_COMPARE_WITH_TIMEOUT(b.page->property(sID + QStringLiteral(".7")).toInt(), 0xFFFFFF, 10000);
    QTest::mouseClick(b.control<QPushButton>(QStringLiteral("Rectangle"), QStringLiteral("fillLabel")),
                      Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(b.page->property(sID + QStringLiteral(".7")).toInt(), -1, 10000);
    QVERIFY(
        !b.control<ColorPicker>(QStringLiteral("Rectangle"), QStringLiteral("fillColorPicker"))->isEnabled());

    // The consultant changes the colour: the member's board and bar follow the room.
    b.host.nc.call(b.prefix + QStringLiteral("u"), nullptr,
                   {AmfValue(sID), AmfValue::strictArray({entry(6, 0xFF00FF)})});
    // This change comes from the other client, so it is no echo of an own write and must be
    // applied.
    QTRY_COMPARE_WITH_TIMEOUT(shape->propertyBag.getProperty(QStringLiteral("lineColor")).toInt(), 0xFF00FF,
                              10000);

    // Let go of the selection: the bar keeps the shape's last values for the next rectangle (the
    // Select tool showed them once more) and sends nothing.
    QTest::mouseClick(b.view->button(QStringLiteral("btnRect")), Qt::LeftButton); // off: the Select tool
    QCOMPARE(b.board->getToolController()->selectedTool(), QStringLiteral("Select"));
    // The point lies well away from the rectangle, so the click hits empty board and clears the
    // selection.
    b.click(600, 400);
    QTRY_VERIFY(!bar->getSelectedShape());
    // Taken after the selection is gone; the same number at the end proves that the bar sent no
    // update in between.
    const int updates = calls(b.me, b.prefix + QStringLiteral("u")).size();
    QTest::mouseClick(b.view->button(QStringLiteral("btnRect")), Qt::LeftButton);
    QTRY_VERIFY(bar->isVisible());
    QTest::mouseClick(stepper->incrementButton(), Qt::LeftButton);
    b.drag(QPointF(300, 250), QPointF(380, 300));
    QTRY_COMPARE_WITH_TIMEOUT(b.board->getShapeManager()->drawnCount(), 2, 10000);
    const QJsonObject created = calls(b.me, b.prefix + QStringLiteral("p")).last().toObject();
    // One step came from editing the shape and one from the press just made, so the new rectangle
    // starts at thickness + 2.
    QCOMPARE(entriesOf(created).value(5).toDouble(), double(thickness + 2));
    // The colour is the one the consultant set, which reached the bar through the selected shape.
    QCOMPARE(entriesOf(created).value(6).toDouble(), double(0xFF00FF));
    QCOMPARE(entriesOf(created).value(7).toDouble(), -1.0);
    QCOMPARE(calls(b.me, b.prefix + QStringLiteral("u")).size(), updates);
}

void TestBoardBars::barEditsEveryShapeOfAGroup()
{
    ClassBoard b;
    openClass(b);
    if (QTest::currentTestFailed())
        return;
    // Entries 0 and 1 place a rectangle and 3 and 4 size it. The second client creates the two, so
    // the member's own log holds no creation calls.
    for (int x : {150, 260}) {
        b.host.nc.call(b.prefix + QStringLiteral("p"), nullptr,
                       {AmfValue(QStringLiteral("2")),
                        AmfValue::strictArray({entry(0, x), entry(1, 150), entry(3, 60), entry(4, 40),
                                               entry(5, 2), entry(6, 0), entry(7, -1)})});
    }
    QTRY_COMPARE_WITH_TIMEOUT(b.board->getShapeManager()->drawnCount(), 2, 10000);
    // Fixes the order used below: updates and cues must follow the display order of the shapes.
    const QList<wb::ShapeRef *> shapes = b.board->getShapeManager()->displayOrder();
    // A marquee over both with the Select tool: the Rectangle bar opens on the two of them.
    QCOMPARE(b.board->getToolController()->selectedTool(), QStringLiteral("Select"));
    // Starts on empty board to the upper left of both rectangles, so it draws a selection frame
    // and does not move a shape.
    b.drag(QPointF(120, 120), QPointF(360, 220));
    QTRY_COMPARE_WITH_TIMEOUT(b.board->getSelectionManager()->selected().size(), 2, 10000);
    WhiteboardMenuBar *bar = b.bar(QStringLiteral("Rectangle"));
    QTRY_VERIFY(bar->isVisible());
    QVERIFY(b.wbc->bars()->group());
    QCOMPARE(bar->getSelectedShape(), static_cast<wb::ShapeRef *>(b.wbc->bars()->group()));
    mark(b, QStringLiteral("mark-g1"));

    // Counts changes applied from the room. Unlike with a single selected shape, a group's colour
    // echoes are applied, one for each rectangle.
    QSignalSpy applied(b.board->getShapeController(), &wb::ShapeController::shapeChange);
    pickColor(b.control<ColorPicker>(QStringLiteral("Rectangle"), QStringLiteral("colorPicker")), 0xFF0000);
    // One update per rectangle, each recorded as "u"; the echoes are the room's and are applied.
    QTRY_COMPARE_WITH_TIMEOUT(calls(b.me, b.prefix + QStringLiteral("u")).size(), 2, 10000);
    const QJsonArray updates = calls(b.me, b.prefix + QStringLiteral("u"));
    QCOMPARE(firstArg(updates.at(0).toObject()), shapes.at(0)->sID);
    // Comparing ids in order also excludes two updates for the same rectangle.
    QCOMPARE(firstArg(updates.at(1).toObject()), shapes.at(1)->sID);
    for (const QJsonValue &u : updates)
        QCOMPARE(entriesOf(u.toObject()).value(6).toDouble(), double(0xFF0000));
    for (wb::ShapeRef *s : shapes) {
        QTRY_COMPARE_WITH_TIMEOUT(b.page->property(s->sID + QStringLiteral(".6")).toInt(), 0xFF0000, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(b.theirs(s->sID, "lineColor").toInt(), 0xFF0000, 10000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(applied.count(), 2, 10000);
    const QStringList recorded = cuesBetween(b, QStringLiteral("mark-g1"), QStringLiteral("mark-g2"));
    QCOMPARE(recorded.size(), 2);
    for (int i = 0; i < 2; ++i)
        QVERIFY2(recorded.at(i).startsWith(QStringLiteral("s-u|2|")) &&
                     recorded.at(i).endsWith(shapes.at(i)->sID),
                 qPrintable(recorded.at(i)));

    // A thicker outline for both: sent for each without echo, recorded for none.
    applied.clear();
    auto *stepper = b.control<LineStepper>(QStringLiteral("Rectangle"), QStringLiteral("lineThickness"));
    const int thickness = stepper->value();
    QTest::mouseClick(stepper->incrementButton(), Qt::LeftButton);
    // The log still holds the two colour updates, so two more for the thickness make four.
    QTRY_COMPARE_WITH_TIMEOUT(calls(b.me, b.prefix + QStringLiteral("u")).size(), 4, 10000);
    for (wb::ShapeRef *s : shapes) {
        QCOMPARE(s->propertyBag.getProperty(QStringLiteral("lineSize")).toInt(), thickness + 1);
        QTRY_COMPARE_WITH_TIMEOUT(b.page->property(s->sID + QStringLiteral(".5")).toInt(), thickness + 1,
                                  10000);
        // Waiting for both echoes gives the zero count below its meaning.
        QTRY_COMPARE_WITH_TIMEOUT(
            b.board->getConnectionManager()->pendingOwnWrites(s->sID + QStringLiteral(".5")), 0, 10000);
    }
    QCOMPARE(applied.count(), 0);
    QCOMPARE(cuesBetween(b, QStringLiteral("mark-g2"), QStringLiteral("mark-g3")), QStringList());

    // A rectangle and a line together: no bar edits them.
    b.host.nc.call(b.prefix + QStringLiteral("p"), nullptr,
                   {AmfValue(QStringLiteral("1")),
                    AmfValue::strictArray({entry(0, 150), entry(1, 240), entry(3, 80), entry(4, 30),
                                           entry(5, 2), entry(6, 0), entry(7, 0)})});
    QTRY_COMPARE_WITH_TIMEOUT(b.board->getShapeManager()->drawnCount(), 3, 10000);
    // The frame ends at x 240, short of the second rectangle at 260. It takes in the new line and
    // part of the first rectangle, so two shapes of different kinds are selected.
    b.drag(QPointF(120, 170), QPointF(240, 290));
    QTRY_COMPARE_WITH_TIMEOUT(b.board->getSelectionManager()->selected().size(), 2, 10000);
    // With mixed kinds the bar must let go of its earlier shape, or its controls would go on
    // changing the two rectangles.
    QTRY_VERIFY(!bar->getSelectedShape());
    QVERIFY(!b.wbc->bars()->group());
}

void TestBoardBars::sliderPreviewsWhileHeld()
{
    ClassBoard b;
    openClass(b);
    if (QTest::currentTestFailed())
        return;
    // Creates a wedge with a yellow fill and a sweep of 90 in entry 8, values the bar has to show
    // once the wedge is selected.
    b.host.nc.call(b.prefix + QStringLiteral("p"), nullptr,
                   {AmfValue(QStringLiteral("9")),
                    AmfValue::strictArray({entry(0, 150), entry(1, 150), entry(3, 100), entry(4, 100),
                                           entry(5, 2), entry(6, 0), entry(7, 0xFFFF00), entry(8, 90)})});
    QTRY_COMPARE_WITH_TIMEOUT(b.board->getShapeManager()->drawnCount(), 1, 10000);
    wb::ShapeRef *wedge = b.board->getShapeManager()->displayOrder().first();
    // A tap on the wedge: its bar opens filled from it.
    QVERIFY(wedge->sprite);
    // Takes the middle of the drawn bounds, which depend on the sweep, and not of the box given at
    // creation.
    const QPointF middle = wedge->sprite->bounds().center();
    b.click(middle.x(), middle.y());
    WhiteboardMenuBar *bar = b.bar(QStringLiteral("Wedge"));
    QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 10000);
    QCOMPARE(bar->getSelectedShape(), wedge);
    auto *slider = b.control<BarSlider>(QStringLiteral("Wedge"), QStringLiteral("points"));
    // The bar was filled from the shape and not from its own defaults.
    QCOMPARE(slider->value(), 90);
    QCOMPARE(
        b.control<ColorPicker>(QStringLiteral("Wedge"), QStringLiteral("fillColorPicker"))->selectedColor(),
        0xFFFF00);

    // Dragging the thumb towards 180: the wedge follows while held, nothing is sent before the
    // release, then the value the thumb stopped at.
    auto *skin = slider->findChild<BarSliderSkin *>();
    QVERIFY(skin);
    // The form just opened: its layout settles before the thumb is measured.
    QTRY_VERIFY(slider->width() > 2 * skin->thumbRect().width());
    QTest::qWait(50);
    const QRect thumb = skin->thumbRect();
    // The thumb's travel is the slider's width less the thumb itself.
    const int room = slider->width() - thumb.width();
    // The range runs from 10 to 360, so 180 lies 170 / 350 along the travel. With a width of 100
    // and a thumb of 10 that is 5 + 44 = 49, the centre of the thumb at that value.
    const int target = thumb.width() / 2 + qRound((180.0 - 10) / 350 * room);
    QTest::mousePress(slider, Qt::LeftButton, {}, thumb.center());
    QVERIFY(slider->thumbHeld());
    for (int step = 1; step <= 4; ++step) {
        // Moves with the button held, as the window delivers them to the slider that took the press.
        const QPointF to(thumb.center().x() + (target - thumb.center().x()) * step / 4, thumb.center().y());
        // A move names no button as its cause, but the state says that the left one is still down,
        // and that is what makes it a drag.
        QMouseEvent move(QEvent::MouseMove, to, slider->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(slider, &move);
        QTest::qWait(20);
    }
    // Pixels are coarser than degrees, so the value reached is kept and used below instead of an
    // exact 180.
    const int held = slider->value();
    QVERIFY2(qAbs(held - 180) <= 1, qPrintable(QString::number(held)));
    // The preview changes the member's own shape at once, although nothing has been sent.
    QCOMPARE(wedge->propertyBag.getProperty(QStringLiteral("angle")).toInt(), held);
    // Leaves time for a wrongly sent update to reach the log before the count is read.
    QTest::qWait(200);
    QCOMPARE(calls(b.me, b.prefix + QStringLiteral("u")).size(), 0);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(target, thumb.center().y()));
    QVERIFY(!slider->thumbHeld());
    // The whole drag results in a single update, sent on release.
    QTRY_COMPARE_WITH_TIMEOUT(calls(b.me, b.prefix + QStringLiteral("u")).size(), 1, 10000);
    QCOMPARE(entriesOf(calls(b.me, b.prefix + QStringLiteral("u")).last().toObject()).value(8).toDouble(),
             double(held));
    QTRY_COMPARE_WITH_TIMEOUT(b.page->property(wedge->sID + QStringLiteral(".8")).toInt(), held, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(b.theirs(wedge->sID, "angle").toInt(), held, 10000);

    // A press on the track far from the thumb sends at once.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(thumb.width() / 2, thumb.center().y()));
    QVERIFY(!slider->thumbHeld());
    QCOMPARE(slider->value(), 10);
    QTRY_COMPARE_WITH_TIMEOUT(calls(b.me, b.prefix + QStringLiteral("u")).size(), 2, 10000);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(thumb.width() / 2, thumb.center().y()));
    QTRY_COMPARE_WITH_TIMEOUT(b.page->property(wedge->sID + QStringLiteral(".8")).toInt(), 10, 10000);
}

// Every bar's label and tip is its bundle key's text, in each language the app ships, and every
// button wears a skin.
void TestBoardBars::barsWearTheBundleTexts()
{
    Lumora app;
    app.ensurePages();
    // The whiteboard's view may not exist right after the pages are made, so it is awaited before
    // its form is used.
    QTRY_VERIFY(app.whiteboard().view());
    WhiteboardCntrForm *form = app.whiteboard().view()->cntrForm;
    for (const char *bundle : {"bundle_en_US", "bundle_zh_CN", "bundle_zh_TW"}) {
        QFile f(QStringLiteral(":/bundles/%1.txt").arg(QLatin1String(bundle)));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QJsonObject texts = QJsonDocument::fromJson(f.readAll()).object();
        // Replaces the shared texts, then lets the application spread them; without the second
        // step the widgets would keep the previous language.
        KavantModelLocator::getInstance()->bundle = texts;
        app.applyTexts();
        for (QWidget *w : form->findChildren<QWidget *>()) {
            // A widget without this property yields an empty string and is skipped, so only
            // widgets that declare a key are compared.
            const QString key = w->property("bundleKey").toString();
            const QString tip = w->property("bundleToolTip").toString();
            if (!key.isEmpty()) {
                QVERIFY2(!texts.value(key).toString().isEmpty(),
                         qPrintable(QLatin1String(bundle) + ' ' + key));
                // Whatever is not a label is treated as a button without a check, so a text key
                // may be set only on these two kinds of widget.
                const QString shown = qobject_cast<QLabel *>(w) ? static_cast<QLabel *>(w)->text()
                                                                : static_cast<QPushButton *>(w)->text();
                QCOMPARE(shown, texts.value(key).toString());
            }
            if (!tip.isEmpty()) {
                QVERIFY2(!texts.value(tip).toString().isEmpty(),
                         qPrintable(QLatin1String(bundle) + ' ' + tip));
                QCOMPARE(w->toolTip(), texts.value(tip).toString());
            }
            // Only a direct child counts as the button's own skin; one deeper down would belong to
            // another widget.
            if (auto *button = qobject_cast<QPushButton *>(w))
                QVERIFY2(button->findChild<ButtonSkin *>(QString(), Qt::FindDirectChildrenOnly),
                         qPrintable(button->objectName()));
        }
    }
    // The nine bars, each under its tools' entries, Rectangle and Circle each with its own.
    QStringList names;
    for (int i = 0; i < form->menuStack->childCount(); ++i) {
        names.append(form->menuStack->childName(i));
        QVERIFY(form->menuStack->menuBarOf(i));
    }
    QCOMPARE(names, WhiteboardCntrForm::toolNames());
    // Both entries are built from the same kind of bar but must be separate objects, or one tool's
    // settings would show up in the other.
    QVERIFY(form->bar(QStringLiteral("Rectangle")) != form->bar(QStringLiteral("Circle")));
    QCOMPARE(form->bar(QStringLiteral("Rectangle"))->property("barName").toString(),
             QStringLiteral("_menuStandard"));
    QCOMPARE(form->bar(QStringLiteral("Circle"))->property("barName").toString(),
             QStringLiteral("_menuStandard"));
}

void TestBoardBars::stepperKeepsItsBounds()
{
    QWidget window;
    auto *stepper = new LineStepper(&window);
    // The range is set before the value, which is then held within it.
    stepper->setRange(1, 4);
    stepper->setValue(3);
    window.resize(200, 60);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy changes(stepper, &LineStepper::change);
    // Starting at 3 with a limit of 4, the first press changes the value and the other three have
    // no effect.
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(stepper->incrementButton(), Qt::LeftButton);
    QCOMPARE(stepper->value(), 4);
    QCOMPARE(stepper->numberDisplay()->text(), QStringLiteral("4"));
    QCOMPARE(changes.count(), 1); // the presses at the top change and send nothing
    QVERIFY(!stepper->incrementButton()->isEnabled());
    // Three of the six presses lead from 4 down to 1. With the one change from before, the signal
    // count comes to 4.
    for (int i = 0; i < 6; ++i)
        QTest::mouseClick(stepper->decrementButton(), Qt::LeftButton);
    QCOMPARE(stepper->value(), 1);
    QCOMPARE(changes.count(), 4);
    QVERIFY(!stepper->decrementButton()->isEnabled());
    // Values from a shape are held within the range too, and announce nothing.
    stepper->setValue(99);
    QCOMPARE(stepper->value(), 4);
    stepper->setValue(-5);
    QCOMPARE(stepper->value(), 1);
    QCOMPARE(changes.count(), 4);
    // The preview stays out of the stepper until init() lays it in.
    QVERIFY(stepper->previewHolder()->parentWidget() != stepper);
    // A colour may be set before init() has put the preview in place.
    stepper->setColor(0xFF0000);
    stepper->init();
    QCOMPARE(stepper->previewHolder()->parentWidget(), stepper);
    QCOMPARE(stepper->previewHolder()->pos(), QPoint(3, 3));
}

void TestBoardBars::stackShowsTheChosenElement()
{
    CustomViewStack stack;
    QList<QWidget *> content;
    for (const char *name : {"A", "B", "C"}) {
        auto *w = new QWidget;
        w->setObjectName(QLatin1String(name));
        content.append(w);
    }
    // Connected before the content is set, so the change for the first element is counted too.
    QSignalSpy changes(&stack, &CustomViewStack::change);
    stack.setContent(content);
    // The index is known at once, but the shown widget follows later through the event loop, hence
    // the waiting checks below.
    QCOMPARE(stack.selectedIndex(), 0); // pending until committed
    QTRY_COMPARE(stack.selectedChildWidget(), content.at(0));
    QCOMPARE(changes.count(), 1);
    stack.setSelectedIndex(2);
    QTRY_COMPARE(stack.selectedChildWidget(), content.at(2));
    // The stack hides the element it leaves, so two never show together.
    QVERIFY(content.at(0)->isHidden());
    // Back to the first after another was shown, and a choice taken back before it showed.
    stack.setSelectedChildWidget(content.at(0));
    QTRY_COMPARE(stack.selectedChildWidget(), content.at(0));
    // The signal carries the previous index and then the new one.
    QCOMPARE(changes.last(), (QList<QVariant>{2, 0}));
    stack.setSelectedIndex(1);
    // Both choices fall before the next commit, so element 0 simply stays and no change is
    // announced. The count stays at 3: first shown, to index 2, back to 0.
    stack.setSelectedIndex(0);
    QTest::qWait(20);
    QCOMPARE(stack.selectedChildWidget(), content.at(0));
    QCOMPARE(changes.count(), 3);
    // An element not in the stack is never shown.
    QWidget stranger;
    // The request is ignored and the current element stays, without falling back to an empty
    // stack.
    stack.setSelectedChildWidget(&stranger);
    QTest::qWait(20);
    QCOMPARE(stack.selectedChildWidget(), content.at(0));
}

// The test class is declared in this source file, so the generated meta-object code has to be
// included after it.
QTEST_MAIN(TestBoardBars)
#include "tst_boardbars.moc"
