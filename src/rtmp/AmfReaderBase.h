#pragma once

#include "rtmp/AmfBudget.h"
#include "rtmp/AmfPrivate.h"
#include "rtmp/AmfValue.h"

#include <QList>
#include <QString>
#include <QVarLengthArray>

#include <iterator>

namespace rtmp {

// What the AMF0 and AMF3 decoders share: the input and position, the budget and limits, the
// sticky error, and the drivers that read one value, every value, or exactly one whole value.
// Reader supplies readValue(int depth) and a static kFormat naming it in error texts.
template <class Reader> class AmfReaderBase
{
public:
    AmfValue read()
    {
        if (hasError())
            return {};
        AmfValue v = self().readValue(0);
        if (hasError())
            return {};
        return v;
    }

    // Reads values until the end; empty with hasError() on failure.
    QList<AmfValue> readAll()
    {
        // Gathered on the stack, then moved into a list of the exact size in one allocation.
        QVarLengthArray<AmfValue, 32> values;
        while (!hasError() && !atEnd())
            values.append(read());
        if (hasError())
            return {};
        return QList<AmfValue>(std::make_move_iterator(values.begin()), std::make_move_iterator(values.end()));
    }

    bool atEnd() const { return m_pos >= m_data.size(); }
    qsizetype position() const { return m_pos; }
    qsizetype remaining() const { return m_data.size() - m_pos; }
    bool hasError() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }

    // Decodes exactly one value filling the whole of data.
    static AmfValue decode(const QByteArray &data, QString *error = nullptr,
                           const AmfLimits &limits = AmfLimits())
    {
        Reader r(data, 0, limits);
        AmfValue v = r.read();
        if (!r.hasError() && !r.atEnd())
            r.fail(QStringLiteral("%1 bytes after the value").arg(r.remaining()));
        if (error)
            *error = r.errorString();
        if (r.hasError())
            return {};
        return v;
    }

protected:
    AmfReaderBase(const QByteArray &data, qsizetype position, const AmfLimits &limits)
        : m_data(data), m_pos(qBound(qsizetype(0), position, data.size())), m_limits(limits)
    {
    }
    AmfReaderBase(const AmfReaderBase &other)
        : m_data(other.m_data), m_pos(other.m_pos), m_budget(other.m_budget), m_limits(other.m_limits),
          m_error(other.m_error), m_buffer(other.m_buffer)
    {
        if (m_buffer)
            m_buffer->ref.ref();
    }
    AmfReaderBase &operator=(const AmfReaderBase &other)
    {
        if (this != &other) {
            if (other.m_buffer)
                other.m_buffer->ref.ref();
            release();
            m_data = other.m_data;
            m_pos = other.m_pos;
            m_budget = other.m_budget;
            m_limits = other.m_limits;
            m_error = other.m_error;
            m_buffer = other.m_buffer;
        }
        return *this;
    }
    ~AmfReaderBase() { release(); }

    // What the string views of this message hold on to; null when the bytes are not the
    // reader's to share (raw data that someone else owns), and strings are then copied.
    detail::AmfRefCount *viewBuffer()
    {
        if (!m_buffer && m_data.data_ptr().d_ptr()) {
            m_buffer = AmfBuffer::create(m_data);
            m_buffer->ref.ref();
        }
        return m_buffer;
    }
    // Lets a reader over the same bytes share the views' buffer.
    void shareBuffer(detail::AmfRefCount *buffer)
    {
        if (buffer == m_buffer)
            return;
        if (buffer)
            buffer->ref.ref();
        release();
        m_buffer = buffer;
    }

    bool fail(const QString &what)
    {
        if (m_error.isEmpty())
            m_error =
                QStringLiteral("%1 at byte %2: %3").arg(QLatin1String(Reader::kFormat)).arg(m_pos).arg(what);
        return false;
    }
    bool failBudget(AmfBudget::Over over) { return fail(AmfBudget::describe(over, m_limits)); }
    bool failOver(AmfBudget::Over over) { return over == AmfBudget::Within || failBudget(over); }

    QByteArray m_data;
    qsizetype m_pos = 0;
    AmfBudget m_budget;
    AmfLimits m_limits;
    QString m_error;
    detail::AmfRefCount *m_buffer = nullptr;

private:
    void release()
    {
        if (m_buffer && !m_buffer->ref.deref())
            detail::destroyComplex(m_buffer);
        m_buffer = nullptr;
    }
    Reader &self() { return static_cast<Reader &>(*this); }
};

} // namespace rtmp
