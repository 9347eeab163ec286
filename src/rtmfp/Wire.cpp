#include "rtmfp/Wire.h"

namespace rtmfp {

bool Reader::u8(quint8 &v)
{
    if (remaining() < 1)
        return false;
    v = quint8(m_data[m_pos++]);
    return true;
}

bool Reader::u16(quint16 &v)
{
    if (remaining() < 2)
        return false;
    v = quint16((quint8(m_data[m_pos]) << 8) | quint8(m_data[m_pos + 1]));
    m_pos += 2;
    return true;
}

bool Reader::u32(quint32 &v)
{
    if (remaining() < 4)
        return false;
    v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | quint8(m_data[m_pos + i]);
    m_pos += 4;
    return true;
}

bool Reader::vlu(quint64 &v)
{
    v = 0;
    for (int i = 0; i < 9; ++i) {
        quint8 b;
        if (!u8(b))
            return false;
        v = (v << 7) | (b & 0x7f);
        if (!(b & 0x80))
            return true;
    }
    return false;
}

bool Reader::bytes(qsizetype n, QByteArray &out)
{
    if (n < 0 || n > remaining())
        return false;
    out = m_data.sliced(m_pos, n).toByteArray();
    m_pos += n;
    return true;
}

bool Reader::counted(QByteArray &out)
{
    quint64 n;
    if (!vlu(n) || n > quint64(remaining()))
        return false;
    return bytes(qsizetype(n), out);
}

QByteArray Reader::rest()
{
    QByteArray out = m_data.sliced(m_pos).toByteArray();
    m_pos = m_data.size();
    return out;
}

void putU8(QByteArray &out, quint8 v) { out.append(char(v)); }

void putU16(QByteArray &out, quint16 v)
{
    out.append(char(v >> 8));
    out.append(char(v));
}

void putU32(QByteArray &out, quint32 v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.append(char(v >> s));
}

void putVlu(QByteArray &out, quint64 v)
{
    char tmp[10];
    int n = 0;
    do {
        tmp[n++] = char(v & 0x7f);
        v >>= 7;
    } while (v);
    for (int i = n - 1; i >= 0; --i)
        out.append(char(tmp[i] | (i ? 0x80 : 0)));
}

void putCounted(QByteArray &out, QByteArrayView bytes)
{
    putVlu(out, quint64(bytes.size()));
    out.append(bytes);
}

void putOption(QByteArray &out, quint64 type, QByteArrayView value)
{
    QByteArray body;
    putVlu(body, type);
    body.append(value);
    putCounted(out, body);
}

bool readOptions(Reader &r, QList<Option> &out, bool markerEnds)
{
    while (!r.atEnd()) {
        QByteArray body;
        if (!r.counted(body))
            return false;
        if (body.isEmpty()) {
            if (markerEnds)
                return true;
            continue;
        }
        Reader b(body);
        Option o;
        if (!b.vlu(o.type))
            return false;
        o.value = b.rest();
        out.append(o);
    }
    return !markerEnds;
}

const Option *findOption(const QList<Option> &options, quint64 type)
{
    for (const Option &o : options)
        if (o.type == type)
            return &o;
    return nullptr;
}

} // namespace rtmfp
