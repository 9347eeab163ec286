#pragma once

// Shared check of the AMF fuzz targets: hostile input must end in an error, and what decodes must
// encode to bytes that decode and encode again to the very same bytes.
#include "rtmp/AmfValue.h"

#include <QByteArray>
#include <QList>

#include <cstdlib>

template <typename Reader, typename Writer> void checkAmfRoundTrip(const QByteArray &input)
{
    Reader reader(input);
    const QList<rtmp::AmfValue> values = reader.readAll();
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
        return; // a name the input stretched past 64 KiB (e.g. invalid UTF-8 replaced)
    Reader again(first.data());
    const QList<rtmp::AmfValue> back = again.readAll();
    if (again.hasError() || back.size() != values.size())
        std::abort();
    Writer second;
    for (const rtmp::AmfValue &v : back)
        second.write(v);
    if (second.data() != first.data())
        std::abort();
}
