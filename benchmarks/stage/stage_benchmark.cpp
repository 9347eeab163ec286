// Drawing stage frames at 1080 x 1920 over a page of 5,000 shapes: 2,000 strokes of 50 points,
// 2,000 outlines (rectangles, circles, triangles, lines), 999 texts and one slide picture.
//
// The stage paints the page's shapes into a picture of the page when they change and shows
// that picture. Full redraw: the clock starts before the stage's viewport is repainted whole
// and stops when the repaint returns. Repainting the page's picture afresh (what a change of
// scale costs once) is printed beside it. Pan: the clock starts before the canvas is moved by a few pixels
// and stops when the repaint it needs returns. Drawing: a Freehand stroke is under way over the page; the
// clock starts before one pointer move is fed to the stage (event and frame sample) and stops when the
// viewport's repaint of what changed returns. Reference for each: the same shapes as plain QPainter paths and
// texts painted into an image of the same size (the whole image, clipped to the same region for the drawing
// frame). Median over 300 frames each for the stage; the whole-image references over 15 frames, as each takes
// long.
#include "common/TargetLines.h"

#include "features/whiteboard/board/BoardLink.h"
#include "features/whiteboard/board/BoardSeams.h"
#include "features/whiteboard/board/ShapeManager.h"
#include "features/whiteboard/board/WhiteboardManager.h"
#include "features/whiteboard/stage/DrawingStage.h"
#include "rtmp/SharedObject.h"
#include "rtmp/SharedObjectMessage.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using wb::Value;

namespace {

constexpr int W = 1080, H = 1920;
// Not constexpr because main may replace it with its argument. Text that is no number parses as 0
// and is raised to 1, so each timing loop runs at least once.
int FRAMES = 300;
// With the slide these make 5,000 shapes: 1 + 2000 + 2000 + 999.
constexpr int STROKES = 2000, OUTLINES = 2000, TEXTS = 999;

// Stands in for the connection to the room: whatever the board sends or calls is dropped, and
// shared-object events reach the board through this link only when deliver feeds them.
class BenchLink : public wb::BoardLink
{
public:
    bool isConnected() const override { return true; }
    // The reply is never run, so nothing that waits for an answer to a call will go on.
    void call(const QString &, const QList<Value> &, Reply) override {}
    rtmp::SharedObject *openSharedObject(const QString &name, bool persistent) override
    {
        // The empty sender swallows what the object sends, so no answer to the join can come from
        // outside; the UseSuccess event delivered below takes its place. The object must be in the
        // hash before that, since deliver finds it by name.
        auto *so = new rtmp::SharedObject(name, persistent);
        so->setSender([](const rtmp::SharedObjectMessage &) {});
        so->join();
        objects.insert(name, so);
        deliver(name, {{rtmp::SharedObjectEvent::UseSuccess, {}, {}, {}}});
        return so;
    }
    // Events for a name that has not been opened are dropped without notice, so the object has to
    // be opened first.
    void deliver(const QString &name, const QList<rtmp::SharedObjectEvent> &events)
    {
        rtmp::SharedObjectMessage m;
        m.name = name;
        m.events = events;
        if (rtmp::SharedObject *so = objects.value(name))
            so->handleMessage(m);
    }
    QHash<QString, rtmp::SharedObject *> objects;
};

// Serves the slide picture on loopback, as the material host would.
class SlideHost : public QObject
{
public:
    explicit SlideHost(QByteArray body) : m_body(std::move(body))
    {
        // No port is given, so the system picks a free one; port() has a useful value only after
        // this call.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may cover several waiting sockets, hence the loop.
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                // Any request gets the same picture, whatever its path; the answer waits for the
                // blank line that ends the request's headers. disconnectFromHost sends the bytes
                // still queued before it closes, and the socket then deletes itself.
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    if (!s->readAll().contains("\r\n\r\n"))
                        return;
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: "
                             "close\r\nContent-Length: " +
                             QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
    QByteArray m_body;
};

// One shape as the reference paints it, in page coordinates. A non-empty text makes paintRef draw
// the text in textBox and ignore the path; otherwise the path is drawn with pen and brush.
struct RefShape
{
    QPainterPath path;
    QPen pen;
    QBrush brush;
    QString text;
    QRectF textBox;
    QFont font;
};

// Takes a copy, so the caller's frame order survives the sort. For an even count it returns the
// upper of the two middle values: with 300 frames, the 151st smallest. An empty list gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Measures only what f does before it returns. Work that Qt posts to the event loop is counted
// only if f itself runs the loop.
double timeMs(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    bench::heading("Drawing stage frames at 1080 x 1920 over a page of 5,000 shapes",
                   "full redraw: from before the viewport is repainted whole to the repaint's return; pan: from "
                   "before the canvas moves a few pixels to its repaint's return; drawing: from before one pointer "
                   "move of a Freehand stroke is fed to the stage to the repaint of what changed returning",
                   "the same shapes as plain QPainter paths and texts painted into an image of the same size (clipped "
                   "to the same region for the drawing frame), in the same run; the targets against 16.7 ms");
    // Must come before QApplication is built, as the platform plugin is chosen there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A shorter run for a quick look: the frame count as the one argument.
    if (argc > 1)
        FRAMES = std::max(1, QByteArray(argv[1]).toInt());
    QElapsedTimer setup;
    setup.start();
    // The fixed seed gives the same page on every run, so figures from different runs can be
    // compared. Adding, removing or reordering draws from it changes every shape that follows.
    QRandomGenerator rng(30);

    QImage slide(1000, 1500, QImage::Format_RGB32);
    {
        slide.fill(QColor(250, 250, 240));
        QPainter p(&slide);
        // Five columns by eight rows. The last block, i = 39, starts at 780, 1280 and ends at 950,
        // 1440, inside the 1000 x 1500 picture; its hue is 351, still below 360.
        for (int i = 0; i < 40; ++i)
            p.fillRect(QRect(20 + (i % 5) * 190, 20 + (i / 5) * 180, 170, 160),
                       QColor::fromHsv(i * 9, 80, 230));
    }
    QByteArray slidePng;
    {
        // Encoded as PNG so the stage has to fetch and decode the picture, while the reference
        // draws the QImage directly.
        QBuffer b(&slidePng);
        b.open(QIODevice::WriteOnly);
        slide.save(&b, "PNG");
    }
    SlideHost host(slidePng);
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(host.port());

    // Locals are destroyed in reverse order: the stage goes before the board it is attached to,
    // and the board before the link it uses.
    BenchLink link;
    wb::WhiteboardManager board;
    wb::DrawingStage stage;
    stage.pictureSource().materialHost = QStringLiteral("http://127.0.0.1");
    stage.pictureSource().allowedHosts = {origin};
    stage.resize(W, H);
    stage.setAreaSize(QSizeF(W, H));
    stage.attach(&board);
    board.setDrawMode(wb::WhiteboardManager::DRAW_MODE_FIXED);
    stage.show();
    board.connectAs(&link, QStringLiteral("bench"));
    // Has to follow connectAs, because deliver reaches an object only once it has been opened
    // under this name.
    link.deliver(QStringLiteral("wb.bench.pages"),
                 {{rtmp::SharedObjectEvent::Change, QStringLiteral("c"), 0, {}},
                  {rtmp::SharedObjectEvent::Change, QStringLiteral("l"), 1, {}}});

    // The page, and the same shapes for the reference.
    std::vector<RefShape> ref;
    QList<rtmp::SharedObjectEvent> events;
    // Queues one change. A negative index writes the key id itself, which carries the tool number;
    // otherwise the key is id.index, so slot("f0", 2, v) writes "f0.2".
    const auto slot = [&events](const QString &id, int index, const Value &v) {
        events.append({rtmp::SharedObjectEvent::Change,
                       index < 0 ? id : id + QLatin1Char('.') + QString::number(index),
                       v,
                       {}});
    };
    // Runs on through all the groups, from 0 for the slide to 4999 for the last text. The
    // reference keeps the same stacking by painting the slide first and then ref in the order it
    // was filled.
    int depth = 0;
    // The slide first, at the bottom.
    slot(QStringLiteral("slide"), -1, 10);
    // Position 5, 5 and size 1000 x 1500 must match the rectangle in which paintRef draws the
    // slide.
    const QList<Value> slideValues{
        5, 5, depth++, 1000, 1500, QString(origin + QStringLiteral("/s.png?rnd=1")), 1, -1, 1};
    for (int i = 0; i < slideValues.size(); ++i)
        slot(QStringLiteral("slide"), i, slideValues.at(i));
    for (int i = 0; i < STROKES; ++i) {
        const QString id = QStringLiteral("f%1").arg(i);
        // The 200 left free keeps strokes on the page: 49 steps of at most 3 drift by no more than
        // 147, so x ends at 879 + 147 = 1026 at most.
        const double x = rng.bounded(W - 200), y = rng.bounded(H - 200);
        QList<Value> pts;
        QPainterPath path;
        double px = 0, py = 0;
        for (int k = 0; k < 50; ++k) {
            // The board gets points relative to the stroke's origin, while the reference path
            // takes them as page positions. Both need the same px and py, so these advance only
            // after both have used them.
            pts.append(Value::object({{QStringLiteral("x"), px}, {QStringLiteral("y"), py}}));
            if (k == 0)
                path.moveTo(x + px, y + py);
            else
                path.lineTo(x + px, y + py);
            px += rng.bounded(4);
            py += rng.bounded(4);
        }
        const int color = int(rng.bounded(0xFFFFFF));
        // Odd strokes use tool 6 and even ones tool 11. The reference paints the even ones at 0.3
        // opacity, so half of the strokes need blending.
        slot(id, -1, i % 2 ? 6 : 11);
        const QList<Value> v{x, y, depth++, 4, color, Value::strictArray(pts)};
        for (int k = 0; k < v.size(); ++k)
            slot(id, k, v.at(k));
        QColor c = QColor::fromRgb(QRgb(color));
        c.setAlphaF(i % 2 ? 1.0f : 0.3f);
        ref.push_back(
            {path, QPen(c, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin), Qt::NoBrush, {}, {}, {}});
    }
    for (int i = 0; i < OUTLINES; ++i) {
        const QString id = QStringLiteral("o%1").arg(i);
        const double x = rng.bounded(W - 150), y = rng.bounded(H - 150);
        const double w = 20 + rng.bounded(120), h = 20 + rng.bounded(120);
        const int tool = 1 + i % 4; // Line, Rectangle, Circle, Triangle
        // Every third outline gets a colour and the others -1, which the reference treats as no
        // fill. The | 1 keeps a drawn colour from being 0. For i = 3 the tool is 4 and the shape
        // is filled; for i = 0 the tool is a line, and the colour goes unused.
        const int fill = i % 3 ? -1 : int(rng.bounded(0xFFFFFF)) | 1;
        slot(id, -1, tool);
        QList<Value> v{x, y, depth++, w, h, 2};
        QPainterPath path;
        if (tool == 1) {
            v << 0x3355AA << 0;
            path.moveTo(x, y);
            path.lineTo(x + w, y + h);
        } else {
            v << 0x3355AA << fill;
            // Tool 4 takes a ninth value where the other outlines have eight, so it must be added
            // after the fill.
            if (tool == 4)
                v << 0;
            if (tool == 2)
                path.addRect(QRectF(x, y, w, h));
            else if (tool == 3)
                path.addEllipse(QRectF(x, y, w, h));
            else
                path.addPolygon(QPolygonF({QPointF(x + w / 2, y), QPointF(x + w, y + h), QPointF(x, y + h),
                                           QPointF(x + w / 2, y)}));
        }
        for (int k = 0; k < v.size(); ++k)
            slot(id, k, v.at(k));
        ref.push_back({path,
                       QPen(QColor(0x33, 0x55, 0xAA), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin),
                       fill == -1 || tool == 1 ? QBrush() : QBrush(QColor::fromRgb(QRgb(fill))),
                       {},
                       {},
                       {}});
    }
    for (int i = 0; i < TEXTS; ++i) {
        const QString id = QStringLiteral("t%1").arg(i);
        const double x = rng.bounded(W - 260), y = rng.bounded(H - 80);
        const QString text = QStringLiteral("Lesson note %1").arg(i);
        slot(id, -1, 7);
        const QList<Value> v{x, y, depth++, 250, 60, 0x222222, text, QStringLiteral("_sans"), 4};
        for (int k = 0; k < v.size(); ++k)
            slot(id, k, v.at(k));
        QFont f;
        f.setStyleHint(QFont::SansSerif);
        f.setPixelSize(12);
        // The reference's text box is the shape's 250 x 60 box drawn in by 2 on each side, giving
        // 246 x 56.
        ref.push_back({{}, QPen(QColor(0x22, 0x22, 0x22)), {}, text, QRectF(x + 2, y + 2, 246, 56), f});
    }
    link.deliver(QStringLiteral("wb.bench.p0"), events);
    board.getShapeManager()->updateAfterSync();
    QElapsedTimer wait;
    wait.start();
    wb::ShapeRef *slideShape = board.getShapeManager()->getShape(QStringLiteral("slide"));
    // A missing shape gives a null node, which both the loop and slideShown test for. The cast
    // relies on the sprite being a StageNode.
    const auto *slideNode = slideShape ? static_cast<wb::StageNode *>(slideShape->sprite) : nullptr;
    // The picture's server and its client share this thread, so the transfer moves only while
    // events are processed. The wait ends when the picture is loaded, when there is no holder, or
    // after 20 seconds; the run then goes on and prints which case it was.
    while (slideNode && slideNode->imageHolder() && !slideNode->imageHolder()->isLoaded() &&
           wait.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const bool slideShown = slideNode && slideNode->imageHolder() && slideNode->imageHolder()->isLoaded();
    std::printf("stage benchmark: %d shapes drawn (slide %s), %dx%d\n", board.getShapeManager()->drawnCount(),
                slideShown ? "loaded" : "not loaded", W, H);
    std::printf("set-up took %lld ms\n", setup.elapsed());
    std::fflush(stdout);

    QImage refImage(W, H, QImage::Format_RGB32);
    // A null clip means the whole image. The clip and the white fill are set before the
    // translation and so are in image coordinates; the shapes are in page coordinates, which is
    // why each bounding box is moved by offset before it is tested against the clip.
    const auto paintRef = [&](const QRect &clip, const QPointF &offset) {
        QPainter p(&refImage);
        p.setRenderHint(QPainter::Antialiasing);
        if (!clip.isNull())
            p.setClipRect(clip);
        p.fillRect(clip.isNull() ? refImage.rect() : clip, Qt::white);
        p.translate(offset);
        p.drawImage(QRectF(5, 5, 1000, 1500), slide);
        for (const RefShape &s : ref) {
            if (!s.text.isEmpty()) {
                if (!clip.isNull() && !s.textBox.translated(offset).intersects(clip))
                    continue;
                p.setFont(s.font);
                p.setPen(s.pen);
                p.drawText(s.textBox, s.text, QTextOption());
                continue;
            }
            // Strokes are 4 wide and reach 2 pixels beyond their path, so the box is widened by 3
            // to keep a shape whose edge just touches the clip.
            if (!clip.isNull() &&
                !s.path.controlPointRect().adjusted(-3, -3, 3, 3).translated(offset).intersects(clip))
                continue;
            p.setPen(s.pen);
            p.setBrush(s.brush);
            p.drawPath(s.path);
        }
    };

    QWidget *vp = stage.viewport();
    std::vector<double> full, fullRef, pan, panRef, draw, drawRef;
    // Warm up caches and glyphs.
    vp->repaint();
    // This first pass is not recorded, so one-off costs stay out of the medians.
    paintRef({}, {});
    const int refFrames = std::min(FRAMES, 15);
    for (int i = 0; i < FRAMES; ++i) {
        full.push_back(timeMs([&] { vp->repaint(); }));
        if (i < refFrames)
            fullRef.push_back(timeMs([&] { paintRef({}, {}); }));
    }
    std::vector<double> repaint;
    for (int i = 0; i < 5; ++i) {
        // Alternates between 1.0001 and 1.0 so that each call really changes the scale. Only the
        // event processing that follows is timed, not the call itself.
        stage.zoomPan().setZoom(i % 2 ? 1.0 : 1.0001);
        repaint.push_back(timeMs([&] { QCoreApplication::processEvents(); }));
    }
    // The loop ends on 1.0001. Going back to 1 and running the events here keeps that repaint out
    // of the pan figures.
    stage.zoomPan().setZoom(1);
    QCoreApplication::processEvents();
    std::printf("page picture painted afresh: median %.2f ms\n", median(repaint));
    QPointF offset;
    for (int i = 0; i < FRAMES; ++i) {
        // Moves by -3, -2 and then back by 3, 2, so the page is never more than one step from its
        // place however many frames run. offset adds up the same moves, so the reference paints
        // the page where the stage shows it.
        const QPointF d(i % 2 ? 3 : -3, i % 2 ? 2 : -2);
        offset += d;
        pan.push_back(timeMs([&] {
            stage.zoomPan().panBy(d);
            vp->repaint();
        }));
        if (i < refFrames)
            panRef.push_back(timeMs([&] { paintRef({}, offset); }));
    }
    // An odd frame count leaves the page at -3, -2. The stroke's dirty rectangles assume no
    // offset, so the view is reset first.
    stage.zoomPan().resetZoomAndPan();
    vp->repaint();

    // A stroke drawn over the page, one pointer move per frame.
    board.getToolManager()->setTool(QStringLiteral("Freehand"));
    // Supplies the stroke's settings. Width 4 and colour 0xFF0000 must stay equal to the red pen
    // of width 4 in the drawing reference; other names return an empty value.
    class StrokeMenu : public wb::IWhiteboardMenuBar
    {
    public:
        void setSelectedShape(wb::ShapeRef *) override {}
        void setValue(const QString &, const Value &) override {}
        Value getValue(const QString &name) const override
        {
            if (name == QLatin1String("lineSize"))
                return 4;
            if (name == QLatin1String("color"))
                return 0xFF0000;
            if (name == QLatin1String("points"))
                return Value::strictArray({});
            return {};
        }
    } menu;
    // A stack with one child, whose name has to match the tool name given to setTool. It keeps
    // only a pointer to the bar, so menu is declared before it.
    class OneMenu : public wb::MenuStack
    {
    public:
        explicit OneMenu(wb::IWhiteboardMenuBar *m) : bar(m) {}
        int childCount() const override { return 1; }
        QString childName(int) const override { return QStringLiteral("Freehand"); }
        wb::IWhiteboardMenuBar *menuBarOf(int) const override { return bar; }
        void setSelectedChild(int) override {}
        int selectedChild() const override { return 0; }
        wb::IWhiteboardMenuBar *bar;
    } stack(&menu);
    board.registerMenuStack(&stack);
    board.getToolManager()->setTool(QStringLiteral("Freehand"));
    QPoint at(200, 300);
    QMouseEvent press(QEvent::MouseButtonPress, at, vp->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(vp, &press);
    for (int i = 0; i < FRAMES; ++i) {
        const QPoint from = at;
        // Goes 2 right per frame, and 3 down for 40 frames, then 3 up for 40. y swings between 300
        // and 420, and after 300 frames x is 800, so the stroke stays on the page.
        at += QPoint(2, (i / 40) % 2 ? -3 : 3);
        // normalized() is needed because upward moves give a rectangle of negative height. The
        // margin of 4 covers half the pen's width and its smoothed edge: from 200, 300 to 202, 303
        // the area covers x 196 to 206 and y 296 to 307.
        QRect dirty = QRect(from, at).normalized().adjusted(-4, -4, 4, 4);
        // The event, the sample, the scene's pending updates and the repaint are timed together as
        // one frame. Leaving out socket notifiers keeps network work from being counted.
        draw.push_back(timeMs([&] {
            QMouseEvent move(QEvent::MouseMove, at, vp->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
            QCoreApplication::sendEvent(vp, &move);
            board.getStageManager()->onSimulateMouse();
            // What the scene marked as changed is painted now, as the next frame would.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                            QEventLoop::ExcludeSocketNotifiers);
            vp->repaint(dirty);
        }));
        // Runs on every frame, without the cap of 15, since the clip skips most of the page. The
        // shapes under the clip are painted again and the newest segment is then drawn over them.
        drawRef.push_back(timeMs([&] {
            paintRef(dirty, {});
            QPainter p(&refImage);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(Qt::red, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawLine(from, at);
        }));
    }
    QMouseEvent release(QEvent::MouseButtonRelease, at, vp->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        {});
    QCoreApplication::sendEvent(vp, &release);

    bench::TargetLines targets;
    // The two ratios run in opposite directions: the printed line gives stage over reference, the
    // target line reference over stage. With 2 ms against 50 ms they read 0.04x and 25.0x. The
    // frame count in the text is the stage's; the full and pan references have at most 15.
    const auto report = [&targets](const char *name, const std::vector<double> &stageMs,
                                   const std::vector<double> &refMs) {
        const double m = median(stageMs), r = median(refMs);
        std::printf("%-20s stage median %7.2f ms, reference %7.2f ms (%.2fx)\n", name, m, r,
                    r > 0 ? m / r : 0.0);
        targets.add(name,
                    bench::format("%.2f ms median of %d frames (reference %.2f ms, %.1fx as fast)", m, FRAMES, r,
                                  m > 0 ? r / m : 0.0),
                    "16.7 ms", m <= 16.7);
    };
    report("stage_full_redraw", full, fullRef);
    report("stage_pan_frame", pan, panRef);
    report("stage_drawing_frame", draw, drawRef);
    targets.print();
    // The exit code is 0 even when a target is missed; the result is in the printed lines.
    return 0;
}
