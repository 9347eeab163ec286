#pragma once
// Reads what waits on a non-blocking UDP socket in bulk. Where the kernel coalesces (Linux's
// UDP_GRO), a segmented burst from one sender arrives as one buffer with its segment size,
// and is cut here into the datagrams it was sent as: one trip up the stack for the lot.
#include "rtmfp/Packet.h"

#include <QByteArrayView>

#include <functional>
#include <memory>

#include <sys/socket.h>

namespace rtmfp {

// The datagrams in one received buffer, in order: cut every segmentSize bytes (0: one
// datagram), the last part possibly shorter. Of a truncated buffer the part cut short is
// dropped; so is any datagram over kMaxDatagram. Returns how many were handed on.
template<typename F>
int forEachSegment(QByteArrayView received, qsizetype segmentSize, bool truncated, F &&each)
{
    if (segmentSize <= 0 || segmentSize > received.size()) {
        if (truncated || received.size() > kMaxDatagram)
            return 0;
        each(received);
        return 1;
    }
    if (segmentSize > kMaxDatagram)
        return 0;
    int n = 0;
    for (qsizetype at = 0; at < received.size(); at += segmentSize) {
        const qsizetype length = qMin(segmentSize, received.size() - at);
        if (truncated && length < segmentSize)
            break; // the rest did not fit
        each(received.sliced(at, length));
        ++n;
    }
    return n;
}

class DatagramReader
{
public:
    // Room for one coalesced buffer (a burst of up to 64 KB); a smaller one truncates larger bursts.
    explicit DatagramReader(qsizetype coalescedRoom = 65536);
    ~DatagramReader();
    DatagramReader(const DatagramReader &) = delete;
    DatagramReader &operator=(const DatagramReader &) = delete;

    // Asks the kernel for coalesced bursts on fd; false (and datagrams one by one) where refused.
    bool coalesce(int fd);
    bool coalescing() const { return m_coalescing; }

    using Handler = std::function<void(QByteArrayView datagram, sockaddr_storage &from, socklen_t fromLength)>;
    // Everything waiting, until the queue is empty or at least maxDatagrams were read (the
    // last read's burst is handed on whole). Returns how many datagrams were handed on.
    int read(int fd, int maxDatagrams, const Handler &handle);

private:
    qsizetype m_coalescedRoom;
    bool m_coalescing = false;
    std::unique_ptr<char[]> m_buffer; // made on first read, left untouched where nothing lands
    qsizetype m_bufferSize = 0;
};

} // namespace rtmfp
