// Whiteboard page join and property change.
//
// Join: a page of 5,000 Rectangles (45,000 slots) arrives as one full resync, the message's
// AMF3 bytes as the connection hands them over. The clock starts before the bytes are decoded
// and stops when the board has every shape in its table, drawn, at its depth in the display
// list. Reference: the same bytes decoded and every slot put into a plain map.
//
// Change: one later message changing one property of one drawn shape. The clock starts before
// its bytes are decoded and stops when the shape is redrawn and the change announced.
// Reference: the same bytes decoded and the slot put into the map.
#include "common/TargetLines.h"

#include "features/whiteboard/board/BoardLink.h"
#include "features/whiteboard/board/OffscreenDisplay.h"
#include "features/whiteboard/board/ShapeManager.h"
#include "features/whiteboard/board/WhiteboardManager.h"
#include "rtmp/SharedObject.h"
#include "rtmp/SharedObjectMessage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// complete() and the probe of shape 2500 in main() depend on this count, so it has to stay at 2500
// or more.
constexpr int SHAPES = 5000;
const QString PAGE = QStringLiteral("wb.bench.p0");

// Takes the place of a live connection: objects opened here are joined at once, and the benchmark
// feeds them messages by hand.
class BenchLink : public wb::BoardLink
{
public:
    bool isConnected() const override { return true; }
    // Calls are dropped and the Reply is never run, so nothing on the board may depend on an
    // answer.
    void call(const QString &, const QList<wb::Value> &, Reply) override {}
    rtmp::SharedObject *openSharedObject(const QString &name, bool persistent) override
    {
        auto *so = new rtmp::SharedObject(name, persistent);
        // Set before join(), so whatever the object sends goes nowhere and costs no transport
        // time.
        so->setSender([](const rtmp::SharedObjectMessage &) {});
        so->join();
        rtmp::SharedObjectMessage m;
        m.name = name;
        // No server answers the join, so its success event is delivered here, before the board
        // gets the object.
        m.events.append({rtmp::SharedObjectEvent::UseSuccess, {}, {}, {}});
        so->handleMessage(m);
        // Kept by name so that Board can find the object to deliver to; opening a name again
        // replaces the entry.
        objects.insert(name, so);
        return so;
    }
    QHash<QString, rtmp::SharedObject *> objects;
};

QByteArray pageBytes()
{
    rtmp::SharedObjectMessage m;
    m.name = PAGE;
    m.persistent = true;
    // Leads the message, so the changes after it describe the whole page rather than add to an
    // earlier state.
    m.events.append({rtmp::SharedObjectEvent::Clear, {}, {}, {}});
    for (int i = 0; i < SHAPES; ++i) {
        const QString id = QString::number(i + 1);
        // Keys are the shape id, a dot and the slot index: i = 2499 gives "2500.0" = 399, "2500.1"
        // = 499 and "2500.2" = 2499.
        const auto slot = [&](int index, const rtmp::AmfValue &v) {
            m.events.append(
                {rtmp::SharedObjectEvent::Change, id + QLatin1Char('.') + QString::number(index), v, {}});
        };
        // The bare id comes before its eight slots, which makes nine changes per shape and 45,000
        // in all.
        m.events.append({rtmp::SharedObjectEvent::Change, id, rtmp::AmfValue::integer(2), {}});
        slot(0, rtmp::AmfValue::number(i % 700));
        slot(1, rtmp::AmfValue::number(i % 500));
        // Rises by one per shape while slots 0 and 1 wrap around, matching the order by id that
        // complete() expects.
        slot(2, rtmp::AmfValue::number(i));
        slot(3, rtmp::AmfValue::number(40));
        slot(4, rtmp::AmfValue::number(30));
        slot(5, rtmp::AmfValue::number(2));
        slot(6, rtmp::AmfValue::number(0xff0000));
        slot(7, rtmp::AmfValue::number(-1));
    }
    return m.encode(true);
}

// Carries no Clear, so the rest of the page stays. Slot 0 is what main() reads back as "x".
QByteArray changeBytes(int shape, double x)
{
    rtmp::SharedObjectMessage m;
    m.name = PAGE;
    m.persistent = true;
    m.events.append({rtmp::SharedObjectEvent::Change,
                     QString::number(shape) + QStringLiteral(".0"),
                     rtmp::AmfValue::number(x),
                     {}});
    return m.encode(true);
}

// The link and display are declared before the board that uses them, so they are destroyed after
// it.
struct Board
{
    BenchLink link;
    wb::OffscreenDisplay display{QSizeF(800, 600)};
    wb::WhiteboardManager board;
    Board()
    {
        board.registerDrawingArea(&display, 800, 600);
        board.connectAs(&link, QStringLiteral("bench"));
        // deliver() looks PAGE up in link.objects, so the board must have opened that object by
        // the end of this constructor. This message on the pages object is the last step towards
        // that.
        rtmp::SharedObjectMessage pages;
        pages.name = QStringLiteral("wb.bench.pages");
        pages.events.append(
            {rtmp::SharedObjectEvent::Change, QStringLiteral("c"), rtmp::AmfValue::integer(0), {}});
        link.objects.value(pages.name)->handleMessage(pages);
    }
    // Decoding happens inside the call, so the caller's timer covers it. No event loop runs, so
    // only work finished before handleMessage() returns is measured.
    void deliver(const QByteArray &bytes)
    {
        rtmp::SharedObjectMessage m;
        QString error;
        rtmp::SharedObjectMessage::decode(bytes, true, &m, &error);
        link.objects.value(PAGE)->handleMessage(m);
    }
    // Compares both counts first, then the order: position 0 must hold id "1" and position 4999 id
    // "5000".
    bool complete() const
    {
        const wb::ShapeManager *t = board.getShapeManager();
        if (t->drawnCount() != SHAPES || display.count() != SHAPES)
            return false;
        const QList<wb::ShapeRef *> order = t->displayOrder();
        for (int i = 0; i < SHAPES; ++i) {
            if (order.at(i)->sID != QString::number(i + 1))
                return false;
        }
        return true;
    }
};

// Adds to the map it is given, and a repeated key overwrites the old value. Events other than
// Change are skipped.
void referenceParse(const QByteArray &bytes, QHash<QString, rtmp::AmfValue> &map)
{
    rtmp::SharedObjectMessage m;
    QString error;
    rtmp::SharedObjectMessage::decode(bytes, true, &m, &error);
    for (const auto &e : m.events) {
        if (e.type == rtmp::SharedObjectEvent::Change)
            map.insert(e.key, e.value);
    }
}

// Sorts its own copy and needs at least one value. Seven runs give the fourth smallest; with 2,000
// samples it takes the upper of the two middle ones.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    bench::heading("Whiteboard page join (5,000 shapes) and one property change",
                   "join: from before the message bytes are decoded to every shape in the table, drawn, at its depth; change: from before decoding to the shape redrawn and the change announced",
                   "the same bytes decoded and every slot put into a plain map, in the same run");
    QCoreApplication app(argc, argv);
    std::printf("whiteboard: a page of %d shapes (%d slots) joined in one full resync, then one change\n",
                SHAPES, SHAPES * 9);
    const QByteArray page = pageBytes();
    std::printf("page message: %lld bytes\n", static_cast<long long>(page.size()));

    std::vector<double> joins, joinRefs;
    std::unique_ptr<Board> last;
    bool complete = true;
    for (int run = 0; run < 7; ++run) {
        // A new board for each run, built before the clock starts, so every join fills an empty
        // table.
        auto b = std::make_unique<Board>();
        QElapsedTimer t;
        t.start();
        b->deliver(page);
        joins.push_back(double(t.nsecsElapsed()) / 1e6);
        complete = complete && b->complete();
        QHash<QString, rtmp::AmfValue> map;
        t.restart();
        referenceParse(page, map);
        joinRefs.push_back(double(t.nsecsElapsed()) / 1e6);
        // Keeps the last joined board for the change test; the previous one is destroyed here,
        // outside both timings.
        last = std::move(b);
    }
    const double join = median(joins), joinRef = median(joinRefs);
    std::printf("join: %.2f ms (reference: decode and map %.2f ms, ratio %.1f)%s\n", join, joinRef,
                join / joinRef, complete ? "" : "  INCOMPLETE TABLE");

    std::vector<double> changes, changeRefs;
    QHash<QString, rtmp::AmfValue> map;
    // Filled with the page first, so the reference for a change overwrites a key in a full map,
    // not an empty one.
    referenceParse(page, map);
    wb::ShapeRef *probe = last->board.getShapeManager()->getShape(QStringLiteral("2500"));
    // The cast holds because the board draws on an OffscreenDisplay. The count is taken before the
    // loop as the baseline for the redraw check.
    const int drawsBefore = static_cast<wb::OffscreenDisplay::Node *>(probe->sprite)->draws();
    for (int i = 0; i < 2000; ++i) {
        // 7919 shares no factor with 5000, so the 2,000 changes hit different shapes scattered
        // over the page: 1, 2920, 839 and so on.
        const int shape = 1 + (i * 7919) % SHAPES;
        const QByteArray bytes = changeBytes(shape, 100 + i);
        QElapsedTimer t;
        t.start();
        last->deliver(bytes);
        changes.push_back(double(t.nsecsElapsed()) / 1e3);
        t.restart();
        referenceParse(bytes, map);
        changeRefs.push_back(double(t.nsecsElapsed()) / 1e3);
    }
    // Untimed check on the probe. Its x starts at 399 and the loop writes only 100 or more, so
    // reading 1 proves this very change arrived.
    last->deliver(changeBytes(2500, 1));
    const bool redrawn = static_cast<wb::OffscreenDisplay::Node *>(probe->sprite)->draws() > drawsBefore &&
                         probe->propertyBag.getProperty(QStringLiteral("x")).toDouble() == 1;
    const double change = median(changes), changeRef = median(changeRefs);
    std::printf("change: %.2f us (reference: decode and map %.2f us, ratio %.1f)%s\n", change, changeRef,
                change / changeRef, redrawn ? "" : "  NOT APPLIED");

    bench::TargetLines targets;
    // Speed alone does not meet a target: an incomplete table, or a change not applied, fails it
    // whatever the time.
    targets.add("whiteboard_join_5000_shapes", bench::format("%.1f ms", join), "< 100 ms",
                complete && join < 100);
    targets.add("whiteboard_property_change", bench::format("%.1f us", change), "< 50 us",
                redrawn && change < 50);
    targets.print();
    return 0;
}
