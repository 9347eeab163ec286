#pragma once

// Internal to the AMF decoders.
#include "rtmp/AmfValue.h"

namespace rtmp {

// The size of a complete decoded instance as a tree: what a reference to it costs.
struct AmfWeight
{
    qsizetype values = 0;
    qsizetype bytes = 0;
    int height = 0; // levels of nesting, 0 for a date, an XML text or a byte array
};

// What a reader has decoded so far, every reference counted as a copy of what it refers to. One
// budget spans a message: the AMF3 reader behind an AMF0 switch takes it over and hands it back.
struct AmfBudget
{
    enum Over
    {
        Within,
        Depth,
        Values,
        Bytes
    };
    qsizetype values = 0;
    qsizetype bytes = 0;
    int reach = 0; // deepest nesting level reached

    struct Mark
    {
        qsizetype values;
        qsizetype bytes;
        int outerReach;
        int level;
    };
    // An inline instance at nesting level `level` (1 at the top) starts; it is already counted.
    Mark open(int level)
    {
        const Mark m{values - 1, bytes, reach, level};
        reach = level;
        return m;
    }
    AmfWeight close(const Mark &m)
    {
        const AmfWeight w{values - m.values, bytes - m.bytes, reach - m.level + 1};
        reach = qMax(reach, m.outerReach);
        return w;
    }
    Over spend(qsizetype n, const AmfLimits &limits)
    {
        bytes += n;
        return bytes > limits.maxExpandedBytes ? Bytes : Within;
    }
    // A reference standing at nesting level `level`, already counted as one value.
    Over refer(const AmfWeight &w, int level, const AmfLimits &limits)
    {
        const int deepest = level + w.height - 1;
        if (deepest > limits.maxDepth)
            return Depth;
        reach = qMax(reach, deepest);
        values += w.values - 1;
        if (values > limits.maxValues)
            return Values;
        return spend(w.bytes, limits);
    }
    static QString describe(Over over, const AmfLimits &limits)
    {
        switch (over) {
        case Depth:
            return QStringLiteral("nested deeper than %1 through a reference").arg(limits.maxDepth);
        case Values:
            return QStringLiteral("more than %1 values through references").arg(limits.maxValues);
        case Bytes:
            return QStringLiteral("more than %1 bytes of text and data").arg(limits.maxExpandedBytes);
        case Within:
            break;
        }
        return {};
    }
};

} // namespace rtmp
