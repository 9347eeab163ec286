/*
 * Plays the room server for whiteboard tests: calls the board makes are appended to a list, and
 * shared-object messages are built by the test and handed to the object's handleMessage. The
 * helpers that change slots, resync or send a message build an event list and pass it on through
 * deliver. BoardFixture joins such a link to a board with an offscreen display and, unless told
 * otherwise, shows it a page whose slots then become shapes. Calls made while joining are cleared
 * at the end of its constructor, so a test starts with an empty list.
 */
#pragma once

#include "features/whiteboard/board/BoardLink.h"
#include "features/whiteboard/board/OffscreenDisplay.h"
#include "features/whiteboard/board/ShapeManager.h"
#include "features/whiteboard/board/WhiteboardManager.h"
#include "rtmp/SharedObject.h"

#include <QHash>
#include <QPointer>

// A classroom connection that keeps the board's calls and lets a test speak as the server on
// the board's shared objects.
class FakeBoardLink : public wb::BoardLink
{
public:
    struct Call
    {
        QString name;
        QList<wb::Value> args;
        Reply reply;
    };
    using Slot = QPair<QString, wb::Value>;

    bool isConnected() const override { return connected; }
    void call(const QString &name, const QList<wb::Value> &args, Reply reply = {}) override
    {
        calls.append({name, args, reply});
    }
    rtmp::SharedObject *openSharedObject(const QString &name, bool persistent) override
    {
        auto *so = new rtmp::SharedObject(name, persistent);
        // What the board sends through the object itself is dropped; just the calls made through
        // call() are kept.
        so->setSender([](const rtmp::SharedObjectMessage &) {});
        so->join();
        opened.append(name);
        // Has to come before deliver, which looks the object up by name. The QPointer turns null
        // once the object is deleted, and deliver then skips it.
        objects.insert(name, so);
        deliver(name, {{rtmp::SharedObjectEvent::UseSuccess, {}, {}, {}}});
        return so;
    }

    void deliver(const QString &name, const QList<rtmp::SharedObjectEvent> &events)
    {
        rtmp::SharedObjectMessage m;
        m.name = name;
        m.events = events;
        if (rtmp::SharedObject *so = objects.value(name))
            so->handleMessage(m);
    }
    // Slot changes in one message; an undefined value deletes the slot.
    void change(const QString &name, const QList<Slot> &slots)
    {
        QList<rtmp::SharedObjectEvent> events;
        for (const Slot &s : slots) {
            if (s.second.isUndefined())
                events.append({rtmp::SharedObjectEvent::Remove, s.first, {}, {}});
            else
                events.append({rtmp::SharedObjectEvent::Change, s.first, s.second, {}});
        }
        deliver(name, events);
    }
    // The leading Clear drops the slots that are not listed, where change leaves them alone. An
    // undefined value is not turned into a removal here.
    void resync(const QString &name, const QList<Slot> &slots)
    {
        QList<rtmp::SharedObjectEvent> events{{rtmp::SharedObjectEvent::Clear, {}, {}, {}}};
        for (const Slot &s : slots)
            events.append({rtmp::SharedObjectEvent::Change, s.first, s.second, {}});
        deliver(name, events);
    }
    void message(const QString &name, const QString &handler)
    {
        deliver(name, {{rtmp::SharedObjectEvent::SendMessage, handler, {}, {}}});
    }
    void close() { Q_EMIT closed(); }

    QStringList callNames() const
    {
        QStringList out;
        for (const Call &c : calls)
            out.append(c.name);
        return out;
    }

    bool connected = true;
    QList<Call> calls;
    QStringList opened;
    QHash<QString, QPointer<rtmp::SharedObject>> objects;
};

// A board with an offscreen drawing area, connected to room "r" and showing page 0.
struct BoardFixture
{
    BoardFixture(bool joinPage = true)
    {
        board.registerDrawingArea(&display, 800, 600);
        board.connectAs(&link, QStringLiteral("r"));
        if (joinPage)
            link.change(QStringLiteral("wb.r.pages"), {{QStringLiteral("c"), 0}, {QStringLiteral("l"), 1}});
        link.calls.clear();
    }
    wb::ShapeManager *table() { return board.getShapeManager(); }
    void page(const QList<FakeBoardLink::Slot> &slots) { link.change(pageName(), slots); }
    QString pageName()
    {
        return QStringLiteral("wb.r.p") + QString::number(board.getConnectionManager()->getSelectedPage());
    }
    // A drawn rectangle with that sID and depth.
    void rectangle(const QString &id, int depth, double x = 10)
    {
        // The bare id slot holds the tool number and ".n" the property at index n: rectangle("A",
        // 5) writes A = 2, A.0 = 10 and A.2 = 5. One message carries them all, so the shape
        // arrives complete.
        page({{id, 2},
              {id + QStringLiteral(".0"), x},
              {id + QStringLiteral(".1"), 20},
              {id + QStringLiteral(".2"), depth},
              {id + QStringLiteral(".3"), 30},
              {id + QStringLiteral(".4"), 40},
              {id + QStringLiteral(".5"), 1},
              {id + QStringLiteral(".6"), 0},
              {id + QStringLiteral(".7"), -1}});
    }
    QStringList order() const
    {
        QStringList out;
        for (wb::ShapeRef *s : board.getShapeManager()->displayOrder())
            out.append(s->sID);
        return out;
    }

    // Declared before the board, which is given pointers to the link and the display: members are
    // destroyed in reverse order, so the board goes first.
    FakeBoardLink link;
    wb::OffscreenDisplay display{QSizeF(800, 600)};
    wb::WhiteboardManager board;
};
