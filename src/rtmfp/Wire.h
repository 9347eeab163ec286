#pragma once
// Bounded big-endian reading and writing, variable-length unsigned integers and option lists.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace rtmfp {

class Reader
{
public:
    explicit Reader(QByteArrayView data) : m_data(data) {}
    bool u8(quint8 &v);
    bool u16(quint16 &v);
    bool u32(quint32 &v);
    // At most 9 bytes (63 bits): longer or overflowing forms are refused.
    bool vlu(quint64 &v);
    bool bytes(qsizetype n, QByteArray &out);
    // A vlu length followed by that many bytes.
    bool counted(QByteArray &out);
    QByteArray rest();
    qsizetype remaining() const { return m_data.size() - m_pos; }
    bool atEnd() const { return m_pos >= m_data.size(); }

private:
    QByteArrayView m_data;
    qsizetype m_pos = 0;
};

void putU8(QByteArray &out, quint8 v);
void putU16(QByteArray &out, quint16 v);
void putU32(QByteArray &out, quint32 v);
void putVlu(QByteArray &out, quint64 v);
void putCounted(QByteArray &out, QByteArrayView bytes);

struct Option
{
    quint64 type = 0;
    QByteArray value;
};

// An option: vlu length of (type + value), vlu type, value.
void putOption(QByteArray &out, quint64 type, QByteArrayView value);
// Reads options to the end of the reader, or up to a zero-length marker when markerEnds.
bool readOptions(Reader &r, QList<Option> &out, bool markerEnds);
const Option *findOption(const QList<Option> &options, quint64 type);

} // namespace rtmfp
