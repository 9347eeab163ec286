#include "rtmfp/DatagramReader.h"

#include <cstring>

#include <netinet/in.h>
#include <sys/socket.h>
#ifdef Q_OS_LINUX
#include <netinet/udp.h>
#endif

namespace rtmfp {

namespace {
constexpr int kSlots = 16;                         // messages a system call
constexpr qsizetype kPlainRoom = kMaxDatagram + 1; // one more: an oversized one shows as such
} // namespace

DatagramReader::DatagramReader(qsizetype coalescedRoom) : m_coalescedRoom(qMax(coalescedRoom, kPlainRoom)) {}

DatagramReader::~DatagramReader() = default;

bool DatagramReader::coalesce(int fd)
{
#if defined(Q_OS_LINUX) && defined(UDP_GRO)
    int on = 1;
    m_coalescing = ::setsockopt(fd, IPPROTO_UDP, UDP_GRO, &on, sizeof on) == 0;
#else
    Q_UNUSED(fd);
    m_coalescing = false;
#endif
    return m_coalescing;
}

int DatagramReader::read(int fd, int maxDatagrams, const Handler &handle)
{
    const qsizetype room = m_coalescing ? m_coalescedRoom : kPlainRoom;
#ifdef Q_OS_LINUX
    const qsizetype needed = kSlots * room;
#else
    const qsizetype needed = room;
#endif
    if (m_bufferSize < needed) {
        // Not zeroed: the pages of a large one are only made where the kernel writes.
        m_buffer.reset(new char[size_t(needed)]);
        m_bufferSize = needed;
    }
    char *const buffer = m_buffer.get();
    int handed = 0;
#ifdef Q_OS_LINUX
    mmsghdr messages[kSlots];
    iovec parts[kSlots];
    sockaddr_storage addresses[kSlots];
    alignas(cmsghdr) char controls[kSlots][CMSG_SPACE(sizeof(int))];
    for (int read = 0; read < maxDatagrams;) {
        // Each message is one datagram at least: no more asked for than the limit leaves.
        const int slots = qMin(kSlots, maxDatagrams - read);
        for (int i = 0; i < slots; ++i) {
            parts[i].iov_base = buffer + i * room;
            parts[i].iov_len = size_t(room);
            messages[i] = {};
            messages[i].msg_hdr.msg_name = &addresses[i];
            messages[i].msg_hdr.msg_namelen = sizeof addresses[i];
            messages[i].msg_hdr.msg_iov = &parts[i];
            messages[i].msg_hdr.msg_iovlen = 1;
            if (m_coalescing) {
                messages[i].msg_hdr.msg_control = controls[i];
                messages[i].msg_hdr.msg_controllen = sizeof controls[i];
            }
        }
        const int n = ::recvmmsg(fd, messages, unsigned(slots), MSG_DONTWAIT, nullptr);
        if (n <= 0)
            break; // nothing more (or an error the next wake-up reads past)
        for (int i = 0; i < n; ++i) {
            msghdr &h = messages[i].msg_hdr;
            qsizetype segment = 0;
#ifdef UDP_GRO
            for (cmsghdr *c = CMSG_FIRSTHDR(&h); c; c = CMSG_NXTHDR(&h, c)) {
                if (c->cmsg_level == IPPROTO_UDP && c->cmsg_type == UDP_GRO && c->cmsg_len >= CMSG_LEN(sizeof(int))) {
                    int size = 0;
                    memcpy(&size, CMSG_DATA(c), sizeof size);
                    segment = size;
                }
            }
#endif
            const int got = forEachSegment(QByteArrayView(buffer + i * room, qsizetype(messages[i].msg_len)), segment,
                                           (h.msg_flags & MSG_TRUNC) != 0, [&](QByteArrayView d) {
                                               handle(d, addresses[i], h.msg_namelen);
                                           });
            handed += got;
            read += qMax(got, 1);
        }
        if (n < slots)
            break; // the queue was emptied; anything later wakes us again
    }
#else
    for (int read = 0; read < maxDatagrams; ++read) {
        sockaddr_storage from{};
        socklen_t length = sizeof from;
        const ssize_t n = ::recvfrom(fd, buffer, size_t(room), 0, reinterpret_cast<sockaddr *>(&from), &length);
        if (n < 0)
            break;
        if (n > kMaxDatagram)
            continue;
        handle(QByteArrayView(buffer, qsizetype(n)), from, length);
        ++handed;
    }
#endif
    return handed;
}

} // namespace rtmfp
