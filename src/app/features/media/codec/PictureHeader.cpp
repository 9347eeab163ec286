#include "features/media/codec/PictureHeader.h"

#include <QList>

namespace {

// Reads bits most significant first; past the end it reads zeros and says so.
class BitReader
{
public:
    BitReader(const uint8_t *data, qsizetype size) : m_data(data), m_bits(size * 8) {}
    quint32 bits(int n)
    {
        quint32 v = 0;
        for (int i = 0; i < n; ++i) {
            v <<= 1;
            if (m_pos < m_bits)
                v |= (m_data[m_pos >> 3] >> (7 - (m_pos & 7))) & 1;
            else
                m_over = true;
            ++m_pos;
        }
        return v;
    }
    // Exp-Golomb, as H.264 writes its header fields; a code over 32 bits is damage.
    quint32 ue()
    {
        int zeros = 0;
        while (bits(1) == 0) {
            if (++zeros > 31 || m_over) {
                m_over = true;
                return 0;
            }
        }
        return zeros ? ((quint32(1) << zeros) - 1 + bits(zeros)) : 0;
    }
    qint32 se()
    {
        const quint32 v = ue();
        return (v & 1) ? qint32((v + 1) / 2) : -qint32(v / 2);
    }
    bool over() const { return m_over; }

private:
    const uint8_t *m_data;
    qsizetype m_bits;
    qsizetype m_pos = 0;
    bool m_over = false;
};

QSize larger(const QSize &a, const QSize &b)
{
    if (!a.isValid())
        return b;
    if (!b.isValid())
        return a;
    return qint64(a.width()) * a.height() >= qint64(b.width()) * b.height() ? a : b;
}

void skipScalingList(BitReader &r, int count)
{
    int last = 8, next = 8;
    for (int j = 0; j < count && !r.over(); ++j) {
        if (next != 0)
            next = (last + r.se() + 256) % 256;
        last = next == 0 ? last : next;
    }
}

} // namespace

namespace PictureHeader {

QSize sorenson(const uint8_t *data, qsizetype size, bool *keyFrame)
{
    BitReader r(data, qMin<qsizetype>(size, 16));
    if (r.bits(17) != 1)
        return {};
    const quint32 version = r.bits(5);
    if (version > 1)
        return {};
    r.bits(8); // temporal reference
    int w = 0, h = 0;
    switch (r.bits(3)) {
    case 0:
        w = int(r.bits(8));
        h = int(r.bits(8));
        break;
    case 1:
        w = int(r.bits(16));
        h = int(r.bits(16));
        break;
    case 2:
        w = 352, h = 288;
        break;
    case 3:
        w = 176, h = 144;
        break;
    case 4:
        w = 128, h = 96;
        break;
    case 5:
        w = 320, h = 240;
        break;
    case 6:
        w = 160, h = 120;
        break;
    default:
        return {};
    }
    const quint32 type = r.bits(2);
    if (r.over())
        return {};
    if (keyFrame)
        *keyFrame = type == 0;
    return {w, h};
}

QSize vp6(const uint8_t *data, qsizetype size)
{
    if (size < 6 || (data[0] & 0x80)) // an inter frame carries no size
        return {};
    const bool separatedCoefficients = data[0] & 1;
    const bool filterHeader = data[1] & 0x06;
    qsizetype at = 2;
    if (separatedCoefficients || !filterHeader)
        at += 2;
    if (size < at + 2)
        return {};
    const int rows = data[at], cols = data[at + 1];
    return {cols * 16, rows * 16};
}

QSize h264Sps(const uint8_t *nal, qsizetype size)
{
    if (size < 4 || (nal[0] & 0x1f) != 7)
        return {};
    // Without the emulation prevention bytes, and no more than a header needs.
    QByteArray rbsp;
    const qsizetype end = qMin<qsizetype>(size, 1024);
    rbsp.reserve(end);
    for (qsizetype i = 1; i < end; ++i) {
        if (i >= 3 && nal[i] == 3 && nal[i - 1] == 0 && nal[i - 2] == 0)
            continue;
        rbsp.append(char(nal[i]));
    }
    BitReader r(reinterpret_cast<const uint8_t *>(rbsp.constData()), rbsp.size());
    const quint32 profile = r.bits(8);
    r.bits(16); // constraint flags, level
    r.ue();     // parameter set id
    static const QList<quint32> highProfiles{100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135};
    if (highProfiles.contains(profile)) {
        const quint32 chroma = r.ue();
        if (chroma == 3)
            r.bits(1);
        r.ue();
        r.ue();
        r.bits(1);
        if (r.bits(1)) { // scaling matrices
            const int lists = chroma == 3 ? 12 : 8;
            for (int i = 0; i < lists && !r.over(); ++i)
                if (r.bits(1))
                    skipScalingList(r, i < 6 ? 16 : 64);
        }
    }
    r.ue(); // frame number bits
    const quint32 pocType = r.ue();
    if (pocType == 0) {
        r.ue();
    } else if (pocType == 1) {
        r.bits(1);
        r.se();
        r.se();
        const quint32 cycle = r.ue();
        for (quint32 i = 0; i < cycle && i < 256 && !r.over(); ++i)
            r.se();
    }
    r.ue();    // reference frames
    r.bits(1); // gaps allowed
    const quint32 widthMbs = r.ue() + 1;
    const quint32 heightUnits = r.ue() + 1;
    const quint32 frameMbsOnly = r.bits(1);
    if (r.over() || widthMbs > 4096 || heightUnits > 4096)
        return r.over() ? QSize() : QSize(65536, 65536);
    return {int(widthMbs * 16), int(heightUnits * 16 * (2 - frameMbsOnly))};
}

QSize avcConfiguration(const QByteArray &record)
{
    const auto *d = reinterpret_cast<const uint8_t *>(record.constData());
    const qsizetype size = record.size();
    if (size < 6 || d[0] != 1)
        return {};
    QSize best;
    const int count = d[5] & 0x1f;
    qsizetype at = 6;
    for (int i = 0; i < count && at + 2 <= size; ++i) {
        const qsizetype len = (qsizetype(d[at]) << 8) | d[at + 1];
        at += 2;
        if (at + len > size)
            break;
        best = larger(best, h264Sps(d + at, len));
        at += len;
    }
    return best;
}

QSize avcInBand(const uint8_t *data, qsizetype size, int lengthSize)
{
    if (lengthSize < 1 || lengthSize > 4)
        return {};
    QSize best;
    qsizetype at = 0;
    while (at + lengthSize <= size) {
        quint64 len = 0;
        for (int i = 0; i < lengthSize; ++i)
            len = (len << 8) | data[at + i];
        at += lengthSize;
        if (len == 0 || len > quint64(size - at))
            break;
        if ((data[at] & 0x1f) == 7)
            best = larger(best, h264Sps(data + at, qsizetype(len)));
        at += qsizetype(len);
    }
    return best;
}

} // namespace PictureHeader
