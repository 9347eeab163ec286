// The drawing stage with every tool's drawing, probed on the rendered picture, and the
// gestures as real pointer and key events with the board calls they send.
#include "../whiteboard/FakeBoardLink.h"
#include "core/KavantConstants.h"
#include "features/whiteboard/board/DrawingTools.h"
#include "features/whiteboard/board/DrawingUtil.h"
#include "features/whiteboard/board/SelectionManager.h"
#include "features/whiteboard/board/ShapeRef.h"
#include "features/whiteboard/stage/DrawingStage.h"

#include <QApplication>
#include <QBuffer>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using wb::Value;

namespace {

// A tool's property bar: the values a new shape starts with.
class FakeMenu : public wb::IWhiteboardMenuBar
{
public:
    void setSelectedShape(wb::ShapeRef *) override {}
    void setValue(const QString &name, const Value &value) override { values.insert(name, value); }
    Value getValue(const QString &name) const override { return values.value(name); }
    QHash<QString, Value> values;
};

class FakeStack : public wb::MenuStack
{
public:
    FakeStack()
    {
        for (const char *n : {"Line", "Rectangle", "Circle", "Triangle", "Freehand", "Text", "Marker"})
            names.append(QString::fromLatin1(n));
        menus.resize(names.size());
        menu("Rectangle").values = {{QStringLiteral("lineSize"), 2},
                                    {QStringLiteral("lineColor"), 0xFF0000},
                                    {QStringLiteral("fillColor"), -1}};
        menu("Freehand").values = {{QStringLiteral("lineSize"), 4},
                                   {QStringLiteral("color"), 0xFF0000},
                                   {QStringLiteral("points"), Value::strictArray({})}};
        menu("Text").values = {{QStringLiteral("color"), 0xFF0000},
                               {QStringLiteral("text"), QString()},
                               {QStringLiteral("font"), QStringLiteral("_sans")},
                               {QStringLiteral("fontSize"), 8}};
    }
    FakeMenu &menu(const char *name) { return menus[names.indexOf(QString::fromLatin1(name))]; }
    int childCount() const override { return int(names.size()); }
    QString childName(int i) const override { return names.at(i); }
    wb::IWhiteboardMenuBar *menuBarOf(int i) const override { return const_cast<FakeMenu *>(&menus[i]); }
    void setSelectedChild(int i) override { selected = i; }
    int selectedChild() const override { return selected; }
    QStringList names;
    QList<FakeMenu> menus;
    int selected = -1;
};

// A loopback web host for pictures. Requests whose Host names "localhost" stand for the
// material host; it answers them 404 when told to.
class PictureHost : public QObject
{
public:
    PictureHost()
    {
        QVERIFY(server.listen(QHostAddress::LocalHost));
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] { serve(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path);
    }
    void serve(QTcpSocket *s)
    {
        QByteArray &buf = pending[s];
        buf += s->readAll();
        if (!buf.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> lines = buf.split('\n');
        const QByteArray path = lines.first().split(' ').value(1);
        QByteArray host;
        for (const QByteArray &l : lines)
            if (l.toLower().startsWith("host:"))
                host = l.mid(5).trimmed();
        requests.append(QString::fromLatin1(host + path));
        pending.remove(s);
        const bool material = host.startsWith("localhost");
        const QByteArray name = path.split('?').first();
        QByteArray body, status = "200 OK";
        if ((material && materialMissing) || !files.contains(name))
            status = "404 Not Found";
        else
            body = files.value(name);
        s->write("HTTP/1.1 " + status +
                 "\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\n\r\n" + body);
        s->disconnectFromHost();
    }
    QTcpServer server;
    QHash<QTcpSocket *, QByteArray> pending;
    QHash<QByteArray, QByteArray> files;
    QStringList requests;
    bool materialMissing = false;
};

QByteArray png(const QImage &img)
{
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return out;
}

quint32 crc32(const QByteArray &data)
{
    quint32 c = 0xFFFFFFFFu;
    for (const char ch : data) {
        c ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// A small PNG file whose header claims a huge picture.
QByteArray hugePng()
{
    QByteArray p = png(QImage(1, 1, QImage::Format_RGB32));
    const auto put32 = [&p](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            p[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
    };
    put32(16, 30000);
    put32(20, 30000);
    put32(29, crc32(p.mid(12, 17)));
    return p;
}

enum class Tone
{
    White,
    Red,
    Green,
    Blue,
    Black,
    Grey,
    Other
};

Tone toneOf(QRgb c)
{
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    if (r > 235 && g > 235 && b > 235)
        return Tone::White;
    if (r > 180 && g < 90 && b < 90)
        return Tone::Red;
    if (g > 180 && r < 90 && b < 90)
        return Tone::Green;
    if (b > 180 && r < 90 && g < 90)
        return Tone::Blue;
    if (r < 50 && g < 50 && b < 50)
        return Tone::Black;
    if (std::abs(r - 0xCC) < 24 && std::abs(g - 0xCC) < 24 && std::abs(b - 0xCC) < 24)
        return Tone::Grey;
    return Tone::Other;
}

} // namespace

Q_DECLARE_METATYPE(Tone)

class TestDrawingStage : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        Fixture()
        {
            board.registerMenuStack(&stack);
            stage.resize(800, 600);
            stage.setAreaSize(QSizeF(800, 600));
            stage.attach(&board);
            board.connectAs(&link, QStringLiteral("r"));
            link.change(QStringLiteral("wb.r.pages"), {{QStringLiteral("c"), 0}, {QStringLiteral("l"), 1}});
            link.calls.clear();
            stage.show();
        }
        QString page() const { return QStringLiteral("wb.r.p0"); }
        // A shape from the room: its tool id and values by property name.
        void shape(const QString &id, int tool, const QList<QPair<QString, Value>> &values)
        {
            const wb::WhiteboardTool *t = board.getToolManager()->getTool(tool);
            QList<FakeBoardLink::Slot> slots{{id, tool}};
            for (const auto &v : values)
                slots.append({id + QLatin1Char('.') + t->nameToId(v.first), v.second});
            if (!t->nameToId(QStringLiteral("depth")).isEmpty())
                slots.append({id + QStringLiteral(".2"), int(board.getShapes().size())});
            link.change(page(), slots);
        }
        QImage picture()
        {
            QCoreApplication::processEvents();
            return stage.grab().toImage().convertToFormat(QImage::Format_RGB32);
        }
        Tone at(const QImage &img, QPointF board) const { return toneOf(img.pixel(stage.toView(board))); }
        QWidget *vp() { return stage.viewport(); }
        QPoint view(double x, double y) { return stage.toView({x, y}); }
        // The last create call as sent: the tool id and the values by property name.
        QPair<QString, QHash<QString, Value>> lastCreate() const
        {
            for (qsizetype i = link.calls.size() - 1; i >= 0; --i) {
                const auto &c = link.calls.at(i);
                if (c.name != QLatin1String("wb.r.p"))
                    continue;
                const wb::WhiteboardTool *t =
                    const_cast<wb::WhiteboardManager &>(board).getToolManager()->getTool(
                        c.args.at(0).toString().toInt());
                QHash<QString, Value> values;
                for (const Value &e : c.args.at(1).items())
                    values.insert(t->getPropertyBagSource().at(e.member("i").toString().toInt()).name,
                                  e.member("v"));
                return {c.args.at(0).toString(), values};
            }
            return {};
        }
        int count(const char *name) const
        {
            return int(link.callNames().count(QStringLiteral("wb.r.") + QLatin1String(name)));
        }
        // A pointer gesture, each move given a display frame to be sampled.
        void drag(QList<QPoint> points, Qt::KeyboardModifiers mods = {})
        {
            QTest::mousePress(vp(), Qt::LeftButton, mods, points.first());
            for (qsizetype i = 1; i < points.size(); ++i) {
                QMouseEvent move(QEvent::MouseMove, points.at(i), vp()->mapToGlobal(points.at(i)),
                                 Qt::NoButton, Qt::LeftButton, mods);
                QCoreApplication::sendEvent(vp(), &move);
                board.getStageManager()->onSimulateMouse();
            }
            QTest::mouseRelease(vp(), Qt::LeftButton, mods, points.last());
        }

        FakeBoardLink link;
        FakeStack stack;
        wb::WhiteboardManager board;
        wb::DrawingStage stage;
    };

private Q_SLOTS:
    void initTestCase()
    {
        // The packed font, so that text measures the same on every machine.
        QVERIFY(QFontDatabase::addApplicationFont(
                    QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")) >= 0);
        QFont f(QStringLiteral("DejaVu Sans"));
        QApplication::setFont(f);
    }

    void outlineShapes_data();
    void outlineShapes();
    void clampsAndMirrors();
    void strokes();
    void textSizes();
    void textBoxes();
    void images();
    void imageSafety();
    void stamps();
    void rectangleGesture();
    void pointerRectangles();
    void freehandGesture();
    void textGesture();
    void marqueeSelects();
    void deleteAndArrowKeys();
    void sizing();
};

using Probe = QList<QPair<QPointF, Tone>>;
using Values = QList<QPair<QString, Value>>;
Q_DECLARE_METATYPE(Probe)
Q_DECLARE_METATYPE(Values)

void TestDrawingStage::outlineShapes_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<Values>("values");
    QTest::addColumn<Probe>("probes");
    const auto box = [](int lineColor, int fill) {
        return Values{{"x", 100},         {"y", 100},      {"width", 200},
                      {"height", 100},    {"lineSize", 4}, {"lineColor", lineColor},
                      {"fillColor", fill}};
    };
    QTest::newRow("rectangle outline and fill") << 2 << box(0xFF0000, 0x00FF00)
                                                << Probe{{{100, 150}, Tone::Red},
                                                         {{200, 150}, Tone::Green},
                                                         {{300, 150}, Tone::Red},
                                                         {{90, 150}, Tone::White}};
    QTest::newRow("rectangle black is no fill") << 2 << box(0xFF0000, 0) << Probe{{{200, 150}, Tone::White}};
    QTest::newRow("rectangle -1 no fill")
        << 2 << box(0xFF0000, -1) << Probe{{{200, 150}, Tone::White}, {{200, 100}, Tone::Red}};
    QTest::newRow("rectangle without outline")
        << 2 << box(-1, 0x0000FF) << Probe{{{200, 150}, Tone::Blue}, {{97, 150}, Tone::White}};
    QTest::newRow("circle") << 3 << box(0xFF0000, 0x00FF00)
                            << Probe{{{200, 150}, Tone::Green},
                                     {{106, 106}, Tone::White},
                                     {{299, 150}, Tone::Red},
                                     {{200, 101}, Tone::Red},
                                     {{294, 190}, Tone::White}};
    QTest::newRow("circle black is no fill") << 3 << box(0xFF0000, 0) << Probe{{{200, 150}, Tone::White}};
    Values right = box(-1, 0x00FF00);
    right.append({"type", 1});
    QTest::newRow("right triangle") << 4 << right
                                    << Probe{{{110, 190}, Tone::Green},
                                             {{290, 110}, Tone::White},
                                             {{150, 180}, Tone::Green}};
    Values iso = box(-1, 0x00FF00);
    iso.append({"type", 0});
    QTest::newRow("isosceles triangle") << 4 << iso
                                        << Probe{{{200, 110}, Tone::Green},
                                                 {{110, 110}, Tone::White},
                                                 {{290, 110}, Tone::White},
                                                 {{110, 195}, Tone::Green}};
    Values mirrored{{"x", 300},      {"y", 100},        {"width", -100},         {"height", 100},
                    {"lineSize", 1}, {"lineColor", -1}, {"fillColor", 0x00FF00}, {"type", 1}};
    QTest::newRow("right triangle mirrored")
        << 4 << mirrored
        << Probe{{{290, 190}, Tone::Green}, {{210, 110}, Tone::White}, {{190, 150}, Tone::White}};
    Values poly{{"x", 100},      {"y", 100},        {"width", 100},   {"height", 80},
                {"lineSize", 1}, {"lineColor", -1}, {"fillColor", 0}, {"points", 4}};
    QTest::newRow("polygon fills black")
        << 5 << poly
        << Probe{{{150, 140}, Tone::Black}, {{105, 105}, Tone::White}, {{195, 175}, Tone::White}};
    const auto wedge = [](double angle) {
        return Values{{"x", 100},      {"y", 100},        {"width", 100},          {"height", 80},
                      {"lineSize", 1}, {"lineColor", -1}, {"fillColor", 0x00FF00}, {"angle", angle}};
    };
    QTest::newRow("wedge 90") << 9 << wedge(90)
                              << Probe{{{175, 120}, Tone::Green},
                                       {{125, 120}, Tone::White},
                                       {{175, 160}, Tone::White}};
    QTest::newRow("wedge -90") << 9 << wedge(-90)
                               << Probe{{{175, 160}, Tone::Green},
                                        {{175, 120}, Tone::White},
                                        {{125, 160}, Tone::White}};
    QTest::newRow("wedge 360") << 9 << wedge(360)
                               << Probe{{{125, 120}, Tone::Green},
                                        {{175, 160}, Tone::Green},
                                        {{103, 103}, Tone::White}};
    QTest::newRow("wedge sweep past 360 is one turn")
        << 9 << wedge(1e9) << Probe{{{125, 120}, Tone::Green}, {{175, 160}, Tone::Green}};
    QTest::newRow("wedge fills black")
        << 9 << Values{{"x", 100},      {"y", 100},        {"width", 100},   {"height", 80},
                       {"lineSize", 1}, {"lineColor", -1}, {"fillColor", 0}, {"angle", 90}}
        << Probe{{{175, 120}, Tone::Black}};
    QTest::newRow("line with two heads")
        << 1 << Values{{"x", 100},      {"y", 100},          {"width", 100}, {"height", 0},
                       {"lineSize", 2}, {"color", 0xFF0000}, {"type", 2}}
        << Probe{{{150, 100}, Tone::Red},
                 {{104, 104}, Tone::Red},
                 {{104, 96}, Tone::Red},
                 {{196, 104}, Tone::Red},
                 {{150, 106}, Tone::White}};
    QTest::newRow("line without heads")
        << 1 << Values{{"x", 100},      {"y", 100},          {"width", 100}, {"height", 0},
                       {"lineSize", 2}, {"color", 0xFF0000}, {"type", 0}}
        << Probe{{{150, 100}, Tone::Red}, {{104, 104}, Tone::White}, {{196, 104}, Tone::White}};
}

void TestDrawingStage::outlineShapes()
{
    QFETCH(int, tool);
    QFETCH(Values, values);
    QFETCH(Probe, probes);
    Fixture f;
    f.shape(QStringLiteral("s1"), tool, values);
    QCOMPARE(f.board.getShapes().size(), 1);
    QVERIFY(f.board.getShapes().first()->isDrawn);
    const QImage img = f.picture();
    for (const auto &p : probes)
        QVERIFY2(f.at(img, p.first) == p.second,
                 qPrintable(QStringLiteral("at %1,%2: %3")
                                .arg(p.first.x())
                                .arg(p.first.y())
                                .arg(img.pixel(f.stage.toView(p.first)), 0, 16)));
}

void TestDrawingStage::clampsAndMirrors()
{
    Fixture f;
    f.board.setDrawMode(wb::WhiteboardManager::DRAW_MODE_SCROLLING);
    f.shape(QStringLiteral("r"), 2,
            {{"x", 1700},
             {"y", 10},
             {"width", 100},
             {"height", 50},
             {"lineSize", 1},
             {"lineColor", 0},
             {"fillColor", -1}});
    f.shape(
        QStringLiteral("l"), 1,
        {{"x", 1700}, {"y", 100}, {"width", 100}, {"height", 0}, {"lineSize", 1}, {"color", 0}, {"type", 0}});
    f.shape(QStringLiteral("t"), 7,
            {{"x", 1600},
             {"y", 200},
             {"width", 250},
             {"height", 60},
             {"text", QStringLiteral("a")},
             {"font", QStringLiteral("_sans")},
             {"fontSize", 8},
             {"color", 0}});
    const auto box = [&f](const char *id) {
        return f.board.getShapeManager()->getShape(QString::fromLatin1(id))->sprite->bounds();
    };
    QCOMPARE(box("r").width(), 47.0);
    QCOMPARE(box("l").right(), 1752.0);
    QCOMPARE(box("t").width(), 147.0);
    // The bag keeps what the room holds.
    QCOMPARE(wb::toNumber(f.board.getShapeManager()
                              ->getShape(QStringLiteral("r"))
                              ->propertyBag.getProperty(QStringLiteral("width"))),
             100.0);
}

void TestDrawingStage::strokes()
{
    Fixture f;
    const auto pts = [](QList<QPointF> list) {
        QList<Value> items;
        for (const QPointF &p : list)
            items.append(Value::object({{QStringLiteral("x"), p.x()}, {QStringLiteral("y"), p.y()}}));
        return Value::strictArray(items);
    };
    f.shape(QStringLiteral("m"), 11,
            {{"x", 100},
             {"y", 100},
             {"lineSize", 12},
             {"color", 0x0000FF},
             {"points", pts({{0, 0}, {200, 0}})},
             {"alpha", 1}});
    f.shape(
        QStringLiteral("f"), 6,
        {{"x", 100}, {"y", 200}, {"lineSize", 12}, {"color", 0x0000FF}, {"points", pts({{0, 0}, {200, 0}})}});
    f.shape(QStringLiteral("i"), 6,
            {{"x", 100}, {"y", 300}, {"lineSize", 12}, {"color", -1}, {"points", pts({{0, 0}, {200, 0}})}});
    const QImage img = f.picture();
    // The marker at 0.3 over white: blue full, red and green at 0.7 of white.
    const QRgb m = img.pixel(f.view(200, 100));
    QVERIFY2(std::abs(qRed(m) - 178) <= 8 && std::abs(qGreen(m) - 178) <= 8 && qBlue(m) > 245,
             qPrintable(QString::number(m, 16)));
    QCOMPARE(f.at(img, {200, 200}), Tone::Blue);
    QCOMPARE(f.at(img, {200, 300}), Tone::White);
    QCOMPARE(f.at(img, {200, 110}), Tone::White);
}

void TestDrawingStage::textSizes()
{
    Fixture f;
    const auto text = [&f](const char *id, double y, int size) {
        f.shape(QString::fromLatin1(id), 7,
                {{"x", 10},
                 {"y", y},
                 {"width", 700},
                 {"height", 150},
                 {"text", QStringLiteral("HHHH")},
                 {"font", QStringLiteral("DejaVu Sans")},
                 {"fontSize", size},
                 {"color", 0x000000}});
    };
    text("small", 10, 0);
    text("big", 200, 15);
    text("mid", 400, 8);
    const QImage img = f.picture();
    // The height of the inked rows inside each box.
    const auto inked = [&](int top) {
        int first = -1, last = -1;
        for (int y = top; y < top + 150; ++y) {
            for (int x = 10; x < 700; ++x) {
                if (qGray(img.pixel(f.view(x, y))) < 128) {
                    if (first < 0)
                        first = y;
                    last = y;
                    break;
                }
            }
        }
        return first < 0 ? 0 : last - first + 1;
    };
    const int small = inked(10), big = inked(200), mid = inked(400);
    // Capital H stands about 0.73 of the size: 8, 72 and 20 pixels.
    QVERIFY2(small >= 4 && small <= 8, qPrintable(QString::number(small)));
    QVERIFY2(big >= 48 && big <= 56, qPrintable(QString::number(big)));
    QVERIFY2(mid >= 13 && mid <= 16, qPrintable(QString::number(mid)));
    QCOMPARE(wb::textPointSize(0), 8.0);
    QCOMPARE(wb::textPointSize(8), 20.0);
    QCOMPARE(wb::textPointSize(15), 72.0);
    QCOMPARE(wb::textPointSize(16), -1.0);
    QCOMPARE(wb::textPointSize(-1), -1.0);
}

void TestDrawingStage::textBoxes()
{
    Fixture f;
    const auto bagOf = [&f](const char *id) -> wb::PropertyBag & {
        return f.board.getShapeManager()->getShape(QString::fromLatin1(id))->propertyBag;
    };
    const auto make = [&f](const char *id, double w, double h, const QString &t) {
        f.shape(QString::fromLatin1(id), 7,
                {{"x", 10},
                 {"y", 10},
                 {"width", w},
                 {"height", h},
                 {"text", t},
                 {"font", QStringLiteral("DejaVu Sans")},
                 {"fontSize", 8},
                 {"color", 0}});
    };
    make("tap", 1, 1, QString());
    QCOMPARE(wb::toNumber(bagOf("tap").getProperty(QStringLiteral("width"))), 250.0);
    QCOMPARE(wb::toNumber(bagOf("tap").getProperty(QStringLiteral("height"))), 60.0);
    make("w44", 44, 19, QString());
    make("w45", 45, 20, QString());
    QCOMPARE(wb::toNumber(bagOf("w44").getProperty(QStringLiteral("width"))), 250.0);
    QCOMPARE(wb::toNumber(bagOf("w44").getProperty(QStringLiteral("height"))), 60.0);
    QCOMPARE(wb::toNumber(bagOf("w45").getProperty(QStringLiteral("width"))), 45.0);
    QCOMPARE(wb::toNumber(bagOf("w45").getProperty(QStringLiteral("height"))), 20.0);

    // In a replayed class a box shrinks to the height its text needs, never grows.
    f.board.isPlayback = true;
    make("one", 250, 400, QStringLiteral("short"));
    make("ten", 250, 40, QStringLiteral("a\ra\ra\ra\ra\ra\ra\ra\ra\ra"));
    make("three", 250, 400, QStringLiteral("a\rb\rc"));
    const double lineH =
        QFontMetricsF(wb::StageNode::fontOf({QString(), QStringLiteral("DejaVu Sans"), 20})).height();
    QCOMPARE(wb::toNumber(bagOf("one").getProperty(QStringLiteral("height"))), lineH * 1.05 + 30);
    QCOMPARE(wb::toNumber(bagOf("ten").getProperty(QStringLiteral("height"))), 40.0);
    QCOMPARE(wb::toNumber(bagOf("three").getProperty(QStringLiteral("height"))), 3 * lineH * 1.05 + 30);
}

void TestDrawingStage::images()
{
    PictureHost host;
    QImage pic(100, 80, QImage::Format_RGB32);
    pic.fill(Qt::blue);
    QPainter(&pic).fillRect(0, 0, 50, 40, Qt::red); // red at the top left only
    host.files.insert("/p.png", png(pic));
    Fixture f;
    f.stage.pictureSource().materialHost = QStringLiteral("http://localhost");
    f.stage.pictureSource().allowedHosts = {QStringLiteral("http://localhost"),
                                            QStringLiteral("http://127.0.0.1")};
    const auto image = [&](const char *id, double x, double y, double w, double h, int line) {
        f.shape(QString::fromLatin1(id), 10,
                {{"x", x},
                 {"y", y},
                 {"width", w},
                 {"height", h},
                 {"src", host.url(QStringLiteral("/p.png?rnd=1"))},
                 {"lineSize", 2},
                 {"lineColor", line},
                 {"ppt", 0}});
    };
    image("n", 10, 10, 100, 80, -1);
    image("h", 300, 10, -100, 80, -1);
    image("b", 510, 290, -100, -80, -1);
    image("v", 10, 210, 100, -80, 0xFF0000);
    auto *holder =
        static_cast<wb::StageNode *>(f.board.getShapeManager()->getShape(QStringLiteral("n"))->sprite);
    QVERIFY(holder->imageHolder());
    // The grey outline until the picture comes.
    QCOMPARE(f.at(f.picture(), {10, 50}), Tone::Grey);
    QTRY_VERIFY_WITH_TIMEOUT(holder->imageHolder()->isLoaded(), 15000);
    for (const char *id : {"h", "b", "v"})
        QTRY_VERIFY_WITH_TIMEOUT(
            static_cast<wb::StageNode *>(f.board.getShapeManager()->getShape(QString::fromLatin1(id))->sprite)
                ->imageHolder()
                ->isLoaded(),
            15000);
    // Each picture was asked of the material host, none again for the redraws.
    QCOMPARE(host.requests.size(), 4);
    QVERIFY(host.requests.first().startsWith(QStringLiteral("localhost:")));
    const QImage img = f.picture();
    QCOMPARE(f.at(img, {30, 30}), Tone::Red); // normal: red top left
    QCOMPARE(f.at(img, {90, 70}), Tone::Blue);
    QCOMPARE(f.at(img, {280, 30}), Tone::Red); // mirrored left to right: red top right
    QCOMPARE(f.at(img, {220, 30}), Tone::Blue);
    QCOMPARE(f.at(img, {495, 280}), Tone::Red); // both ways: red at the bottom right
    QCOMPARE(f.at(img, {420, 220}), Tone::Blue);
    QCOMPARE(f.at(img, {30, 200}), Tone::Red); // upside down: red at the bottom left
    QCOMPARE(f.at(img, {30, 140}), Tone::Blue);
    QCOMPARE(f.at(img, {110, 170}), Tone::Red); // its 2-pixel red frame
    // The picture's natural size is written back, a mirrored box keeping its direction.
    wb::ShapeRef *h = f.board.getShapeManager()->getShape(QStringLiteral("h"));
    QCOMPARE(wb::toNumber(h->propertyBag.getProperty(QStringLiteral("width"))), -100.0);
    f.shape(QStringLiteral("small"), 10,
            {{"x", 600},
             {"y", 400},
             {"width", 30},
             {"height", 30},
             {"src", host.url(QStringLiteral("/p.png"))},
             {"lineSize", 1},
             {"lineColor", -1},
             {"ppt", 0}});
    wb::ShapeRef *small = f.board.getShapeManager()->getShape(QStringLiteral("small"));
    QTRY_COMPARE_WITH_TIMEOUT(wb::toNumber(small->propertyBag.getProperty(QStringLiteral("width"))), 100.0,
                              15000);
    QCOMPARE(wb::toNumber(small->propertyBag.getProperty(QStringLiteral("height"))), 80.0);

    // The material host lacks a picture: the address as given, once.
    host.materialMissing = true;
    host.requests.clear();
    f.shape(QStringLiteral("fb"), 10,
            {{"x", 600},
             {"y", 10},
             {"width", 100},
             {"height", 80},
             {"src", host.url(QStringLiteral("/p.png?rnd=7"))},
             {"lineSize", 1},
             {"lineColor", -1},
             {"ppt", 0}});
    auto *fb =
        static_cast<wb::StageNode *>(f.board.getShapeManager()->getShape(QStringLiteral("fb"))->sprite);
    QTRY_VERIFY_WITH_TIMEOUT(fb->imageHolder()->isLoaded(), 15000);
    QCOMPARE(host.requests.size(), 2);
    QVERIFY(host.requests.at(0).startsWith(QStringLiteral("localhost:")));
    QVERIFY(host.requests.at(1).startsWith(QStringLiteral("127.0.0.1:")));
    QVERIFY(host.requests.at(1).endsWith(QStringLiteral("/p.png?rnd=7")));
}

void TestDrawingStage::imageSafety()
{
    PictureHost host;
    QImage pic(100, 80, QImage::Format_RGB32);
    pic.fill(Qt::blue);
    host.files.insert("/p.png", png(pic));
    host.files.insert("/huge.png", hugePng());
    Fixture f;
    wb::PictureSource &src = f.stage.pictureSource();
    src.materialHost = QStringLiteral("http://localhost");
    src.allowedHosts = {QStringLiteral("http://localhost")};
    const auto image = [&](const char *id, const QString &url) {
        f.shape(QString::fromLatin1(id), 10,
                {{"x", 10},
                 {"y", 10},
                 {"width", 100},
                 {"height", 80},
                 {"src", url},
                 {"lineSize", 1},
                 {"lineColor", -1},
                 {"ppt", 0}});
        return static_cast<wb::StageNode *>(
                   f.board.getShapeManager()->getShape(QString::fromLatin1(id))->sprite)
            ->imageHolder();
    };
    // A host that is neither the material nor a web host is never asked, not even after a 404.
    host.materialMissing = true;
    const wb::ImageHolder *other = image("other", host.url(QStringLiteral("/p.png")));
    QTRY_COMPARE_WITH_TIMEOUT(host.requests.size(), 1, 15000);
    QTest::qWait(300);
    QCOMPARE(host.requests.size(), 1);
    QVERIFY(!other->isLoaded());
    // Only http(s) addresses.
    const wb::ImageHolder *file = image("file", QStringLiteral("file:///etc/passwd"));
    QVERIFY(!file->isLoaded());
    QVERIFY(!src.allows(QStringLiteral("file:///etc/passwd")));
    QVERIFY(!src.allows(QStringLiteral("ftp://localhost/p.png")));
    QVERIFY(src.allows(QStringLiteral("https://localhost/p.png")));
    // A picture whose decoded size passes the limit, and a download past the cap, show nothing.
    host.materialMissing = false;
    host.requests.clear();
    const wb::ImageHolder *huge = image("huge", host.url(QStringLiteral("/huge.png")));
    src.maxBytes = 100;
    const wb::ImageHolder *big = image("big", host.url(QStringLiteral("/p.png")));
    QTRY_COMPARE_WITH_TIMEOUT(host.requests.size(), 2, 15000);
    QTest::qWait(300);
    QVERIFY(!huge->isLoaded());
    QVERIFY(!big->isLoaded());
    QCOMPARE(f.at(f.picture(), {10, 50}), Tone::Grey);

    // In a replayed class the address is loaded as given.
    f.board.isPlayback = true;
    src.maxBytes = 16 * 1024 * 1024;
    src.allowedHosts = {QStringLiteral("http://127.0.0.1")};
    host.requests.clear();
    const wb::ImageHolder *replay = image("replay", host.url(QStringLiteral("/p.png")));
    QTRY_VERIFY_WITH_TIMEOUT(replay->isLoaded(), 15000);
    QCOMPARE(host.requests.size(), 1);
    QVERIFY(host.requests.first().startsWith(QStringLiteral("127.0.0.1:")));

    // Without hosts of its own the stage takes the configured ones when a picture loads.
    const QString material = KavantConstants::MATERIAL_SERVER_URL, web = KavantConstants::WEB_SERVER_URL;
    KavantConstants::MATERIAL_SERVER_URL = QStringLiteral("http://mat.example");
    KavantConstants::WEB_SERVER_URL = QStringLiteral("http://web.example");
    wb::PictureSource configured;
    QVERIFY(configured.allows(QStringLiteral("http://web.example/x.png")));
    QVERIFY(configured.allows(QStringLiteral("https://mat.example/x.png")));
    QVERIFY(!configured.allows(QStringLiteral("http://elsewhere.example/x.png")));
    QVERIFY(!configured.allows(QStringLiteral("http://user:pw@web.example/x.png")));
    QCOMPARE(
        wb::toMaterialHost(QStringLiteral("http://web.example:8080/a/b.png?rnd=1"), configured.material()),
        QStringLiteral("http://mat.example:8080/a/b.png?rnd=1"));
    QCOMPARE(wb::toMaterialHost(QStringLiteral("http://web.example:8080/a/b.png?rnd=1"),
                                QStringLiteral("http://mat.example:9000")),
             QStringLiteral("http://mat.example:9000/a/b.png?rnd=1"));
    QCOMPARE(wb::toMaterialHost(QStringLiteral("no address"), configured.material()), QString());
    KavantConstants::MATERIAL_SERVER_URL = material;
    KavantConstants::WEB_SERVER_URL = web;
}

void TestDrawingStage::stamps()
{
    Fixture f;
    f.shape(QStringLiteral("star"), 8,
            {{"x", 100}, {"y", 100}, {"width", 100}, {"height", 100}, {"fillColor", 0x00FF00}, {"type", 0}});
    f.shape(QStringLiteral("odd"), 8,
            {{"x", 300}, {"y", 100}, {"width", 100}, {"height", 100}, {"fillColor", 0xFF0000}, {"type", 99}});
    f.shape(QStringLiteral("tiny"), 8,
            {{"x", 500}, {"y", 100}, {"width", 1}, {"height", 70}, {"fillColor", 0xFF0000}, {"type", 1}});
    const QImage img = f.picture();
    QCOMPARE(f.at(img, {150, 152}), Tone::Green); // the star's middle, tinted
    QCOMPARE(f.at(img, {104, 104}), Tone::White); // outside its points
    QCOMPARE(f.at(img, {301, 150}), Tone::Red);   // an unknown number: a tinted frame
    QCOMPARE(f.at(img, {350, 150}), Tone::White);
    wb::ShapeRef *tiny = f.board.getShapeManager()->getShape(QStringLiteral("tiny"));
    QCOMPARE(wb::toNumber(tiny->propertyBag.getProperty(QStringLiteral("width"))), 10.0);
    QCOMPARE(wb::toNumber(tiny->propertyBag.getProperty(QStringLiteral("height"))), 10.0);
}

void TestDrawingStage::rectangleGesture()
{
    Fixture f;
    f.board.getToolManager()->setTool(QStringLiteral("Rectangle"));
    f.drag({f.view(100, 100), f.view(130, 120), f.view(160, 140)});
    auto create = f.lastCreate();
    QCOMPARE(create.first, QStringLiteral("2"));
    QCOMPARE(wb::toNumber(create.second.value(QStringLiteral("x"))), 100.0);
    QCOMPARE(wb::toNumber(create.second.value(QStringLiteral("y"))), 100.0);
    QCOMPARE(wb::toNumber(create.second.value(QStringLiteral("width"))), 60.0);
    QCOMPARE(wb::toNumber(create.second.value(QStringLiteral("height"))), 40.0);
    QCOMPARE(wb::toNumber(create.second.value(QStringLiteral("lineColor"))), double(0xFF0000));
    QCOMPARE(wb::toNumber(create.second.value(QStringLiteral("lineSize"))), 2.0);
    // The preview shows the rectangle until the room's copy of a shape is drawn.
    QVERIFY(f.stage.preview());
    QCOMPARE(f.at(f.picture(), {100, 120}), Tone::Red);
    f.shape(QStringLiteral("s9"), 2,
            {{"x", 400},
             {"y", 400},
             {"width", 10},
             {"height", 10},
             {"lineSize", 1},
             {"lineColor", 0},
             {"fillColor", -1}});
    f.board.getPageController()->selectedPage(); // what the classroom's new-shape handler reads
    QVERIFY(!f.stage.preview());
    QCOMPARE(f.at(f.picture(), {100, 120}), Tone::White);

    // Shift squares the box.
    f.link.calls.clear();
    f.drag({f.view(100, 100), f.view(160, 140)}, Qt::ShiftModifier);
    QCOMPARE(wb::toNumber(f.lastCreate().second.value(QStringLiteral("height"))), 60.0);
    // Dragged past the left edge: the box ends at the edge.
    f.drag({f.view(100, 100), f.view(50, 140), QPoint(-20, f.view(0, 140).y())});
    QCOMPARE(wb::toNumber(f.lastCreate().second.value(QStringLiteral("width"))), -100.0);
    // A tap still creates a shape, less than a unit wide.
    f.link.calls.clear();
    f.drag({f.view(200.4, 200.6)});
    create = f.lastCreate();
    QCOMPARE(wb::toNumber(create.second.value(QStringLiteral("x"))), 200.0);
    QCOMPARE(wb::toNumber(create.second.value(QStringLiteral("y"))), 201.0);
    QVERIFY(std::fabs(wb::toNumber(create.second.value(QStringLiteral("width")))) < 1);
    // Nothing is created while creation is off.
    f.link.calls.clear();
    f.board.setEnableCreation(false);
    f.drag({f.view(100, 100), f.view(160, 140)});
    QCOMPARE(f.count("p"), 0);
}

void TestDrawingStage::pointerRectangles()
{
    Fixture f;
    f.stage.setPointerMode(true);
    f.board.getToolManager()->setTool(QStringLiteral("Rectangle"));
    f.shape(QStringLiteral("ptr"), 2,
            {{"x", 10},
             {"y", 10},
             {"width", 50},
             {"height", 50},
             {"lineSize", 2},
             {"lineColor", 0xFF0000},
             {"fillColor", 0x00FF00}});
    f.shape(QStringLiteral("filled"), 2,
            {{"x", 300},
             {"y", 300},
             {"width", 50},
             {"height", 50},
             {"lineSize", 2},
             {"lineColor", 0xFF0000},
             {"fillColor", 0x00FF00}});
    // No fill in pointer mode.
    QCOMPARE(f.at(f.picture(), {35, 35}), Tone::White);
    QCOMPARE(f.at(f.picture(), {325, 325}), Tone::White);
    f.stage.textEntry().setLastRectShape(f.board.getShapeManager()->getShape(QStringLiteral("ptr")));
    // Drawn up and to the left: nothing, and the old pointer rectangle goes.
    f.drag({f.view(100, 100), f.view(50, 150)});
    QCOMPARE(f.count("p"), 0);
    QCOMPARE(f.count("d"), 1);
    QVERIFY(!f.stage.textEntry().lastRectShape());
    f.drag({f.view(100, 100), f.view(109, 150)});
    QCOMPARE(f.count("p"), 0);
    f.drag({f.view(100, 100), f.view(110, 150)});
    QCOMPARE(f.count("p"), 1);
    // Out of pointer mode the same shape regains its fill when redrawn.
    f.stage.setPointerMode(false);
    f.board.getShapeManager()->getShape(QStringLiteral("filled"))->redraw();
    QCOMPARE(f.at(f.picture(), {325, 325}), Tone::Green);
}

void TestDrawingStage::freehandGesture()
{
    Fixture f;
    f.board.getToolManager()->setTool(QStringLiteral("Freehand"));
    // A tap draws nothing and sends nothing.
    f.drag({f.view(200, 100)});
    QCOMPARE(f.count("p"), 0);
    QVERIFY(!f.stage.preview());
    // A stroke that goes left of and above its press point.
    f.drag({f.view(200, 100), f.view(185, 90), f.view(185, 90), f.view(170, 80), f.view(260, 140)});
    const auto create = f.lastCreate();
    QCOMPARE(create.first, QStringLiteral("6"));
    QCOMPARE(wb::toNumber(create.second.value(QStringLiteral("x"))), 170.0);
    QCOMPARE(wb::toNumber(create.second.value(QStringLiteral("y"))), 80.0);
    const QList<Value> pts = create.second.value(QStringLiteral("points")).items();
    QCOMPARE(pts.size(), 4); // the repeated position is kept once
    QCOMPARE(wb::toNumber(pts.at(0).member("x")), 30.0);
    QCOMPARE(wb::toNumber(pts.at(0).member("y")), 20.0);
    QCOMPARE(wb::toNumber(pts.at(2).member("x")), 0.0);
    QCOMPARE(wb::toNumber(pts.at(3).member("y")), 60.0);
    // The preview showed the stroke as it went.
    QCOMPARE(f.at(f.picture(), {215, 110}), Tone::Red);
}

void TestDrawingStage::textGesture()
{
    Fixture f;
    f.board.getToolManager()->setTool(QStringLiteral("Text"));
    f.drag({f.view(300, 300)});
    const auto create = f.lastCreate();
    QCOMPARE(create.first, QStringLiteral("7"));
    QCOMPARE(wb::toNumber(create.second.value(QStringLiteral("fontSize"))), 8.0);
    QCOMPARE(create.second.value(QStringLiteral("font")).toString(), QStringLiteral("_sans"));
    // The text box's preview goes at once and the Select tool takes over.
    QVERIFY(!f.stage.preview());
    QCOMPARE(f.board.getToolManager()->getSelectedToolClass()->getName(), QStringLiteral("Select"));
}

void TestDrawingStage::marqueeSelects()
{
    Fixture f;
    f.shape(QStringLiteral("slide"), 10,
            {{"x", 5},
             {"y", 5},
             {"width", 300},
             {"height", 300},
             {"src", QString()},
             {"lineSize", 1},
             {"lineColor", -1},
             {"ppt", 1}});
    const Values r{{"y", 100},      {"width", 50},    {"height", 50},
                   {"lineSize", 1}, {"lineColor", 0}, {"fillColor", -1}};
    Values a = r, b = r, c = r;
    a.append({"x", 100});
    b.append({"x", 200});
    c.append({"x", 400});
    f.shape(QStringLiteral("a"), 2, a);
    f.shape(QStringLiteral("b"), 2, b);
    f.shape(QStringLiteral("c"), 2, c);
    f.board.getToolManager()->setTool(QStringLiteral("Select"));
    wb::SelectionManager *sel = f.board.getSelectionManager();
    // A drag over two shapes and the slide selects the two; the marquee is dashed meanwhile.
    QTest::mousePress(f.vp(), Qt::LeftButton, {}, f.view(320, 90));
    QMouseEvent move(QEvent::MouseMove, f.view(90, 200), f.vp()->mapToGlobal(f.view(90, 200)), Qt::NoButton,
                     Qt::LeftButton, {});
    QCoreApplication::sendEvent(f.vp(), &move);
    f.board.getStageManager()->onSimulateMouse();
    QVERIFY(f.stage.marqueeShown());
    const QImage img = f.picture();
    int grey = 0, white = 0;
    for (int x = 278; x < 318; ++x)
        (qGray(img.pixel(f.view(x, 90))) < 200 ? grey : white)++;
    QVERIFY2(grey >= 14 && white >= 14, qPrintable(QStringLiteral("%1 %2").arg(grey).arg(white)));
    QTest::mouseRelease(f.vp(), Qt::LeftButton, {}, f.view(90, 200));
    QVERIFY(!f.stage.marqueeShown());
    QCOMPARE(sel->selected().size(), 2);
    QCOMPARE(sel->selected().at(0)->sID, QStringLiteral("a"));
    QCOMPARE(sel->selected().at(1)->sID, QStringLiteral("b"));
    // A tap on empty board tests a 3 x 3 square: nothing there, nothing selected.
    f.drag({f.view(600, 300)});
    QCOMPARE(sel->selected().size(), 0);
    // A tap on a shape's box selects it.
    f.drag({f.view(420, 120)});
    QCOMPARE(sel->selected().size(), 1);
    QCOMPARE(sel->selected().first()->sID, QStringLiteral("c"));
}

void TestDrawingStage::deleteAndArrowKeys()
{
    Fixture f;
    const Values r{{"y", 100},      {"width", 50},    {"height", 50},
                   {"lineSize", 1}, {"lineColor", 0}, {"fillColor", -1}};
    Values a = r, b = r;
    a.append({"x", 5});
    b.append({"x", 200});
    f.shape(QStringLiteral("a"), 2, a);
    f.shape(QStringLiteral("b"), 2, b);
    f.board.getToolManager()->setTool(QStringLiteral("Select"));
    wb::SelectionManager *sel = f.board.getSelectionManager();
    f.drag({f.view(20, 120)});
    QCOMPARE(sel->selected().size(), 1);
    f.link.calls.clear();
    // Shift + Left: ten units, but not past the left edge.
    QTest::keyPress(&f.stage, Qt::Key_Shift);
    QTest::keyClick(&f.stage, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyRelease(&f.stage, Qt::Key_Shift);
    QCOMPARE(f.count("u"), 1);
    wb::ShapeRef *sa = f.board.getShapeManager()->getShape(QStringLiteral("a"));
    QVERIFY(std::fabs(sa->sprite->bounds().left()) < 1.01);
    QTest::keyClick(&f.stage, Qt::Key_Down);
    QCOMPARE(wb::toNumber(sa->propertyBag.getProperty(QStringLiteral("y"))), 101.0);
    // Delete: one shape "d", two "bd".
    QTest::keyClick(&f.stage, Qt::Key_Delete);
    QCOMPARE(f.count("d"), 1);
    QCOMPARE(sel->selected().size(), 0);
    sel->focusMultiple(f.board.getShapes());
    QTest::keyClick(&f.stage, Qt::Key_Delete);
    QCOMPARE(f.count("bd"), 1);
    // Nothing selected: Delete sends nothing.
    QTest::keyClick(&f.stage, Qt::Key_Delete);
    QCOMPARE(f.count("d") + f.count("bd"), 2);
}

void TestDrawingStage::sizing()
{
    wb::WhiteboardManager board;
    wb::DrawingStage stage;
    stage.setAreaSize(QSizeF(640, 480));
    stage.attach(&board);
    stage.resizeBase(300, 200);
    QCOMPARE(stage.baseSize(), QSizeF(640, 480));
    QCOMPARE(stage.zoomPan().stageScale(), 1.0);
    stage.resizeBase(1280, 480);
    QCOMPARE(stage.zoomPan().stageScale(), 0.5);
    QCOMPARE(stage.baseSize(), QSizeF(1280, 480));
    // Other draw modes leave the scale to the application.
    board.setDrawMode(wb::WhiteboardManager::DRAW_MODE_SCROLLING);
    stage.setScale(1.5);
    stage.resizeBase(1280, 960);
    QCOMPARE(stage.zoomPan().stageScale(), 1.5);
    // Zoom and pan move the canvas; board-canvas positions stay the board's.
    stage.setScale(1);
    stage.zoomPan().setZoom(2);
    stage.zoomPan().panBy(QPointF(10, 20));
    QCOMPARE(stage.toBoard(QPointF(30, 60)), QPointF(10, 20));
    stage.zoomPan().resetZoomAndPan();
    QCOMPARE(stage.toBoard(QPointF(30, 60)), QPointF(30, 60));

    // A board that goes first takes its drawings with it; the stage goes after it safely.
    auto board2 = std::make_unique<wb::WhiteboardManager>();
    FakeBoardLink link;
    auto other = std::make_unique<wb::DrawingStage>();
    other->attach(board2.get());
    board2->connectAs(&link, QStringLiteral("r"));
    link.change(QStringLiteral("wb.r.pages"), {{QStringLiteral("c"), 0}, {QStringLiteral("l"), 1}});
    link.change(QStringLiteral("wb.r.p0"), {{"a", 2},
                                            {"a.0", 1},
                                            {"a.1", 1},
                                            {"a.2", 0},
                                            {"a.3", 9},
                                            {"a.4", 9},
                                            {"a.5", 1},
                                            {"a.6", 0},
                                            {"a.7", -1}});
    QCOMPARE(board2->getShapeManager()->drawnCount(), 1);
    board2.reset();
    QCoreApplication::processEvents();
    other.reset();
}

QTEST_MAIN(TestDrawingStage)
#include "tst_drawingstage.moc"
