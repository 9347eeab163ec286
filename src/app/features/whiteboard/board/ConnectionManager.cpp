#include "features/whiteboard/board/ConnectionManager.h"

#include "features/whiteboard/board/BoardDisplay.h"
#include "features/whiteboard/board/BoardLink.h"
#include "features/whiteboard/board/SelectionManager.h"
#include "features/whiteboard/board/ShapeManager.h"
#include "features/whiteboard/board/WhiteboardManager.h"

#include <QDateTime>

#include <algorithm>

namespace wb {

ConnectionManager::ConnectionManager(WhiteboardManager *owner) : m_owner(owner)
{
    m_settle.setSingleShot(true);
    QObject::connect(&m_settle, &QTimer::timeout, this, &ConnectionManager::settleQuietSlots);
}

ConnectionManager::~ConnectionManager()
{
    if (m_closedLink)
        QObject::disconnect(m_closedLink);
}

bool ConnectionManager::isConnected() const
{
    return m_link && m_link->isConnected() && !m_prefix.isEmpty();
}

void ConnectionManager::send(const QString &op, const QList<Value> &args,
                             std::function<void(const Value &)> reply)
{
    if (!isConnected())
        return;
    m_link->call(m_prefix + op, args, std::move(reply));
}

void ConnectionManager::connect(BoardLink *link, const QString &room)
{
    if (m_closedLink)
        QObject::disconnect(m_closedLink);
    m_link = link;
    if (link)
        m_closedLink = QObject::connect(link, &BoardLink::closed, this, [this] { m_owner->disconnect(); });
    m_prefix = QStringLiteral("wb.") + room + QLatin1Char('.');
    m_currentPageIndex = m_currentOwnPageIndex = m_pageLength = -1;
    if (link && link->isConnected())
        link->call(m_prefix + QStringLiteral("connect"), {});
    closePage();
    m_pages.reset();
    if (!link)
        return;
    m_pages = adopt(link->openSharedObject(m_prefix + QStringLiteral("pages"), true));
    QObject::connect(m_pages.get(), &rtmp::SharedObject::sync, this, &ConnectionManager::onPagesSync);
}

ConnectionManager::ObjectPtr ConnectionManager::adopt(rtmp::SharedObject *so)
{
    // Owned here as well, so that one not yet deleted goes with the board.
    if (so)
        so->setParent(this);
    return ObjectPtr(so);
}

void ConnectionManager::closePage()
{
    if (m_currentPage) {
        QObject::disconnect(m_currentPage.get(), nullptr, this, nullptr);
        m_currentPage->close();
        m_currentPage.reset();
    }
}

void ConnectionManager::disconnect()
{
    if (m_closedLink)
        QObject::disconnect(m_closedLink);
    m_link = nullptr;
    m_prefix.clear();
    closePage();
    if (m_pages) {
        QObject::disconnect(m_pages.get(), nullptr, this, nullptr);
        m_pages->close();
        m_pages.reset();
    }
    m_currentPageIndex = m_currentOwnPageIndex = m_pageLength = -1;
    dropOwnWrites();
    m_owner->getPageController()->dispatch(PageEvent{PageEvent::PAGE_CHANGE, -1, -1});
    m_owner->getPageController()->dispatch(PageEvent{PageEvent::PAGE_COUNT_CHANGE, -1, -1});
}

void ConnectionManager::onPagesSync(const QList<rtmp::SharedObject::Change> &changes)
{
    for (const auto &c : changes) {
        const QString &name = c.name;
        if (name == QLatin1String("c")) {
            const int page = int(toNumber(m_pages->property(name)));
            if (m_pages->hasProperty(name) && page != m_currentPageIndex)
                connectToPage(page);
        } else if (name == QLatin1String("l")) {
            m_pageLength = int(toNumber(m_pages->property(name)));
            if (m_owner->refreshPageNums)
                m_owner->refreshPageNums();
            m_owner->getPageController()->dispatch(
                PageEvent{PageEvent::PAGE_COUNT_CHANGE, m_currentPageIndex, getPagesLength()});
        } else if (m_currentPageIndex >= 0 &&
                   name == QStringLiteral("s") + QString::number(m_currentPageIndex)) {
            m_owner->getPageController()->dispatch(
                PageEvent{PageEvent::PAGE_SETTINGS, m_currentPageIndex, getPagesLength()});
        }
    }
}

void ConnectionManager::connectToPage(int page, bool force)
{
    if (page == m_currentPageIndex && !force)
        return;
    if (!m_link)
        return;
    m_firstSync = false;
    dropOwnWrites();
    closePage();
    m_currentPage =
        adopt(m_link->openSharedObject(m_prefix + QStringLiteral("p") + QString::number(page), true));
    QObject::connect(m_currentPage.get(), &rtmp::SharedObject::messageReceived, this,
                     [this](const QString &handler, const QList<rtmp::AmfValue> &) {
                         if (handler != QLatin1String("c"))
                             return;
                         dropOwnWrites();
                         if (ShapeManager *sm = m_owner->getShapeManager())
                             sm->clear();
                     });
    if (ShapeManager *sm = m_owner->getShapeManager())
        sm->clear();
    QObject::connect(m_currentPage.get(), &rtmp::SharedObject::sync, this, &ConnectionManager::onPageSync);
    m_currentPageIndex = m_currentOwnPageIndex = page;
    m_owner->getPageController()->dispatch(PageEvent{PageEvent::PAGE_CHANGE, page, m_pageLength});
}

void ConnectionManager::onPageSync(const QList<rtmp::SharedObject::Change> &changes)
{
    rtmp::SharedObject *so = m_currentPage.get();
    ShapeManager *sm = m_owner->getShapeManager();
    if (!so)
        return;
    // A full resynchronisation (an empty list, or one that starts again from a cleared copy):
    // every slot the object holds now is a change, and shapes it no longer holds go.
    const bool full = changes.isEmpty() || std::any_of(changes.cbegin(), changes.cend(), [](const auto &c) {
                          return c.code == QLatin1String("clear");
                      });
    QList<rtmp::SharedObject::Change> list;
    if (full) {
        const QStringList names = so->propertyNames();
        list.reserve(names.size());
        for (const QString &n : names)
            list.append({QStringLiteral("change"), n, {}, false});
    }
    const QList<rtmp::SharedObject::Change> &work = full ? list : changes;
    for (const auto &c : work) {
        const QString &slot = c.name;
        auto pending = m_syncIgnore.find(slot);
        if (pending != m_syncIgnore.end()) {
            const QString text = echoText(so->property(slot));
            // The server applies writes in order, so the echo of an own write ends the wait
            // for the older ones too (their echoes came, or the server folded them into this
            // one). A full resynchronisation carries final values only: it is swallowed only
            // when it is the member's latest write, which the member already sees.
            // An older own value is most likely the echo of that write with the newer ones on
            // their way; should they never come (the server folded them into a value of its
            // own), the slot gives way to the room's value once it has been quiet a while.
            // The echo of a write that awaited none ends the wait the same way, and applies.
            qsizetype at = -1;
            if (c.code == QLatin1String("change")) {
                if (full) {
                    at = pending->last().text == text ? pending->size() - 1 : -1;
                } else {
                    const auto hit = std::find_if(pending->cbegin(), pending->cend(),
                                                  [&text](const OwnWrite &w) { return w.text == text; });
                    at = hit == pending->cend() ? -1 : hit - pending->cbegin();
                }
            }
            if (at >= 0) {
                const bool apply = pending->at(at).applyEcho;
                pending->remove(0, at + 1);
                if (pending->isEmpty())
                    forgetPending(slot);
                else
                    m_pendingSince.insert(slot, QDateTime::currentMSecsSinceEpoch());
                if (!apply)
                    continue;
            } else {
                // Not one of ours: another member (or the server) settled the slot. Apply it,
                // and stop waiting for echoes that this value has overtaken.
                forgetPending(slot);
            }
        }
        if (!sm)
            continue;
        if (c.code == QLatin1String("change")) {
            // A slot the object holds is never undefined (that deletes it).
            const Value v = so->property(slot);
            if (!v.isUndefined())
                sm->sync(slot, v);
        } else if (c.code == QLatin1String("delete") && !slot.contains(QLatin1Char('.'))) {
            if (ShapeRef *s = sm->getShape(slot))
                sm->removeShape(s);
        }
    }
    if (full && sm) {
        const QList<ShapeRef *> shapes = sm->getShapes();
        for (ShapeRef *s : shapes) {
            if (!so->hasProperty(s->sID))
                sm->removeShape(s);
        }
    }
    if (sm)
        sm->updateAfterSync();
    if (!m_firstSync) {
        m_firstSync = true;
        if (m_owner->afterPageDisplayed)
            m_owner->afterPageDisplayed();
        if (m_pages && m_pages->hasProperty(QStringLiteral("s") + QString::number(m_currentPageIndex)))
            m_owner->getPageController()->dispatch(
                PageEvent{PageEvent::PAGE_SETTINGS, m_currentPageIndex, getPagesLength()});
    }
}

void ConnectionManager::registerIgnorableSync(const QString &slotName, const Value &value)
{
    // Nothing is sent while not connected, so no echo will come.
    if (!isConnected())
        return;
    m_syncIgnore[slotName].append({echoText(value)});
    m_pendingSince.insert(slotName, QDateTime::currentMSecsSinceEpoch());
    if (!m_settle.isActive())
        m_settle.start(SETTLE_MS);
}

void ConnectionManager::noteOwnWrite(const QString &slotName, const Value &value)
{
    const auto pending = m_syncIgnore.find(slotName);
    if (pending == m_syncIgnore.end() || !isConnected())
        return;
    pending->append({echoText(value), true});
    m_pendingSince.insert(slotName, QDateTime::currentMSecsSinceEpoch());
}

void ConnectionManager::forgetPending(const QString &slot)
{
    m_syncIgnore.remove(slot);
    m_pendingSince.remove(slot);
}

void ConnectionManager::settleQuietSlots()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    qint64 next = -1;
    QStringList quiet;
    for (auto it = m_pendingSince.cbegin(); it != m_pendingSince.cend(); ++it) {
        const qint64 due = it.value() + SETTLE_MS;
        if (due <= now)
            quiet.append(it.key());
        else if (next < 0 || due < next)
            next = due;
    }
    giveWayToRoom(quiet);
    if (next >= 0)
        m_settle.start(int(std::max<qint64>(1, next - now)));
}

void ConnectionManager::giveWayToRoom(const QStringList &slotNames)
{
    ShapeManager *sm = m_owner->getShapeManager();
    for (const QString &slot : slotNames) {
        forgetPending(slot);
        const Value v = m_currentPage ? m_currentPage->property(slot) : Value();
        if (sm && !v.isUndefined())
            sm->sync(slot, v);
    }
    if (sm && !slotNames.isEmpty())
        sm->updateAfterSync();
}

void ConnectionManager::resetSyncIgnore()
{
    // The board shows these own writes already; once no echo is awaited, one the server
    // refused or dropped (sent to a page the room had just left) would stay on show for good.
    giveWayToRoom(m_syncIgnore.keys());
}

void ConnectionManager::dropOwnWrites()
{
    m_syncIgnore.clear();
    m_pendingSince.clear();
}

namespace {
Value entriesValue(const QList<ConnectionManager::Entry> &entries)
{
    QList<Value> items;
    items.reserve(entries.size());
    for (const auto &e : entries)
        items.append(Value::object({{QStringLiteral("i"), e.i}, {QStringLiteral("v"), e.v}}));
    return Value::strictArray(items);
}
} // namespace

void ConnectionManager::createShape(const QString &toolId, const PropertyBag &bag)
{
    bool ok = false;
    const int id = toolId.toInt(&ok);
    WhiteboardTool *tool = ok ? m_owner->getToolManager()->getTool(id) : nullptr;
    if (!tool)
        return;
    QList<Entry> entries;
    const auto &props = tool->getPropertyBagSource();
    for (int i = 0; i < props.size(); ++i) {
        if (i == 2)
            continue; // the depth is the server's
        entries.append({QString::number(i), bag.getProperty(props.at(i).name)});
    }
    send(QStringLiteral("p"), {toolId, entriesValue(entries)}, [this](const Value &reply) {
        if (ShapeManager *sm = m_owner->getShapeManager())
            sm->stagedFocus(reply.toString());
    });
}

void ConnectionManager::updateShape(const QString &sID, const QList<Entry> &entries)
{
    send(QStringLiteral("u"), {sID, entriesValue(entries)});
}

void ConnectionManager::deleteShape(ShapeRef *shape)
{
    if (!isConnected() || !shape)
        return;
    if (shape->sprite)
        shape->sprite->setVisible(false);
    if (SelectionManager *sel = m_owner->getSelectionManager())
        sel->removeShapeFromFocus(shape);
    send(QStringLiteral("d"), {shape->sID});
}

void ConnectionManager::deleteShapes(const QList<ShapeRef *> &shapes)
{
    if (!isConnected())
        return;
    QList<Value> ids;
    QList<ShapeRef *> valid;
    for (ShapeRef *s : shapes) {
        if (!s)
            continue;
        ids.append(s->sID);
        valid.append(s);
        if (s->sprite)
            s->sprite->setVisible(false);
    }
    if (SelectionManager *sel = m_owner->getSelectionManager()) {
        for (ShapeRef *s : std::as_const(valid))
            sel->removeShapeFromFocus(s);
    }
    send(QStringLiteral("bd"), {Value::strictArray(ids)});
}

void ConnectionManager::batchDrag(const QStringList &sIDs, double dx, double dy)
{
    QList<Value> ids;
    for (const QString &s : sIDs)
        ids.append(s);
    send(QStringLiteral("bm"), {Value::strictArray(ids), Value::number(dx), Value::number(dy)});
}

void ConnectionManager::paste(const QList<PasteEntry> &entries)
{
    QList<Value> items;
    for (const auto &e : entries)
        items.append(Value::object(
            {{QStringLiteral("i"), Value::integer(e.i)}, {QStringLiteral("d"), Value::object(e.d)}}));
    send(QStringLiteral("ps"), {Value::strictArray(items)}, [this](const Value &reply) {
        if (!isConnected())
            return;
        QStringList ids;
        for (qsizetype i = 0; i < reply.itemCount(); ++i)
            ids.append(reply.at(i).toString());
        if (ShapeManager *sm = m_owner->getShapeManager())
            sm->stagedFocusMultiple(ids);
    });
}

void ConnectionManager::bringToFront(ShapeRef *shape)
{
    if (shape)
        send(QStringLiteral("r"), {shape->sID});
}

bool ConnectionManager::bringManyToFront(const QList<ShapeRef *> &shapes)
{
    if (!isConnected())
        return true;
    if (std::any_of(shapes.cbegin(), shapes.cend(), [](ShapeRef *s) { return s == nullptr; })) {
        qWarning("bringManyToFront array contained a non ShapeRef object");
        return false;
    }
    QList<ShapeRef *> sorted = shapes;
    std::stable_sort(sorted.begin(), sorted.end(), [](ShapeRef *a, ShapeRef *b) {
        return toNumber(a->propertyBag.getProperty(QStringLiteral("depth"))) <
               toNumber(b->propertyBag.getProperty(QStringLiteral("depth")));
    });
    QList<Value> ids;
    for (ShapeRef *s : std::as_const(sorted))
        ids.append(s->sID);
    send(QStringLiteral("br"), {Value::strictArray(ids)});
    return true;
}

void ConnectionManager::setPageSetting(int page, const QString &key, const Value &value)
{
    send(QStringLiteral("sps"), {Value::integer(page), key, value});
}

void ConnectionManager::createPage(const Value &settings)
{
    send(QStringLiteral("cnp"), {settings.isUndefined() ? Value::null() : settings});
}

void ConnectionManager::globalUndo()
{
    send(QStringLiteral("ud"), {});
}

void ConnectionManager::globalRedo()
{
    send(QStringLiteral("rd"), {});
}

void ConnectionManager::clearPages()
{
    send(QStringLiteral("cp"), {});
}

void ConnectionManager::clearPageAt(int page)
{
    send(QStringLiteral("cpa"), {Value::integer(page)});
}

void ConnectionManager::clear()
{
    send(QStringLiteral("c"), {});
}

Value ConnectionManager::getPageSettings(int page) const
{
    if (!isConnected() || !m_pages)
        return Value::null();
    const QString slot = QStringLiteral("s") + QString::number(page);
    return m_pages->hasProperty(slot) ? m_pages->property(slot) : Value::null();
}

void ConnectionManager::setSelectedPage(int page)
{
    send(QStringLiteral("s"), {Value::integer(std::max(page, 0))});
}

void ConnectionManager::setSelectedOwnPage(int page, bool force)
{
    if (page == m_pageLength)
        page = m_pageLength - 1;
    if (page < 0)
        page = 0;
    connectToPage(page, force);
}

void ConnectionManager::gobackToCurrentGlobalPage()
{
    send(QStringLiteral("gp"), {}, [this](const Value &reply) {
        if (reply.isNumber() || reply.isString())
            setSelectedOwnPage(int(toNumber(reply)));
    });
}

} // namespace wb
