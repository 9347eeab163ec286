#include "features/media/codec/CounterPicture.h"

#include <QPainter>

namespace CounterPicture {

namespace {
// The top band holds two guard cells (white, black) and then the bits, most significant first.
constexpr int Cells = Bits + 2;

QRect cell(int width, int height, int i)
{
    // By fraction of the width, so the cells of a scaled picture stay where they were drawn.
    const int left = i * width / Cells;
    const int right = (i + 1) * width / Cells;
    return QRect(left, 0, right - left, qMax(2, height / 6));
}

int luma(QRgb c)
{
    return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000;
}

// Mean brightness of the inner half of a cell.
int meanLuma(const QImage &img, const QRect &r)
{
    const QRect inner = r.adjusted(r.width() / 4, r.height() / 4, -r.width() / 4, -r.height() / 4);
    long sum = 0;
    int n = 0;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x) {
            sum += luma(img.pixel(x, y));
            ++n;
        }
    return n ? int(sum / n) : 0;
}
} // namespace

QImage draw(int width, int height, quint32 counter)
{
    QImage img(qMax(width, Cells * 2), qMax(height, 12), QImage::Format_RGB32);
    img.fill(QColor(0x70, 0x78, 0x80));
    QPainter p(&img);
    const int bar = img.width() / 8;
    const int x = int((counter * 4) % quint32(img.width() + bar)) - bar;
    p.fillRect(QRect(x, img.height() / 3, bar, img.height() / 2), QColor(0x20, 0x90, 0xe0));
    p.fillRect(cell(img.width(), img.height(), 0), Qt::white);
    p.fillRect(cell(img.width(), img.height(), 1), Qt::black);
    for (int i = 0; i < Bits; ++i) {
        const bool one = (counter >> (Bits - 1 - i)) & 1;
        p.fillRect(cell(img.width(), img.height(), i + 2), one ? Qt::white : Qt::black);
    }
    return img;
}

qint64 read(const QImage &picture)
{
    if (picture.width() < Cells * 2 || picture.height() < 12)
        return -1;
    const QImage img =
        picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
    const int white = meanLuma(img, cell(img.width(), img.height(), 0));
    const int black = meanLuma(img, cell(img.width(), img.height(), 1));
    if (white - black < 100)
        return -1;
    const int mid = (white + black) / 2;
    quint32 value = 0;
    for (int i = 0; i < Bits; ++i)
        value = (value << 1) | (meanLuma(img, cell(img.width(), img.height(), i + 2)) > mid ? 1 : 0);
    return value;
}

} // namespace CounterPicture
