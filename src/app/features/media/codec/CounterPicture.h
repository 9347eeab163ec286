#pragma once

#include <QImage>

// The synthetic camera's picture: a moving colour bar over a grey ground and a frame counter
// burned in as a row of 16 black or white cells, big enough to survive compression and scaling,
// so that whoever shows the picture can read back which frame it is.
namespace CounterPicture {

constexpr int Bits = 16;

QImage draw(int width, int height, quint32 counter);
// The counter of a picture made by draw(), scaled or not; -1 when the marks are not there.
qint64 read(const QImage &picture);

} // namespace CounterPicture
