#pragma once

// Shared check of the AMF fuzz targets: hostile input must end in an error, and what decodes must
// encode to bytes that decode and encode again to the very same bytes. Decoded values are also
// described, compared, copied on write and released, as the library's users do.
#include "rtmp/AmfValue.h"

#include <QByteArray>
#include <QList>

#include <cstdlib>

// lossless: a first decode and encode keep every detail (AMF3); AMF0 turns integers into numbers.
template <typename Reader, typename Writer, bool lossless> void checkAmfRoundTrip(const QByteArray &input)
{
    Reader reader(input);
    QList<rtmp::AmfValue> values = reader.readAll();
    if (reader.hasError()) {
        if (reader.errorString().isEmpty() || !values.isEmpty())
            std::abort();
        return;
    }
    for (const rtmp::AmfValue &v : values)
        (void)v.toDebugString();

    Writer first;
    for (const rtmp::AmfValue &v : values)
        first.write(v);
    if (first.hasError())
        return; // a name the input stretched past 64 KiB, or a repeat past AMF0's references
    Reader again(first.data());
    QList<rtmp::AmfValue> back = again.readAll();
    if (again.hasError() || back.size() != values.size())
        std::abort();
    Writer second;
    for (const rtmp::AmfValue &v : back)
        second.write(v);
    if (second.data() != first.data())
        std::abort();
    // Two decodes of the same bytes share no instance, so this compares every value in full.
    Reader third(second.data());
    const QList<rtmp::AmfValue> other = third.readAll();
    if (third.hasError() || other != back)
        std::abort();
    if (lossless && values != back)
        std::abort();
    // A changed copy leaves the original as it was.
    for (qsizetype i = 0; i < back.size(); ++i) {
        const rtmp::AmfValue &v = back.at(i);
        if (!v.isComplex())
            continue;
        rtmp::AmfValue copy = v;
        copy.insert(QStringLiteral("fuzz"), v);
        if (copy == v || v != other.at(i))
            std::abort();
    }
    // Release in another order than the decoder built them: the first decode last.
    back.clear();
    values.clear();
}
