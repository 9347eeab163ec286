// The shape model and the tool framework: ids and property indexes, values held before the
// type, the loose comparison of the dirty list, saving with and without echo, groups, clones.
#include "FakeBoardLink.h"
#include "features/whiteboard/board/SelectionManager.h"

#include <QTest>

#include <cmath>

using wb::Value;

// Works at two levels: bare bags, shapes and managers where no link is needed, and BoardFixture
// where slots must arrive or calls must be recorded.
class TestBoardModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void toolIdsAndIndexes_data();
    void toolIdsAndIndexes();
    void creationCarriesEveryIndexButDepth_data();
    void creationCarriesEveryIndexButDepth();
    void valuesHeldBeforeTheType();
    void looseDirtyMarking_data();
    void looseDirtyMarking();
    void propertyDefault_data();
    void propertyDefault();
    void drawability_data();
    void drawability();
    void saveSendsDirtyAndRecords();
    void saveWithoutSyncRegistersFirst();
    void groupSavesEveryShape();
    void slideTest_data();
    void slideTest();
    void cloneSharesValues();
};

// The index is the property's position in the tool's list, kept as text. It differs between tools,
// "type" being 7 for Line, 8 for Triangle and 6 for Stamp, so an index means nothing without its
// tool. An empty index marks a property the tool does not have.
void TestBoardModel::toolIdsAndIndexes_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("editor");
    QTest::newRow("Select") << 0 << "Select"
                            << "x"
                            << ""
                            << "";
    QTest::newRow("Line type") << 1 << "Line"
                               << "type"
                               << "7"
                               << "lineEditor";
    QTest::newRow("Rectangle fill") << 2 << "Rectangle"
                                    << "fillColor"
                                    << "7"
                                    << "standardEditor";
    QTest::newRow("Circle sID") << 3 << "Circle"
                                << "sID"
                                << "8"
                                << "standardEditor";
    QTest::newRow("Triangle type") << 4 << "Triangle"
                                   << "type"
                                   << "8"
                                   << "standardEditor";
    QTest::newRow("Polygon points") << 5 << "Polygon"
                                    << "points"
                                    << "8"
                                    << "standardEditor";
    QTest::newRow("Polygon has no sID") << 5 << "Polygon"
                                        << "sID"
                                        << ""
                                        << "standardEditor";
    QTest::newRow("Freehand points") << 6 << "Freehand"
                                     << "points"
                                     << "5"
                                     << "blankEditor";
    QTest::newRow("Freehand has no width") << 6 << "Freehand"
                                           << "width"
                                           << ""
                                           << "blankEditor";
    QTest::newRow("Text fontSize") << 7 << "Text"
                                   << "fontSize"
                                   << "8"
                                   << "textEditor";
    QTest::newRow("Text sID") << 7 << "Text"
                              << "sID"
                              << "12"
                              << "textEditor";
    QTest::newRow("Stamp type") << 8 << "Stamp"
                                << "type"
                                << "6"
                                << "fixedSizeEditor";
    QTest::newRow("Wedge angle") << 9 << "Wedge"
                                 << "angle"
                                 << "8"
                                 << "standardEditor";
    QTest::newRow("Image ppt") << 10 << "Image"
                               << "ppt"
                               << "8"
                               << "imageEditor";
    QTest::newRow("Marker depth") << 11 << "Marker"
                                  << "depth"
                                  << "2"
                                  << "blankEditor";
}

void TestBoardModel::toolIdsAndIndexes()
{
    QFETCH(int, id);
    QFETCH(QString, name);
    QFETCH(QString, property);
    QFETCH(QString, index);
    QFETCH(QString, editor);
    // A manager on its own already holds its tools; neither a link nor a drawing area has to be
    // registered first.
    wb::WhiteboardManager board;
    wb::WhiteboardTool *tool = board.getToolManager()->getTool(id);
    // Stops the row here on a missing tool, as the lines below dereference the pointer.
    QVERIFY(tool);
    QCOMPARE(tool->getName(), name);
    QCOMPARE(tool->id, QString::number(id));
    QCOMPARE(board.getToolManager()->getToolByName(name), tool);
    QCOMPARE(tool->nameToId(property), index);
    // The two lookups must agree: a property is expected exactly when it has an index.
    QCOMPARE(tool->expectsProperty(property), !index.isEmpty());
    QCOMPARE(tool->editor, editor);
    // Select is the one tool that can't create a shape. Just below, Freehand (6) and Marker (11)
    // are the two that handle the press themselves.
    QCOMPARE(tool->canInstanciate, id != 0);
    QCOMPARE(tool->customPress, id == 6 || id == 11);
    QCOMPARE(board.getToolManager()->toolCount(), 12);
    // Valid ids run from 0 to 11. An id just outside at either end gives null instead of reading
    // past the list.
    QVERIFY(!board.getToolManager()->getTool(12));
    QVERIFY(!board.getToolManager()->getTool(-1));
}

// The gap at "2" is depth in every row. The indexes after it keep their numbers and do not close
// up, so the receiver can still match each one to its property.
void TestBoardModel::creationCarriesEveryIndexButDepth_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("indexes");
    QTest::newRow("Rectangle") << "2" << QStringList{"0", "1", "3", "4", "5", "6", "7", "8"};
    QTest::newRow("Freehand") << "6" << QStringList{"0", "1", "3", "4", "5", "6", "7"};
    QTest::newRow("Text") << "7"
                          << QStringList{"0", "1", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
}

void TestBoardModel::creationCarriesEveryIndexButDepth()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, indexes);
    BoardFixture f;
    wb::PropertyBag bag;
    bag.setProperty(QStringLiteral("x"), 5);
    bag.setProperty(QStringLiteral("y"), 6);
    bag.setProperty(QStringLiteral("width"), 7); // not sent for tools without a width
    // Depth is in the bag on purpose: the expected lists show that it is withheld even when a
    // value for it exists.
    bag.setProperty(QStringLiteral("depth"), 99);
    f.board.getConnectionManager()->createShape(tool, bag);
    QCOMPARE(f.link.callNames(), QStringList{"wb.r.p"});
    // The first argument is the tool id as text, the second a list of entries, each with the index
    // under "i" and the value under "v".
    const auto &args = f.link.calls.first().args;
    QCOMPARE(args.value(0).toString(), tool);
    QStringList sent;
    const Value entries = args.value(1);
    for (qsizetype i = 0; i < entries.itemCount(); ++i)
        sent.append(entries.at(i).member(u"i").toString());
    QCOMPARE(sent, indexes);
    // Entries follow the tool's list, so the first one is x with the 5 set above.
    QCOMPARE(entries.at(0).member(u"v").toDouble(), 5.0);
    // An absent value travels as undefined.
    QVERIFY(entries.at(entries.itemCount() - 1).member(u"v").isUndefined());
    // Without such a tool nothing is sent.
    f.board.getConnectionManager()->createShape(QStringLiteral("12"), bag);
    QCOMPARE(f.link.calls.size(), 1);
}

// Slots may arrive before the shape's type, when an index can't be turned into a name yet. The
// shape holds such values aside and returns an empty name, and the bag stays empty until the type
// is known.
void TestBoardModel::valuesHeldBeforeTheType()
{
    wb::WhiteboardManager board;
    wb::ShapeRef shape(QStringLiteral("A"));
    QVERIFY(shape.setProperty(0, 10).isEmpty());
    QVERIFY(shape.setProperty(1, 20).isEmpty());
    QVERIFY(shape.setProperty(5, 3).isEmpty());
    QVERIFY(shape.setProperty(12, 9).isEmpty()); // beyond the Line's list: dropped then
    QVERIFY(!shape.canDraw());
    QVERIFY(shape.propertyBag.getAllPropertys().isEmpty());
    const auto &line = board.getToolManager()->getTool(1)->getPropertyBagSource();
    shape.setShapeType(1, &line);
    // Setting the type translates the held indexes 0, 1 and 5 through Line's list. The names are
    // also marked dirty, in the order in which the values came.
    QCOMPARE(*shape.propertyBag.getDirty(), (QStringList{"x", "y", "lineSize"}));
    QCOMPARE(shape.propertyBag.getProperty(QStringLiteral("lineSize")).toInt(), 3);
    // Three and not four: the value for index 12 found no name.
    QCOMPARE(shape.propertyBag.getAllPropertys().size(), 3);
    // With the type known, an index is resolved at once and its name returned. Index 40 has no
    // entry in the list, so the result is empty, just as it is for a value that is held back.
    QCOMPARE(shape.setProperty(3, 50), QStringLiteral("width"));
    QVERIFY(shape.setProperty(40, 1).isEmpty());
    // A later type applies the early values again.
    shape.propertyBag.setProperty(QStringLiteral("x"), 77);
    shape.setShapeType(1, &line);
    // The held values are kept after their first use, so setting a type again replaces the newer
    // 77 with the original 10.
    QCOMPARE(shape.propertyBag.getProperty(QStringLiteral("x")).toInt(), 10);
}

// Numbers, numeric text and booleans compare by value, so 10 against "10" and true against 1 count
// as unchanged. Lists compare by instance: an equal list built anew is a change. Null is the odd
// case, as writing null over null still marks the property.
void TestBoardModel::looseDirtyMarking_data()
{
    QTest::addColumn<Value>("stored");
    QTest::addColumn<bool>("hasStored");
    QTest::addColumn<Value>("next");
    QTest::addColumn<bool>("dirty");
    // Shared by two rows, because copies of a Value go on pointing at the same list; that is what
    // makes the "same list instance" row possible.
    const Value list = Value::strictArray({1, 2});
    QTest::newRow("same number") << Value(10) << true << Value(10) << false;
    QTest::newRow("number and its text") << Value(10) << true << Value("10") << false;
    QTest::newRow("integer and double") << Value(10) << true << Value(10.0) << false;
    QTest::newRow("other number") << Value(10) << true << Value(11) << true;
    QTest::newRow("null to null") << Value::null() << true << Value::null() << true;
    QTest::newRow("absent") << Value() << false << Value(0) << true;
    QTest::newRow("same list instance") << list << true << list << false;
    QTest::newRow("equal list, other instance") << list << true << Value::strictArray({1, 2}) << true;
    QTest::newRow("text and other text") << Value("a") << true << Value("b") << true;
    QTest::newRow("true and 1") << Value(true) << true << Value(1) << false;
}

void TestBoardModel::looseDirtyMarking()
{
    QFETCH(Value, stored);
    QFETCH(bool, hasStored);
    QFETCH(Value, next);
    QFETCH(bool, dirty);
    wb::PropertyBag bag;
    if (hasStored) {
        bag.setProperty(QStringLiteral("x"), stored);
        // Storing the first value marks the name as well, so the mark is removed to let the next
        // write alone decide the result.
        bag.clearDirty();
    }
    bag.setProperty(QStringLiteral("x"), next);
    QCOMPARE(bag.isPropertyDirty(QStringLiteral("x")), dirty);
    QCOMPARE(bag.isDirty(), dirty);
    // The value is stored in every case, and a name stands in the list once.
    QVERIFY(bag.getProperty(QStringLiteral("x")) == next);
    // Neither number equals any value in the rows, so both writes count as changes, and the name
    // must still appear just once. A repeated name would make a save send the same property twice.
    bag.setProperty(QStringLiteral("x"), 12345);
    bag.setProperty(QStringLiteral("x"), 54321);
    QCOMPARE(bag.getDirty()->count(QStringLiteral("x")), 1);
}

// The fallback applies to everything that counts as false, not just to a missing property. A
// stored 0 therefore can't be told from an absent one through this call: with fallback 1, a
// lineSize of 0 reads as 1.
void TestBoardModel::propertyDefault_data()
{
    QTest::addColumn<Value>("stored");
    QTest::addColumn<double>("expected");
    QTest::newRow("0 gives the fallback") << Value(0) << 1.0;
    QTest::newRow("null") << Value::null() << 1.0;
    QTest::newRow("false") << Value(false) << 1.0;
    QTest::newRow("empty text") << Value("") << 1.0;
    QTest::newRow("NaN") << Value(std::nan("")) << 1.0;
    QTest::newRow("3 stays") << Value(3) << 3.0;
}

void TestBoardModel::propertyDefault()
{
    QFETCH(Value, stored);
    QFETCH(double, expected);
    wb::PropertyBag bag;
    bag.setProperty(QStringLiteral("lineSize"), stored);
    QCOMPARE(bag.getPropertyDefault(QStringLiteral("lineSize"), 1).toDouble(), expected);
    QCOMPARE(bag.getPropertyDefault(QStringLiteral("absent"), 1).toDouble(), 1.0);
}

// A shape is drawn once the properties it requires are there. For Text, bold is optional and the
// font is not.
void TestBoardModel::drawability_data()
{
    QTest::addColumn<bool>("withBold");
    QTest::addColumn<bool>("withFont");
    QTest::addColumn<bool>("drawable");
    QTest::newRow("no bold: drawn, bold off") << false << true << true;
    QTest::newRow("no font: waits") << true << false << false;
}

void TestBoardModel::drawability()
{
    QFETCH(bool, withBold);
    QFETCH(bool, withFont);
    QFETCH(bool, drawable);
    BoardFixture f;
    // The keys are positions in Text's list. Index 7, the font, and index 9, bold, are left out
    // here and added per row.
    QList<FakeBoardLink::Slot> slots{{"T", 7},    {"T.0", 1}, {"T.1", 2},    {"T.2", 0}, {"T.3", 10},
                                     {"T.4", 10}, {"T.5", 0}, {"T.6", "hi"}, {"T.8", 3}};
    if (withFont)
        slots.append(FakeBoardLink::Slot("T.7", "_sans"));
    if (withBold)
        slots.append(FakeBoardLink::Slot("T.9", true));
    f.page(slots);
    wb::ShapeRef *t = f.table()->getShape(QStringLiteral("T"));
    // The shape is in the table even while it can't be drawn, so finding it says nothing about
    // whether it is visible.
    QVERIFY(t);
    // One is the state reached when the slots arrived, the other the condition worked out afresh;
    // they have to agree.
    QCOMPARE(t->isDrawn, drawable);
    QCOMPARE(t->canDraw(), drawable);
    // Select draws nothing: an empty clip.
    f.page({{"S", 0}});
    QVERIFY(f.table()->getShape(QStringLiteral("S"))->isDrawn);
}

void TestBoardModel::saveSendsDirtyAndRecords()
{
    BoardFixture f;
    QStringList recorded;
    // The hook sees each recorded change with an action letter, "u" for this update.
    f.board.recordNewShape = [&recorded](wb::ShapeRef *s, const QString &action) {
        recorded.append(s->sID + QLatin1Char(':') + action);
    };
    f.rectangle(QStringLiteral("A"), 0);
    wb::ShapeRef *a = f.table()->getShape(QStringLiteral("A"));
    // The cast relies on the fixture drawing into an offscreen display, whose nodes count their
    // draws.
    auto *node = static_cast<wb::OffscreenDisplay::Node *>(a->sprite);
    const int draws = node->draws();
    a->propertyBag.setProperty(QStringLiteral("x"), 55);
    a->propertyBag.setProperty(QStringLiteral("lineColor"), 0xff0000);
    a->save();
    QCOMPARE(f.link.callNames(), QStringList{"wb.r.u"});
    const Value entries = f.link.calls.first().args.value(1);
    QCOMPARE(f.link.calls.first().args.value(0).toString(), QStringLiteral("A"));
    // Only the two changed properties travel, not the whole shape. They go in the order they were
    // set: x as index 0, then lineColor as index 6.
    QCOMPARE(entries.itemCount(), 2);
    QCOMPARE(entries.at(0).member(u"i").toString(), QStringLiteral("0"));
    QCOMPARE(entries.at(0).member(u"v").toInt(), 55);
    QCOMPARE(entries.at(1).member(u"i").toString(), QStringLiteral("6"));
    QCOMPARE(recorded, QStringList{"A:u"});
    QCOMPARE(node->draws(), draws + 1); // redrawn first
    // The dirty list waits for the echo: a second save sends both again.
    a->save(false);
    QCOMPARE(f.link.calls.size(), 2);
    QCOMPARE(f.link.calls.last().args.value(1).itemCount(), 2);
    // The echo empties it.
    f.page({{"A.0", 55}, {"A.6", 0xff0000}});
    QVERIFY(!a->propertyBag.isDirty());
    // A preview (no sID yet) sends nothing.
    wb::ShapeRef preview;
    // The owner is set so that the missing id is the only thing keeping these saves from being
    // sent; the call count stays at 2.
    preview._owner = &f.board;
    preview.propertyBag.setProperty(QStringLiteral("x"), 1);
    preview.save();
    preview.saveWithoutSync();
    QCOMPARE(f.link.calls.size(), 2);
}

// This save applies no echo later on. Each written slot is noted as the board's own, and the next
// value to arrive for that slot is then taken as the echo and skipped.
void TestBoardModel::saveWithoutSyncRegistersFirst()
{
    BoardFixture f;
    int recorded = 0;
    f.board.recordNewShape = [&recorded](wb::ShapeRef *, const QString &) { ++recorded; };
    f.rectangle(QStringLiteral("A"), 0);
    wb::ShapeRef *a = f.table()->getShape(QStringLiteral("A"));
    wb::ConnectionManager *cm = f.board.getConnectionManager();
    a->propertyBag.setProperty(QStringLiteral("x"), 120);
    a->propertyBag.setProperty(QStringLiteral("y"), 130);
    int pendingAtSend = -1;
    f.link.calls.clear();
    a->saveWithoutSync();
    pendingAtSend = cm->pendingOwnWrites(QStringLiteral("A.0")) + cm->pendingOwnWrites(QStringLiteral("A.1"));
    // One note for each changed slot, A.0 for x and A.1 for y. Both are still open after the call,
    // as no echo has come back yet.
    QCOMPARE(pendingAtSend, 2);
    QCOMPARE(f.link.callNames(), QStringList{"wb.r.u"});
    // Unlike save(), this path does not call the recording hook.
    QCOMPARE(recorded, 0);
    // The echo is swallowed once; a later change by another member applies.
    f.page({{"A.0", 120}});
    // The echo for A.0 uses up that slot's note, bringing it from 1 to 0. Without this, the 200
    // that follows would be taken for an echo and lost.
    QCOMPARE(cm->pendingOwnWrites(QStringLiteral("A.0")), 0);
    f.page({{"A.0", 200}});
    QCOMPARE(a->propertyBag.getProperty(QStringLiteral("x")).toInt(), 200);
    // The later change has to reach the sprite as well as the bag, or the picture would no longer
    // match the data.
    QCOMPARE(static_cast<wb::OffscreenDisplay::Node *>(a->sprite)->x(), 200.0);
}

void TestBoardModel::groupSavesEveryShape()
{
    BoardFixture f;
    for (const char *id : {"A", "B", "C"})
        f.rectangle(QString::fromLatin1(id), f.table()->drawnCount());
    // The order differs from the order of creation, so the ids compared at the end prove that the
    // group keeps its own order.
    QList<wb::ShapeRef *> shapes{f.table()->getShape("C"), f.table()->getShape("A"),
                                 f.table()->getShape("B")};
    wb::GroupShapeRef group(shapes);
    // A group is no shape on the board: its id is the text "null" and it has no type, so code that
    // receives a ShapeRef can't use a group's id to address anything.
    QCOMPARE(group.sID, QStringLiteral("null"));
    QVERIFY(!group.hasType());
    // The group's bag passes each write on to the bag of every shape in the group. It keeps no
    // dirty list itself, so the marks have to be looked for in the single shapes.
    group.gpropertyBag.setProperty(QStringLiteral("lineColor"), 0x00ff00);
    QVERIFY(group.gpropertyBag.getDirty() == nullptr);
    QVERIFY(!group.gpropertyBag.isDirty());
    QCOMPARE(group.gpropertyBag.getProperty(QStringLiteral("lineColor")).toInt(), 0x00ff00);
    for (wb::ShapeRef *s : shapes)
        QVERIFY(s->propertyBag.isPropertyDirty(QStringLiteral("lineColor")));
    // The bag inherited from ShapeRef plays no part in a group. A value written there instead of
    // to gpropertyBag would not take this route to the shapes.
    QVERIFY(group.propertyBag.getAllPropertys().isEmpty());
    // Each shape sends its own update, so a group of three costs three calls.
    group.save();
    QCOMPARE(f.link.callNames(), (QStringList{"wb.r.u", "wb.r.u", "wb.r.u"}));
    QStringList ids;
    for (const auto &c : f.link.calls)
        ids.append(c.args.value(0).toString());
    QCOMPARE(ids, (QStringList{"C", "A", "B"}));
}

// A slide needs both tool 10 and a ppt of 1, given as the number or as exactly the text "1". The
// text "01" fails although its numeric value is also 1, so text is not converted to a number
// first.
void TestBoardModel::slideTest_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<Value>("ppt");
    QTest::addColumn<bool>("slide");
    QTest::newRow("ppt 0") << 10 << Value(0) << false;
    QTest::newRow("ppt text 1") << 10 << Value("1") << true;
    QTest::newRow("ppt 1") << 10 << Value(1) << true;
    QTest::newRow("ppt 1 on a Stamp") << 8 << Value(1) << false;
    QTest::newRow("ppt text 01") << 10 << Value("01") << false;
}

void TestBoardModel::slideTest()
{
    QFETCH(int, tool);
    QFETCH(Value, ppt);
    QFETCH(bool, slide);
    wb::ShapeRef s(QStringLiteral("S"));
    // Type and property are set directly, since the test looks at nothing but these two and needs
    // no board.
    s.shapeType = tool;
    s.propertyBag.setProperty(QStringLiteral("ppt"), ppt);
    QCOMPARE(s.isMaterial(), slide);
}

void TestBoardModel::cloneSharesValues()
{
    BoardFixture f;
    const Value points =
        Value::strictArray({Value::object({{QStringLiteral("x"), 0}, {QStringLiteral("y"), 0}}),
                            Value::object({{QStringLiteral("x"), 5}, {QStringLiteral("y"), 5}})});
    // Freehand's points are index 5, and with 0 to 5 filled the stroke has what it needs to be
    // drawn.
    f.page({{"F", 6}, {"F.0", 1}, {"F.1", 1}, {"F.2", 0}, {"F.3", 2}, {"F.4", 0}, {"F.5", points}});
    wb::ShapeRef *stroke = f.table()->getShape(QStringLiteral("F"));
    QVERIFY(stroke->isDrawn);
    wb::ShapeClone clone(*stroke);
    QCOMPARE(clone.shapeType, std::optional<int>(6));
    QCOMPARE(clone.propertyBag.getAllPropertys().size(), stroke->propertyBag.getAllPropertys().size());
    // Comparing identities rather than contents shows that the clone's bag refers to the very same
    // list, so cloning a long stroke does not copy its points.
    QCOMPARE(clone.propertyBag.getProperty(QStringLiteral("points")).identity(), points.identity());
}

// Starts the tests with a core application only. No window system is needed, as the boards here
// draw into an offscreen display or not at all.
QTEST_GUILESS_MAIN(TestBoardModel)
#include "tst_boardmodel.moc"
