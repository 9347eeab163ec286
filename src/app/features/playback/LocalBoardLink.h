#pragma once

#include "features/whiteboard/board/BoardLink.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>

namespace rtmp {
class SharedObject;
}

// The board of a replayed class, kept in the app alone: it answers the board's calls as the
// classroom server would ("wb.<room>.<op>" writing the pages object and one object per page),
// so the board draws replayed shapes and slides without a word to any server. Changes reach the
// board's objects on the next turn of the event loop, as the server's would.
class LocalBoardLink : public wb::BoardLink
{
    Q_OBJECT
public:
    static inline const QString ROOM = QStringLiteral("playback");
    explicit LocalBoardLink(QObject *parent = nullptr);
    ~LocalBoardLink() override;

    bool isConnected() const override { return true; }
    void call(const QString &name, const QList<wb::Value> &args, Reply reply = {}) override;
    rtmp::SharedObject *openSharedObject(const QString &name, bool persistent) override;

    // What the replay does to the board itself, as the room's server would do it.
    void selectPage(int page);
    // Every drawn shape of the current page goes, the pictures stay.
    void clearShapes();
    // The current page's shapes for which `which` holds (given the tool id and a property by
    // its index) go.
    void removeShapes(const std::function<bool(int tool, const std::function<wb::Value(int)> &property)> &which);

    int currentPage() const { return m_current; }
    int pageCount() const { return int(m_pages.size()); }
    // The shape ids on a page, in drawing order.
    QStringList shapesOn(int page) const;
    // Every call the board made, by operation, for the curious (tests, logs).
    QStringList operations;

private:
    struct Store
    {
        QHash<QString, wb::Value> slots;
        QStringList order;
        void set(const QString &key, const wb::Value &value);
    };
    void write(const QString &object, const QString &key, const wb::Value &value);
    void removeShape(int page, const QString &id);
    void flush();
    Store &storeOf(const QString &object);
    QString pageName(int page) const;

    QString m_prefix;
    Store m_pagesStore;
    QList<Store> m_pages;
    int m_current = 0;
    qint64 m_nextId = 0;
    qint64 m_nextDepth = 0;
    QHash<QString, QPointer<rtmp::SharedObject>> m_objects;
    QHash<QString, QList<QPair<QString, wb::Value>>> m_outbox;
    QStringList m_outboxOrder;
    bool m_flushQueued = false;
};
