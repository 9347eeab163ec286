#include "rtmp/SharedObjectMessage.h"

#include "rtmp/Amf0.h"
#include "rtmp/Amf3.h"

#include <QDebug>

namespace rtmp {

namespace {

void writeValue(Amf0Writer &w, const AmfValue &v, bool amf3Form)
{
    w.setAmf3Switch(amf3Form);
    w.write(v);
}

QByteArray eventBody(const SharedObjectEvent &ev, bool amf3Form)
{
    Amf0Writer w;
    switch (ev.type) {
    case SharedObjectEvent::Change:
    case SharedObjectEvent::RequestChange:
        w.writeShortString(ev.key);
        writeValue(w, ev.value, amf3Form);
        break;
    case SharedObjectEvent::Success:
    case SharedObjectEvent::Remove:
    case SharedObjectEvent::RequestRemove:
        w.writeShortString(ev.key);
        break;
    case SharedObjectEvent::SendMessage:
        w.write(AmfValue(ev.key)); // the handler name is always a plain AMF0 string
        for (const AmfValue &a : ev.args)
            writeValue(w, a, amf3Form);
        break;
    case SharedObjectEvent::Status:
        w.writeShortString(ev.key);
        w.writeShortString(ev.value.toString());
        break;
    default:
        break; // Use, Release, Clear, UseSuccess carry nothing
    }
    return w.takeData();
}

// Reads one value of a body: AMF0 (which may switch to AMF3), or AMF3 throughout when the
// message's format byte says so.
class BodyReader
{
public:
    BodyReader(const QByteArray &body, bool rawAmf3, const AmfLimits &limits)
        : m_body(body), m_raw3(rawAmf3), m_limits(limits), m_amf0(body, 0, limits)
    {
    }
    bool atEnd() const { return m_amf0.atEnd(); }
    bool readKey(QString *key) { return m_amf0.readShortString(key); }
    bool readValue(AmfValue *value)
    {
        if (!m_raw3) {
            *value = m_amf0.read();
            return !m_amf0.hasError();
        }
        Amf3Reader r(m_body, m_amf0.position(), m_limits);
        *value = r.read();
        if (r.hasError()) {
            m_error = r.errorString();
            return false;
        }
        QByteArray skip;
        return m_amf0.readRaw(r.position() - m_amf0.position(), &skip);
    }
    QString errorString() const { return m_error.isEmpty() ? m_amf0.errorString() : m_error; }

private:
    QByteArray m_body;
    bool m_raw3;
    AmfLimits m_limits;
    Amf0Reader m_amf0;
    QString m_error;
};

bool failWith(QString *error, const QString &text)
{
    if (error)
        *error = QStringLiteral("shared object message: ") + text;
    return false;
}

} // namespace

QByteArray SharedObjectMessage::encode(bool amf3Form) const
{
    Amf0Writer w;
    if (amf3Form)
        w.writeU8(0);
    w.writeShortString(name);
    w.writeU32(version);
    w.writeU32(persistent ? 2 : 0);
    w.writeU32(0);
    for (const SharedObjectEvent &ev : events) {
        const QByteArray body = eventBody(ev, amf3Form);
        w.writeU8(ev.type);
        w.writeU32(quint32(body.size()));
        w.writeRaw(body);
    }
    return w.takeData();
}

bool SharedObjectMessage::decode(const QByteArray &payload, bool amf3Form, SharedObjectMessage *out,
                                 QString *error, const AmfLimits &limits)
{
    *out = {};
    Amf0Reader r(payload, 0, limits);
    bool raw3 = false;
    if (amf3Form) {
        quint8 format = 0;
        if (!r.readU8(&format))
            return failWith(error, QStringLiteral("empty"));
        if (format != 0 && format != 3)
            return failWith(error, QStringLiteral("unknown format byte %1").arg(format));
        raw3 = format == 3;
    }
    quint32 flags = 0;
    quint32 reserved = 0;
    if (!r.readShortString(&out->name) || !r.readU32(&out->version) || !r.readU32(&flags) ||
        !r.readU32(&reserved))
        return failWith(error, QStringLiteral("truncated header"));
    if (out->name.isEmpty())
        return failWith(error, QStringLiteral("no object name"));
    out->persistent = flags & 2;
    while (!r.atEnd()) {
        quint8 type = 0;
        quint32 size = 0;
        if (!r.readU8(&type) || !r.readU32(&size))
            return failWith(error, QStringLiteral("truncated event header"));
        if (qint64(size) > r.remaining())
            return failWith(error, QStringLiteral("event of %1 bytes beyond the message").arg(size));
        QByteArray body;
        r.readRaw(size, &body);
        BodyReader b(body, raw3, limits);
        const auto t = SharedObjectEvent::Type(type);
        switch (type) {
        case SharedObjectEvent::Use:
        case SharedObjectEvent::Release:
        case SharedObjectEvent::Clear:
        case SharedObjectEvent::UseSuccess:
            out->events.append({t, {}, {}, {}});
            break;
        case SharedObjectEvent::Change:
        case SharedObjectEvent::RequestChange:
            // One event may carry several key/value pairs (a whole initial state).
            do {
                SharedObjectEvent ev{t, {}, {}, {}};
                if (!b.readKey(&ev.key) || !b.readValue(&ev.value))
                    return failWith(error, b.errorString());
                out->events.append(ev);
            } while (!b.atEnd());
            break;
        case SharedObjectEvent::Success:
        case SharedObjectEvent::Remove:
        case SharedObjectEvent::RequestRemove: {
            SharedObjectEvent ev{t, {}, {}, {}};
            if (!b.readKey(&ev.key))
                return failWith(error, QStringLiteral("event without a slot name"));
            out->events.append(ev);
            break;
        }
        case SharedObjectEvent::SendMessage: {
            SharedObjectEvent ev{t, {}, {}, {}};
            AmfValue handler;
            if (!b.readValue(&handler) || !handler.isString())
                return failWith(error, QStringLiteral("message without a handler name"));
            ev.key = handler.toString();
            while (!b.atEnd()) {
                AmfValue arg;
                if (!b.readValue(&arg))
                    return failWith(error, b.errorString());
                ev.args.append(arg);
            }
            out->events.append(ev);
            break;
        }
        case SharedObjectEvent::Status: {
            SharedObjectEvent ev{t, {}, {}, {}};
            QString level;
            if (!b.readKey(&ev.key))
                return failWith(error, QStringLiteral("status without a code"));
            if (!b.atEnd() && b.readKey(&level))
                ev.value = AmfValue(level);
            out->events.append(ev);
            break;
        }
        default:
            break; // unknown events are skipped by their length
        }
    }
    return true;
}

QDebug operator<<(QDebug debug, const SharedObjectMessage &m)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "SharedObjectMessage(" << m.name << " v" << m.version
                    << (m.persistent ? " persistent" : "");
    for (const SharedObjectEvent &ev : m.events) {
        debug << " [" << int(ev.type) << ' ' << ev.key;
        if (!ev.value.isUndefined())
            debug << '=' << ev.value.toDebugString();
        for (const AmfValue &a : ev.args)
            debug << ' ' << a.toDebugString();
        debug << ']';
    }
    debug << ')';
    return debug;
}

} // namespace rtmp
