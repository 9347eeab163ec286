#pragma once
// Payload bytes for the transport's tests: no two nearby blocks alike, so a fragment put back
// in the wrong place or a block sealed under the wrong key shows.
#include <QByteArray>

inline QByteArray pattern(int size, int salt)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 131 + salt * 7 + (i >> 8)) & 0xff);
    return b;
}
