#pragma once

#include "rtmp/SharedObjectMessage.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>

class QTimer;

namespace rtmp {

class RtmpConnection;

// Client side of a remote shared object: a local copy of the slots kept in step with the
// server, change lists on every sync, change requests, messages to every member.
class SharedObject : public QObject
{
    Q_OBJECT
public:
    struct Change
    {
        QString code; // "clear", "change", "delete", "success", "reject"
        QString name;
        AmfValue oldValue; // "change" and "delete": the value before; undefined for a new slot
        bool hasOldValue = false;
        bool operator==(const Change &o) const = default;
    };

    explicit SharedObject(const QString &name, bool persistent = false, QObject *parent = nullptr);
    ~SharedObject() override;

    // Joins the object on a connection; the first sync follows the server's answer.
    bool connectTo(RtmpConnection *connection);
    // Leaves it; the local copy is kept, further changes stay local.
    void close();

    QString name() const { return m_name; }
    bool isConnected() const { return m_connected; }
    quint32 version() const { return m_version; }

    // The current slots as an object, in arrival order.
    AmfValue data() const;
    AmfValue property(const QString &name) const { return m_slots.value(name); }
    bool hasProperty(const QString &name) const { return m_slots.contains(name); }
    QStringList propertyNames() const { return m_order; }

    // Sets a slot locally and asks the server to take it; null or undefined deletes the slot.
    void setProperty(const QString &name, const AmfValue &value);
    // Calls handler on every member (this one included) with the arguments.
    void send(const QString &handler, const QList<AmfValue> &args = {});

    // Change requests go out at most fps times a second; 0 or less sends at the next turn of
    // the event loop.
    void setFps(double fps);
    double fps() const { return m_fps; }

    // Transport, for a connection other than NetConnection (and for tests).
    using Sender = std::function<void(const SharedObjectMessage &)>;
    void setSender(Sender sender) { m_sender = std::move(sender); }
    void join();
    void handleMessage(const SharedObjectMessage &message);

Q_SIGNALS:
    void sync(const QList<rtmp::SharedObject::Change> &changes);
    // A handler call from send(); the owner dispatches it through its own table of names.
    void messageReceived(const QString &handler, const QList<rtmp::AmfValue> &args);
    void status(const QString &code, const QString &level);

private:
    void store(const QString &key, const AmfValue &value);
    bool erase(const QString &key, AmfValue *old);
    void scheduleFlush();
    void flush();
    void transmit(const QList<SharedObjectEvent> &events);

    QString m_name;
    bool m_persistent;
    bool m_connected = false;
    bool m_joining = false;
    quint32 m_version = 0;
    QHash<QString, AmfValue> m_slots;
    QStringList m_order;
    QStringList m_dirty;               // slots changed locally, not yet sent
    QSet<QString> m_pending;           // sent, awaiting success or the server's value
    QList<SharedObjectEvent> m_outbox; // messages waiting for the flush
    double m_fps = 0;
    QTimer *m_timer;
    qint64 m_lastFlush = -1;
    Sender m_sender;
    QPointer<QObject> m_connection;
    QMetaObject::Connection m_link;
    QMetaObject::Connection m_statusLink;
};

} // namespace rtmp

Q_DECLARE_METATYPE(rtmp::SharedObject::Change)
