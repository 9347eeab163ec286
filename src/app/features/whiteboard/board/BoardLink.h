#pragma once

#include "features/whiteboard/board/BoardValue.h"
#include "rtmp/NetConnection.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace rtmp {
class SharedObject;
} // namespace rtmp

namespace wb {

// The classroom connection as the board uses it: remote calls, shared objects, and its close.
class BoardLink : public QObject
{
    Q_OBJECT
public:
    using Reply = std::function<void(const Value &)>;
    using QObject::QObject;
    virtual bool isConnected() const = 0;
    // Without a reply the server is told not to answer.
    virtual void call(const QString &name, const QList<Value> &args, Reply reply = {}) = 0;
    // A shared object joined on this connection; the caller owns it.
    virtual rtmp::SharedObject *openSharedObject(const QString &name, bool persistent) = 0;

Q_SIGNALS:
    // "NetConnection.Connect.Closed".
    void closed();
};

// The link over the classroom's NetConnection.
class NetBoardLink : public BoardLink
{
    Q_OBJECT
public:
    explicit NetBoardLink(rtmp::NetConnection *connection, QObject *parent = nullptr);
    bool isConnected() const override;
    void call(const QString &name, const QList<Value> &args, Reply reply = {}) override;
    rtmp::SharedObject *openSharedObject(const QString &name, bool persistent) override;
    rtmp::NetConnection *connection() const { return m_nc; }

private:
    QPointer<rtmp::NetConnection> m_nc;
};

} // namespace wb
