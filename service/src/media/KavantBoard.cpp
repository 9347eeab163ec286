/*
 * Turns calls named "wb.<board>.<op>" into edits of whiteboards, whose pages and shapes are slots
 * of shared objects. handleCall finds or makes the Board, checks the drawing right, runs the
 * operation (for undoable ones inside a history step) and then flushes. Edits go through
 * Board::write, which updates the Store, queues the same write in the outbox and, while a step is
 * open, notes the old and new value for undo. After hold() the stores move on while the outboxes
 * fill; release() then delivers the state reached.
 */
#include "media/KavantBoard.h"

#include "rtmp/ServerSharedObject.h"
#include "rtmp/ServerSharedObjectService.h"

#include <QJsonArray>

#include <cmath>
#include <optional>

using rtmp::AmfValue;

namespace {

// Pages of one board, so page numbers run from 0 to 199.
constexpr int MAX_PAGES = 200;
// A page that holds this many shapes takes no more: newShape then answers null and writes nothing.
constexpr int MAX_SHAPES_PER_PAGE = 20000;
constexpr int MAX_BOARDS_PER_ROOM = 4;
// Steps kept for undo on each board; beyond this the oldest step is dropped.
constexpr int MAX_HISTORY = 500;
// Tool ids run from 0 to 11; "p" refuses others and "ps" skips them.
constexpr int TOOL_COUNT = 12;
constexpr int MAX_PROPERTY_INDEX = 63;

// Nesting deeper than 32 levels, and kinds not handled below, come out as JSON null, so a deeply
// nested client value cannot recurse without end.
QJsonValue jsonOf(const AmfValue &v, int depth = 0)
{
    if (depth > 32)
        return QJsonValue();
    if (v.isNumber())
        return v.toDouble();
    if (v.isBool())
        return v.toBool();
    if (v.isString())
        return v.toString();
    if (v.isStrictArray() || v.isVector()) {
        QJsonArray a;
        for (qsizetype i = 0; i < v.itemCount(); ++i)
            a.append(jsonOf(v.at(i), depth + 1));
        return a;
    }
    if (v.isObject() || v.isEcmaArray()) {
        QJsonObject o;
        for (qsizetype i = 0; i < v.memberCount(); ++i)
            o.insert(v.memberName(i), jsonOf(v.memberValue(i), depth + 1));
        return o;
    }
    return QJsonValue();
}

// A whole number from a number or its decimal text.
std::optional<qint64> wholeNumber(const AmfValue &v)
{
    double d = 0;
    if (v.isNumber()) {
        d = v.toDouble();
    } else if (v.isString()) {
        bool ok = false;
        d = v.toString().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Text may also parse to infinity or NaN, hence the finite check. The 1e9 bound lets callers
    // narrow the result to int without overflow.
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 1e9)
        return std::nullopt;
    return qint64(d);
}

// A property index as the wire gives it: decimal text (or a number) within the tools' range.
std::optional<int> propertyIndex(const AmfValue &v)
{
    // Text must be one or two ASCII digits, so "+5", " 5" and "1e1" are refused although
    // wholeNumber would parse them. The result is a number, so "07" and "7" end up naming the same
    // slot.
    if (v.isString()) {
        const QString t = v.toString();
        if (t.isEmpty() || t.size() > 2)
            return std::nullopt;
        for (QChar c : t) {
            if (!c.isDigit() || c.unicode() > 127)
                return std::nullopt;
        }
    }
    const auto n = wholeNumber(v);
    if (!n || *n < 0 || *n > MAX_PROPERTY_INDEX)
        return std::nullopt;
    return int(*n);
}

// A "." is refused because it separates a shape's id from its property slots: with "7.0" let
// through, hasShape would find the property slot and take it for a shape.
bool isShapeId(const AmfValue &v)
{
    if (!v.isString())
        return false;
    const QString t = v.toString();
    return !t.isEmpty() && t.size() <= 32 && !t.contains(QLatin1Char('.'));
}

} // namespace

// One board: the truth of its objects, the deliveries waiting while held, and the history.
class KavantBoards::Board
{
public:
    using Write = QPair<QString, AmfValue>;
    // The slots of one shared object. On a page, slot "<id>" holds the shape's tool and
    // "<id>.<index>" its properties; in the pages object, "c" is the current page, "l" the page
    // count and "s<n>" the settings of page n.
    struct Store
    {
        QHash<QString, AmfValue> slots;
        // Slot names in the order they were added, which the hash does not keep. Rewriting a slot
        // keeps its place; removing it and adding it again moves it to the end.
        QStringList order;
        // The next depth to hand out on this page. It only grows, so a shape that takes it lies
        // above the earlier ones; undo does not turn it back.
        qint64 nextDepth = 0;
        // Counts the type slots only, not the properties. newShape, removeShape and restore keep
        // it in step with the slots, since set() does not touch it.
        int shapes = 0;
        bool has(const QString &k) const { return slots.contains(k); }
        AmfValue get(const QString &k) const { return slots.value(k); }
        void set(const QString &k, const AmfValue &v)
        {
            // Writing undefined removes the slot, so undefined is never stored and get() returning
            // it means that the slot is absent.
            if (v.isUndefined()) {
                if (slots.remove(k))
                    order.removeOne(k);
                return;
            }
            if (!slots.contains(k))
                order.append(k);
            slots.insert(k, v);
        }
    };
    // One slot write inside a history step. Going back writes "before", going forward writes
    // "after".
    struct Change
    {
        QString object;
        QString key;
        AmfValue before; // undefined: the slot did not exist
        AmfValue after;
    };

    // Starts with one empty page, number 0, as the current one. The flush passes false, so these
    // first slots go out even when the board is made during a hold.
    Board(rtmp::ServerSharedObjectService *objects, const QString &prefix)
        : m_objects(objects), m_prefix(prefix)
    {
        m_pages.append(Store());
        write(pagesName(), QStringLiteral("c"), AmfValue::integer(0));
        write(pagesName(), QStringLiteral("l"), AmfValue::integer(1));
        m_objects->object(pageName(0));
        flush(false);
        m_steps.clear();
    }

    QString pagesName() const { return m_prefix + QStringLiteral("pages"); }
    QString pageName(int page) const { return m_prefix + QLatin1Char('p') + QString::number(page); }
    // Used directly as an index into m_pages. "s" checks its target against count() before writing
    // "c", and "cp" sets it to 0 before dropping pages; a new way to set "c" must keep it in range
    // too.
    int current() const { return int(m_pagesStore.get(QStringLiteral("c")).toDouble()); }
    int count() const { return int(m_pages.size()); }

    // Changes to slots belong here and not in Store::set, or neither the clients nor the history
    // would learn of them. Removing an absent slot does nothing, but writing an equal value still
    // counts as a change.
    void write(const QString &object, const QString &key, const AmfValue &value)
    {
        Store &s = storeOf(object);
        const AmfValue before = s.get(key);
        if (before.isUndefined() && value.isUndefined())
            return;
        s.set(key, value);
        m_outbox[object].append({key, value});
        if (!m_outboxOrder.contains(object))
            m_outboxOrder.append(object);
        if (m_recording)
            m_step.append({object, key, before, value});
    }

    // Delivers what the last operation wrote, unless the board holds its deliveries.
    void flush(bool holding)
    {
        if (holding)
            return;
        // Slots go out before messages, so a page's "c" message follows the removals it refers to.
        // The objects keep the order in which they were first touched.
        for (const QString &object : std::as_const(m_outboxOrder))
            m_objects->setSlots(object, m_outbox.value(object));
        for (const auto &m : std::as_const(m_messages))
            m_objects->sendMessage(m.first, m.second, {});
        m_outbox.clear();
        m_outboxOrder.clear();
        m_messages.clear();
    }

    // Ends a hold by sending the state reached, not the path to it. If a slot was written 10, 20
    // and 30 meanwhile, the coalesced way sends one write of 30; the other way brings the whole
    // object up to date and resyncs it.
    void release(Release how)
    {
        for (const QString &object : std::as_const(m_outboxOrder)) {
            // One write per slot, with the value it holds now, in the order first touched.
            QList<Write> writes;
            QSet<QString> seen;
            const Store &s = storeOf(object);
            for (const Write &w : m_outbox.value(object)) {
                if (seen.contains(w.first))
                    continue;
                seen.insert(w.first);
                // Read from the store, not from the queued write, which may be outdated. A slot
                // that is gone reads as undefined and so goes out as a removal.
                writes.append({w.first, s.get(w.first)});
            }
            if (how == Release::Coalesced) {
                m_objects->setSlots(object, writes);
            } else {
                rtmp::ServerSharedObject *so = m_objects->object(object);
                // The delivered copy takes the truth quietly, then goes out whole.
                QList<Write> quiet;
                // Slots that the delivered copy still has but the store has lost must be removed
                // by name; writing the store's slots alone would leave them behind.
                for (const QString &k : so->slotNames()) {
                    if (!s.has(k))
                        quiet.append({k, AmfValue()});
                }
                for (const QString &k : s.order)
                    quiet.append({k, s.get(k)});
                so->setSlots(quiet); // no member has joined since the hold began to see this
                m_objects->resync(object);
            }
        }
        // The page-cleared message is carried by the removals themselves.
        m_outbox.clear();
        m_outboxOrder.clear();
        m_messages.clear();
    }

    // From here to endStep the writes form one step, so a single undo takes back a whole call,
    // such as a "bd" that removed ten shapes.
    void beginStep()
    {
        m_recording = true;
        m_step.clear();
    }
    void endStep()
    {
        m_recording = false;
        // A call that changed nothing leaves no empty step behind and keeps the redo list. Undo
        // and redo also end here, as their writes are not recorded.
        if (m_step.isEmpty())
            return;
        m_steps.append(m_step);
        if (m_steps.size() > MAX_HISTORY)
            m_steps.removeFirst();
        // A new change makes the undone steps invalid: their "after" values were taken from a
        // state that no longer follows.
        m_redo.clear();
        m_step.clear();
    }

    void clearHistory()
    {
        m_steps.clear();
        m_redo.clear();
    }

    // Writes the old values back last change first, so a slot written twice in the step ends at
    // its value from before the step. The change lands on the page where it was made, even if the
    // room has moved to another page.
    void undo()
    {
        if (m_steps.isEmpty())
            return;
        const QList<Change> step = m_steps.takeLast();
        for (qsizetype i = step.size() - 1; i >= 0; --i)
            restore(step.at(i).object, step.at(i).key, step.at(i).before);
        m_redo.append(step);
    }
    void redo()
    {
        if (m_redo.isEmpty())
            return;
        const QList<Change> step = m_redo.takeLast();
        for (const Change &c : step)
            restore(c.object, c.key, c.after);
        m_steps.append(step);
    }

    // Writes the type slot, then the properties, then the depth. The first shape of a board, with
    // tool 3 and an entry of index 0 and value 40, gives "1" = 3, "1.0" = 40 and "1.2" = 0. With
    // keyed set, the entries are an object whose member names are the indexes; otherwise they are
    // a list of {i, v}. Returns the new id, or null on a full page.
    AmfValue newShape(int tool, const AmfValue &entries, bool keyed)
    {
        const int page = current();
        Store &s = m_pages[page];
        if (s.shapes >= MAX_SHAPES_PER_PAGE)
            return AmfValue::null();
        // Ids count across all pages of the board and are not reset when pages are cleared, so an
        // old id never comes to name another shape.
        const QString id = QString::number(++m_nextId);
        const QString object = pageName(page);
        write(object, id, AmfValue::integer(tool));
        ++s.shapes;
        if (keyed) {
            for (qsizetype i = 0; i < entries.memberCount(); ++i)
                writeProperty(object, id, AmfValue(entries.memberName(i)), entries.memberValue(i));
        } else {
            for (qsizetype i = 0; i < entries.itemCount(); ++i) {
                const AmfValue e = entries.at(i);
                writeProperty(object, id, e.member(u"i"), e.member(u"v"));
            }
        }
        write(object, id + QStringLiteral(".2"), AmfValue::number(double(s.nextDepth++)));
        return id;
    }

    void writeProperty(const QString &object, const QString &id, const AmfValue &index, const AmfValue &value)
    {
        // An index that propertyIndex refuses is skipped without an error, and the other entries
        // of the call still apply.
        const auto i = propertyIndex(index);
        // The depth is the server's; an absent value writes nothing.
        if (!i || *i == 2 || value.isUndefined())
            return;
        write(object, id + QLatin1Char('.') + QString::number(*i), value);
    }

    bool hasShape(const QString &id) const { return m_pages.at(current()).has(id); }

    // Removes the properties first and the type slot last, so undo, going backwards, restores the
    // type slot first. An unknown id is ignored.
    void removeShape(int page, const QString &id)
    {
        Store &s = m_pages[page];
        if (!s.has(id))
            return;
        const QString object = pageName(page);
        // The "." belongs to the prefix: removing shape "1" must not take "12.0" along.
        const QString prefix = id + QLatin1Char('.');
        // A copy, because each removing write takes a name out of s.order.
        const QStringList keys = s.order;
        for (const QString &k : keys) {
            if (k.startsWith(prefix))
                write(object, k, AmfValue());
        }
        write(object, id, AmfValue());
        --s.shapes;
    }

    // Walks the type slots only, since removeShape takes each shape's properties with it. The "c"
    // message is queued even if the page was empty already.
    void clearPage(int page)
    {
        const QStringList keys = m_pages.at(page).order;
        for (const QString &k : keys) {
            if (!k.contains(QLatin1Char('.')))
                removeShape(page, k);
        }
        m_messages.append({pageName(page), QStringLiteral("c")});
    }

    // Gives the shape the page's next depth and leaves the other shapes alone, so depths may have
    // gaps.
    void toFront(int page, const QString &id)
    {
        Store &s = m_pages[page];
        if (s.has(id))
            write(pageName(page), id + QStringLiteral(".2"), AmfValue::number(double(s.nextDepth++)));
    }

    // Appends a page but does not move the room to it. The store must be in m_pages first, because
    // count() gives both the page's number and the new "l". Settings that are not an object are
    // left out.
    void addPage(const AmfValue &settings)
    {
        m_pages.append(Store());
        const int n = count() - 1;
        m_objects->object(pageName(n));
        if (settings.isObject())
            write(pagesName(), QLatin1Char('s') + QString::number(n), settings);
        write(pagesName(), QStringLiteral("l"), AmfValue::integer(count()));
    }

    Store &pagesStore() { return m_pagesStore; }
    const Store &pagesStore() const { return m_pagesStore; }
    const Store &page(int n) const { return m_pages.at(n); }
    QList<Store> &pages() { return m_pages; }

private:
    // Maps an object name back to its store: with the prefix "wb.main.", "wb.main.p12" leaves
    // "12". The pages object must be compared first, as "ages" would read as 0 and give page 0.
    Store &storeOf(const QString &object)
    {
        if (object == pagesName())
            return m_pagesStore;
        return m_pages[object.mid(m_prefix.size() + 1).toInt()];
    }
    const Store &storeOf(const QString &object) const
    {
        if (object == pagesName())
            return m_pagesStore;
        return m_pages.at(object.mid(m_prefix.size() + 1).toInt());
    }
    // Undo and redo go through here instead of newShape and removeShape, so the shape count has to
    // be adjusted here. A slot is a type slot when it lies on a page and has no "." in its name.
    void restore(const QString &object, const QString &key, const AmfValue &value)
    {
        if (object != pagesName() && object.mid(m_prefix.size() + 1).toInt() >= count())
            return; // a page that is gone
        Store &s = storeOf(object);
        const bool isType = object != pagesName() && !key.contains(QLatin1Char('.'));
        if (isType && s.has(key) && value.isUndefined())
            --s.shapes;
        else if (isType && !s.has(key) && !value.isUndefined())
            ++s.shapes;
        write(object, key, value);
    }

    // Not owned, and kept for the board's whole life, so the service must outlive the board.
    rtmp::ServerSharedObjectService *m_objects;
    QString m_prefix;
    Store m_pagesStore;
    QList<Store> m_pages;
    qint64 m_nextId = 0;
    // Writes not yet delivered, by object name; m_outboxOrder keeps the order of the objects.
    QHash<QString, QList<Write>> m_outbox;
    QStringList m_outboxOrder;
    QList<QPair<QString, QString>> m_messages;
    bool m_recording = false;
    QList<Change> m_step;
    QList<QList<Change>> m_steps;
    QList<QList<Change>> m_redo;
};

KavantBoards::KavantBoards() = default;
KavantBoards::~KavantBoards() = default;

// Finds the room's board or makes it, and returns null when the room already has four others. For
// an existing board the objects argument is ignored, so a room that comes back with a new service
// needs dropRoom first.
KavantBoards::Board *KavantBoards::boardFor(rtmp::ServerSharedObjectService *objects, const QString &room,
                                            const QString &board)
{
    // The line feed ends the room name, so looking for the boards of room "a" does not match those
    // of room "ab".
    const QString key = room + QLatin1Char('\n') + board;
    auto it = m_boards.find(key);
    if (it != m_boards.end())
        return it->get();
    if (boards(room).size() >= MAX_BOARDS_PER_ROOM)
        return nullptr;
    auto b = std::make_shared<Board>(objects, QStringLiteral("wb.") + board + QLatin1Char('.'));
    m_boards.insert(key, b);
    return b.get();
}

QStringList KavantBoards::boards(const QString &room) const
{
    QStringList out;
    const QString prefix = room + QLatin1Char('\n');
    for (auto it = m_boards.cbegin(); it != m_boards.cend(); ++it) {
        if (it.key().startsWith(prefix))
            out.append(it.key().mid(prefix.size()));
    }
    // The hash has no fixed order; sorting makes the answer repeatable.
    out.sort();
    return out;
}

// Drops the room's boards with their history and any deliveries still waiting. Their shared
// objects are not touched.
void KavantBoards::dropRoom(const QString &room)
{
    const QString prefix = room + QLatin1Char('\n');
    for (auto it = m_boards.begin(); it != m_boards.end();) {
        if (it.key().startsWith(prefix))
            it = m_boards.erase(it);
        else
            ++it;
    }
}

// Holds the boards of all rooms, including ones made later. Calls are still carried out and
// answered; only the deliveries wait.
void KavantBoards::hold()
{
    m_holding = true;
}

void KavantBoards::release(Release how)
{
    m_holding = false;
    for (const auto &b : std::as_const(m_boards))
        b->release(how);
}

// Returns false, with the reply untouched, only for names outside "wb."; otherwise the call is
// answered here, with a result or an error, and true is returned.
bool KavantBoards::handleCall(rtmp::ServerSharedObjectService *objects, const QString &room,
                              const QString &name, const QList<AmfValue> &args, bool mayDraw,
                              rtmp::CallReply reply)
{
    if (!name.startsWith(QLatin1String("wb.")))
        return false;
    // The last dot splits off the operation, so a board name may contain dots itself: "wb.a.b.p"
    // is operation "p" on board "a.b".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString boardName = name.mid(3, dot - 3);
    const QString op = name.mid(dot + 1);
    const auto refuse = [&reply](const QString &why) {
        reply.error(AmfValue::object({{QStringLiteral("code"), QStringLiteral("NetConnection.Call.Failed")},
                                      {QStringLiteral("level"), QStringLiteral("error")},
                                      {QStringLiteral("description"), why}}));
    };
    // A dot at 3 or before leaves no room for a board name, as in "wb.p" (dot at 2) or "wb..p"
    // (dot at 3).
    if (dot <= 3 || boardName.isEmpty() || boardName.size() > 128 || !objects) {
        refuse(QStringLiteral("no such board"));
        return true;
    }
    Board *b = boardFor(objects, room, boardName);
    if (!b) {
        refuse(QStringLiteral("too many boards in this room"));
        return true;
    }
    const AmfValue a0 = args.value(0);
    // boardFor has already made the board, so nothing is left to do. This and "gp" come before the
    // check of the drawing right, so participants who may only watch can use them.
    if (op == QLatin1String("connect")) {
        reply.result();
        return true;
    }
    if (op == QLatin1String("gp")) {
        reply.result(AmfValue::integer(b->current()));
        return true;
    }
    static const QStringList edits = {
        QStringLiteral("p"),   QStringLiteral("ps"),  QStringLiteral("u"),  QStringLiteral("d"),
        QStringLiteral("bd"),  QStringLiteral("bm"),  QStringLiteral("r"),  QStringLiteral("br"),
        QStringLiteral("s"),   QStringLiteral("c"),   QStringLiteral("cp"), QStringLiteral("cpa"),
        QStringLiteral("cnp"), QStringLiteral("sps"), QStringLiteral("ud"), QStringLiteral("rd")};
    if (!edits.contains(op)) {
        refuse(QStringLiteral("no such board operation"));
        return true;
    }
    // The server decides who may change the board; a client's own switches prove nothing.
    if (!mayDraw) {
        refuse(QStringLiteral("no drawing right"));
        return true;
    }
    const int page = b->current();
    const QString pageObject = b->pageName(page);
    AmfValue answer;
    // The history holds the changes of shapes and page settings; page moves, new pages and the
    // removal of every page are not undone.
    static const QStringList undoable = {QStringLiteral("p"),   QStringLiteral("ps"), QStringLiteral("u"),
                                         QStringLiteral("d"),   QStringLiteral("bd"), QStringLiteral("bm"),
                                         QStringLiteral("r"),   QStringLiteral("br"), QStringLiteral("c"),
                                         QStringLiteral("cpa"), QStringLiteral("sps")};
    // "ud" and "rd" must stay out of the undoable list: recorded, their own writes would become a
    // new step and empty the redo list.
    if (undoable.contains(op))
        b->beginStep();
    if (op == QLatin1String("p")) {
        const auto tool = wholeNumber(a0);
        if (!tool || *tool < 0 || *tool >= TOOL_COUNT || !args.value(1).isArray()) {
            b->endStep();
            refuse(QStringLiteral("p takes a tool id and a list of entries"));
            return true;
        }
        answer = b->newShape(int(*tool), args.value(1), false);
    } else if (op == QLatin1String("ps")) {
        QList<AmfValue> ids;
        for (qsizetype i = 0; i < a0.itemCount(); ++i) {
            const AmfValue e = a0.at(i);
            const auto tool = wholeNumber(e.member(u"i"));
            // A bad tool id drops just that entry, so the list of ids can be shorter than the
            // request. An entry that meets a full page stays in it as null.
            if (!tool || *tool < 0 || *tool >= TOOL_COUNT)
                continue;
            ids.append(b->newShape(int(*tool), e.member(u"d"), true));
        }
        answer = AmfValue::strictArray(ids);
    } else if (op == QLatin1String("u")) {
        if (isShapeId(a0) && b->hasShape(a0.toString())) {
            const AmfValue entries = args.value(1);
            for (qsizetype i = 0; i < entries.itemCount(); ++i)
                b->writeProperty(pageObject, a0.toString(), entries.at(i).member(u"i"),
                                 entries.at(i).member(u"v"));
        }
    } else if (op == QLatin1String("d")) {
        if (isShapeId(a0))
            b->removeShape(page, a0.toString());
    } else if (op == QLatin1String("bd")) {
        for (qsizetype i = 0; i < a0.itemCount(); ++i) {
            if (isShapeId(a0.at(i)))
                b->removeShape(page, a0.at(i).toString());
        }
    } else if (op == QLatin1String("bm")) {
        // Adds the offset to properties 0 and 1: with dx 15, an "id.0" of 100 becomes 115. If
        // either offset is not finite, no shape is moved.
        const double dx = args.value(1).toDouble();
        const double dy = args.value(2).toDouble();
        if (std::isfinite(dx) && std::isfinite(dy)) {
            for (qsizetype i = 0; i < a0.itemCount(); ++i) {
                const AmfValue id = a0.at(i);
                if (!isShapeId(id) || !b->hasShape(id.toString()))
                    continue;
                const QString x = id.toString() + QStringLiteral(".0");
                const QString y = id.toString() + QStringLiteral(".1");
                const auto &s = b->page(page);
                b->write(pageObject, x, AmfValue::number(s.get(x).toDouble() + dx));
                b->write(pageObject, y, AmfValue::number(s.get(y).toDouble() + dy));
            }
        }
    } else if (op == QLatin1String("r")) {
        if (isShapeId(a0))
            b->toFront(page, a0.toString());
    } else if (op == QLatin1String("br")) {
        // Each id takes a higher depth than the one before, so the last in the list ends on top.
        for (qsizetype i = 0; i < a0.itemCount(); ++i) {
            if (isShapeId(a0.at(i)))
                b->toFront(page, a0.at(i).toString());
        }
    } else if (op == QLatin1String("s")) {
        const auto n = wholeNumber(a0);
        if (n) {
            const qint64 target = std::max<qint64>(0, *n);
            // Asking for the page just past the end creates it. With pages 0 to 2, target 3 adds
            // page 3 and moves there, 5 changes nothing, and -4 is taken as 0.
            if (target == b->count() && b->count() < MAX_PAGES)
                b->addPage(AmfValue::null());
            if (target < b->count())
                b->write(b->pagesName(), QStringLiteral("c"), AmfValue::integer(int(target)));
        }
    } else if (op == QLatin1String("c")) {
        b->clearPage(page);
    } else if (op == QLatin1String("cp")) {
        // Every page goes: one empty page is left, and it is the room's page.
        for (int n = 0; n < b->count(); ++n)
            b->clearPage(n);
        // Only the settings slots begin with "s"; "c" and "l" stay and are rewritten below.
        const QStringList keys = b->pagesStore().order;
        for (const QString &k : keys) {
            if (k.startsWith(QLatin1Char('s')))
                b->write(b->pagesName(), k, AmfValue());
        }
        b->write(b->pagesName(), QStringLiteral("c"), AmfValue::integer(0));
        b->write(b->pagesName(), QStringLiteral("l"), AmfValue::integer(1));
        // The cleared pages' objects stay; their numbers are given out again.
        while (b->count() > 1)
            b->pages().removeLast();
        // Nothing can bring the old shapes back, so depths count from 0 again.
        b->pages()[0].nextDepth = 0;
        // The steps name pages and shapes that are gone, and page numbers are given out again, so
        // an old step could otherwise write into a new page.
        b->clearHistory();
    } else if (op == QLatin1String("cpa")) {
        const auto n = wholeNumber(a0);
        if (n && *n >= 0 && *n < b->count())
            b->clearPage(int(*n));
    } else if (op == QLatin1String("cnp")) {
        if (b->count() < MAX_PAGES)
            b->addPage(a0);
    } else if (op == QLatin1String("sps")) {
        const auto n = wholeNumber(a0);
        const QString key = args.value(1).toString();
        if (n && args.value(1).isString() && !key.isEmpty()) {
            // -1 stands for the current page. Only the named setting is replaced, and the page's
            // other settings are written back with it.
            const int target = *n == -1 ? page : int(*n);
            if (target >= 0 && target < b->count()) {
                const QString slot = QLatin1Char('s') + QString::number(target);
                AmfValue settings = b->pagesStore().get(slot);
                if (!settings.isObject())
                    settings = AmfValue::object();
                settings.insert(key, args.value(2));
                b->write(b->pagesName(), slot, settings);
            }
        }
    } else if (op == QLatin1String("ud")) {
        b->undo();
    } else if (op == QLatin1String("rd")) {
        b->redo();
    }
    // Closes the step before delivery. For operations that opened none this does nothing.
    b->endStep();
    b->flush(m_holding);
    reply.result(answer);
    return true;
}

// Reports the store, so during a hold it can be ahead of what clients have received. "pages" holds
// the raw slots of the pages object, "page" those of the current page only. An unknown board gives
// an empty object and is not created.
QJsonObject KavantBoards::state(const QString &room, const QString &board) const
{
    const auto b = m_boards.value(room + QLatin1Char('\n') + board);
    if (!b)
        return {};
    QJsonObject pages;
    for (const QString &k : b->pagesStore().order)
        pages.insert(k, jsonOf(b->pagesStore().get(k)));
    QJsonObject page;
    const auto &s = b->page(b->current());
    for (const QString &k : s.order)
        page.insert(k, jsonOf(s.get(k)));
    return {{QStringLiteral("c"), b->current()},
            {QStringLiteral("l"), b->count()},
            {QStringLiteral("pages"), pages},
            {QStringLiteral("page"), page}};
}
