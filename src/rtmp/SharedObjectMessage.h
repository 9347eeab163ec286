#pragma once

#include "rtmp/AmfValue.h"

#include <QList>
#include <QString>

namespace rtmp {

// One event inside a shared-object message (message types 16 and 19).
struct SharedObjectEvent
{
    enum Type : quint8
    {
        Use = 1,            // client joins
        Release = 2,        // client leaves
        RequestChange = 3,  // client asks to set a slot
        Change = 4,         // server: a slot has a new value
        Success = 5,        // server: the client's own change was accepted
        SendMessage = 6,    // a handler call relayed to every member
        Status = 7,         // server: error/status (key = code, value = level)
        Clear = 8,          // server: drop all local slots
        Remove = 9,         // server: a slot was deleted
        RequestRemove = 10, // client asks to delete a slot
        UseSuccess = 11,    // server: the join succeeded
    };

    Type type = Use;
    QString key;          // slot name, handler name (SendMessage) or status code
    AmfValue value;       // slot value (Change, RequestChange) or status level
    QList<AmfValue> args; // SendMessage arguments

    bool operator==(const SharedObjectEvent &o) const
    {
        return type == o.type && key == o.key && value == o.value && args == o.args;
    }
};

struct SharedObjectMessage
{
    QString name;
    quint32 version = 0;
    bool persistent = false;
    QList<SharedObjectEvent> events;

    // amf3Form: the type 16 layout with its leading format byte; values then travel as AMF3
    // behind the AMF0 switch marker, which readers of either form accept.
    QByteArray encode(bool amf3Form) const;
    // Every length is checked against the bytes that remain; values go through the AMF limits.
    static bool decode(const QByteArray &payload, bool amf3Form, SharedObjectMessage *out, QString *error,
                       const AmfLimits &limits = {});

    bool operator==(const SharedObjectMessage &o) const
    {
        return name == o.name && version == o.version && persistent == o.persistent && events == o.events;
    }
};

QDebug operator<<(QDebug debug, const SharedObjectMessage &message);

} // namespace rtmp
