#include "features/playback/LocalBoardLink.h"

#include "rtmp/SharedObject.h"

#include <QTimer>

#include <cmath>

using wb::Value;

namespace {
constexpr int MAX_PAGES = 200;
constexpr int MAX_SHAPES = 20000;
constexpr int MAX_PROPERTY_INDEX = 63;

bool isShapeId(const Value &v)
{
    return v.isString() && !v.toString().isEmpty() && v.toString().size() <= 32 &&
           !v.toString().contains(QLatin1Char('.'));
}
} // namespace

void LocalBoardLink::Store::set(const QString &key, const Value &value)
{
    if (value.isUndefined()) {
        if (slots.remove(key))
            order.removeOne(key);
        return;
    }
    if (!slots.contains(key))
        order.append(key);
    slots.insert(key, value);
}

LocalBoardLink::LocalBoardLink(QObject *parent)
    : wb::BoardLink(parent), m_prefix(QStringLiteral("wb.") + ROOM + QLatin1Char('.'))
{
    m_pages.append(Store());
    m_pagesStore.set(QStringLiteral("c"), Value::integer(0));
    m_pagesStore.set(QStringLiteral("l"), Value::integer(1));
}

LocalBoardLink::~LocalBoardLink() = default;

QString LocalBoardLink::pageName(int page) const
{
    return m_prefix + QLatin1Char('p') + QString::number(page);
}

LocalBoardLink::Store &LocalBoardLink::storeOf(const QString &object)
{
    if (object == m_prefix + QStringLiteral("pages"))
        return m_pagesStore;
    const int page = object.mid(m_prefix.size() + 1).toInt();
    return m_pages[qBound(0, page, int(m_pages.size()) - 1)];
}

QStringList LocalBoardLink::shapesOn(int page) const
{
    QStringList out;
    if (page < 0 || page >= m_pages.size())
        return out;
    for (const QString &k : m_pages.at(page).order)
        if (!k.contains(QLatin1Char('.')))
            out.append(k);
    return out;
}

void LocalBoardLink::write(const QString &object, const QString &key, const Value &value)
{
    Store &s = storeOf(object);
    if (!s.slots.contains(key) && value.isUndefined())
        return;
    s.set(key, value);
    m_outbox[object].append({key, value});
    if (!m_outboxOrder.contains(object))
        m_outboxOrder.append(object);
    if (!m_flushQueued) {
        m_flushQueued = true;
        QTimer::singleShot(0, this, &LocalBoardLink::flush);
    }
}

void LocalBoardLink::flush()
{
    m_flushQueued = false;
    const QStringList objects = m_outboxOrder;
    const auto outbox = m_outbox;
    m_outbox.clear();
    m_outboxOrder.clear();
    for (const QString &name : objects) {
        rtmp::SharedObject *so = m_objects.value(name);
        if (!so)
            continue;
        rtmp::SharedObjectMessage m;
        m.name = name;
        for (const auto &w : outbox.value(name)) {
            if (w.second.isUndefined())
                m.events.append({rtmp::SharedObjectEvent::Remove, w.first, {}, {}});
            else
                m.events.append({rtmp::SharedObjectEvent::Change, w.first, w.second, {}});
        }
        so->handleMessage(m);
    }
}

rtmp::SharedObject *LocalBoardLink::openSharedObject(const QString &name, bool persistent)
{
    auto *so = new rtmp::SharedObject(name, persistent);
    so->setSender([](const rtmp::SharedObjectMessage &) {});
    so->join();
    m_objects.insert(name, so);
    rtmp::SharedObjectMessage joined;
    joined.name = name;
    joined.events.append({rtmp::SharedObjectEvent::UseSuccess, {}, {}, {}});
    so->handleMessage(joined);
    // The joined object gets its slots as they stand, after the join's answer.
    QTimer::singleShot(0, this, [this, name] {
        rtmp::SharedObject *target = m_objects.value(name);
        if (!target)
            return;
        rtmp::SharedObjectMessage m;
        m.name = name;
        m.events.append({rtmp::SharedObjectEvent::Clear, {}, {}, {}});
        if (name == m_prefix + QStringLiteral("pages") || name.startsWith(m_prefix + QLatin1Char('p'))) {
            const Store &s = storeOf(name);
            for (const QString &k : s.order)
                m.events.append({rtmp::SharedObjectEvent::Change, k, s.slots.value(k), {}});
        }
        target->handleMessage(m);
    });
    return so;
}

void LocalBoardLink::removeShape(int page, const QString &id)
{
    Store &s = m_pages[page];
    if (!s.slots.contains(id))
        return;
    const QString object = pageName(page);
    const QString prefix = id + QLatin1Char('.');
    const QStringList keys = s.order;
    for (const QString &k : keys)
        if (k.startsWith(prefix))
            write(object, k, Value());
    write(object, id, Value());
}

void LocalBoardLink::call(const QString &name, const QList<Value> &args, Reply reply)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 3 || name.left(dot + 1) != m_prefix)
        return;
    const QString op = name.mid(dot + 1);
    operations.append(op);
    const Value a0 = args.value(0);
    const QString pagesName = m_prefix + QStringLiteral("pages");
    const QString page = pageName(m_current);
    Value answer;
    if (op == QLatin1String("p")) {
        const Value entries = args.value(1);
        if (!entries.isArray() || shapesOn(m_current).size() >= MAX_SHAPES)
            return;
        const QString id = QString::number(++m_nextId);
        write(page, id, Value::integer(int(a0.isString() ? a0.toString().toInt() : a0.toInt())));
        for (qsizetype i = 0; i < entries.itemCount(); ++i) {
            const Value e = entries.at(i);
            bool ok = false;
            const int index = e.member(u"i").toString().toInt(&ok);
            const Value v = e.member(u"v");
            if (!ok || index < 0 || index > MAX_PROPERTY_INDEX || index == 2 || v.isUndefined())
                continue;
            write(page, id + QLatin1Char('.') + QString::number(index), v);
        }
        write(page, id + QStringLiteral(".2"), Value::number(double(m_nextDepth++)));
        // No reply: a replayed shape is not the member's to select.
        return;
    }
    if (op == QLatin1String("u")) {
        if (isShapeId(a0) && m_pages[m_current].slots.contains(a0.toString())) {
            const Value entries = args.value(1);
            for (qsizetype i = 0; i < entries.itemCount(); ++i) {
                bool ok = false;
                const int index = entries.at(i).member(u"i").toString().toInt(&ok);
                if (ok && index >= 0 && index <= MAX_PROPERTY_INDEX && index != 2)
                    write(page, a0.toString() + QLatin1Char('.') + QString::number(index),
                          entries.at(i).member(u"v"));
            }
        }
    } else if (op == QLatin1String("d")) {
        if (isShapeId(a0))
            removeShape(m_current, a0.toString());
    } else if (op == QLatin1String("bd")) {
        for (qsizetype i = 0; i < a0.itemCount(); ++i)
            if (isShapeId(a0.at(i)))
                removeShape(m_current, a0.at(i).toString());
    } else if (op == QLatin1String("s")) {
        const double n = a0.isString() ? a0.toString().toDouble() : a0.toDouble();
        if (std::isfinite(n)) {
            const int target = std::max(0, int(n));
            // A page past the last one is made, with any page between.
            if (target >= m_pages.size() && target < MAX_PAGES) {
                while (m_pages.size() <= target)
                    m_pages.append(Store());
                write(pagesName, QStringLiteral("l"), Value::integer(int(m_pages.size())));
            }
            if (target < m_pages.size()) {
                m_current = target;
                write(pagesName, QStringLiteral("c"), Value::integer(target));
            }
        }
    } else if (op == QLatin1String("c")) {
        for (const QString &id : shapesOn(m_current))
            removeShape(m_current, id);
    } else if (op == QLatin1String("cp")) {
        for (int n = 0; n < m_pages.size(); ++n)
            for (const QString &id : shapesOn(n))
                removeShape(n, id);
        while (m_pages.size() > 1)
            m_pages.removeLast();
        m_current = 0;
        m_nextDepth = 0;
        write(pagesName, QStringLiteral("c"), Value::integer(0));
        write(pagesName, QStringLiteral("l"), Value::integer(1));
    } else if (op == QLatin1String("gp")) {
        answer = Value::integer(m_current);
    }
    if (reply)
        QTimer::singleShot(0, this, [reply, answer] { reply(answer); });
}

void LocalBoardLink::selectPage(int page)
{
    call(m_prefix + QStringLiteral("s"), {Value::integer(page)});
}

void LocalBoardLink::clearShapes()
{
    removeShapes([](int tool, const std::function<Value(int)> &) { return tool != 10; });
}

void LocalBoardLink::removeShapes(
    const std::function<bool(int tool, const std::function<Value(int)> &property)> &which)
{
    const Store &s = m_pages.at(m_current);
    for (const QString &id : shapesOn(m_current)) {
        const int tool = s.slots.value(id).toInt();
        const auto property = [&s, &id](int index) {
            return s.slots.value(id + QLatin1Char('.') + QString::number(index));
        };
        if (which(tool, property))
            removeShape(m_current, id);
    }
}
