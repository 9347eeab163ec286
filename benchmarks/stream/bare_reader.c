/* The floor for receiving a stream: plays one live stream over RTMP and then only recv()s it
 * into one buffer, with no parsing beyond counting the bytes for the acknowledgements the
 * server's window asks for. No Qt, no C++ runtime: what is left is the kernel's work per
 * wake-up and the process's own start-up and exit.
 *
 *   bench_stream_floor HOST PORT APP STREAM [--epoll]
 *
 * Ends once nothing has come for a second after the media began; prints the bytes received.
 * With --epoll it waits as a reader sharing a non-blocking socket must: epoll_wait with a time
 * limit, then a non-blocking recv(). With BARE_QUICKACK set it asks for quick acknowledgements
 * after each read, with BARE_RCVBUF=N it sets the receive buffer: ways of seeing where the
 * kernel's time goes. */
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

static int sendAll(int fd, const unsigned char *p, size_t n)
{
    while (n > 0) {
        const ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return -1;
        p += w;
        n -= (size_t)w;
    }
    return 0;
}

static int recvAll(int fd, unsigned char *p, size_t n)
{
    while (n > 0) {
        const ssize_t r = recv(fd, p, n, 0);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return -1;
        p += r;
        n -= (size_t)r;
    }
    return 0;
}

/* One message in 128-byte chunks (the size a client starts with): a type 0 header, then type 3. */
static int sendMessage(int fd, unsigned csid, unsigned char type, unsigned streamId, const unsigned char *payload,
                       size_t size)
{
    unsigned char out[4096];
    size_t n = 0;
    out[n++] = (unsigned char)csid;
    memset(out + n, 0, 3); /* timestamp */
    n += 3;
    out[n++] = (unsigned char)(size >> 16);
    out[n++] = (unsigned char)(size >> 8);
    out[n++] = (unsigned char)size;
    out[n++] = type;
    out[n++] = (unsigned char)streamId;
    out[n++] = (unsigned char)(streamId >> 8);
    out[n++] = (unsigned char)(streamId >> 16);
    out[n++] = (unsigned char)(streamId >> 24);
    for (size_t at = 0; at < size;) {
        size_t part = size - at < 128 ? size - at : 128;
        if (at > 0)
            out[n++] = (unsigned char)(0xC0 | csid);
        if (n + part > sizeof out)
            return -1;
        memcpy(out + n, payload + at, part);
        n += part;
        at += part;
    }
    return sendAll(fd, out, n);
}

static size_t amfString(unsigned char *p, const char *s)
{
    const size_t len = strlen(s);
    p[0] = 0x02;
    p[1] = (unsigned char)(len >> 8);
    p[2] = (unsigned char)len;
    memcpy(p + 3, s, len);
    return 3 + len;
}

static size_t amfKey(unsigned char *p, const char *s)
{
    const size_t len = strlen(s);
    p[0] = (unsigned char)(len >> 8);
    p[1] = (unsigned char)len;
    memcpy(p + 2, s, len);
    return 2 + len;
}

static size_t amfNumber(unsigned char *p, double v)
{
    unsigned long long bits;
    memcpy(&bits, &v, sizeof bits);
    p[0] = 0x00;
    for (int i = 0; i < 8; ++i)
        p[1 + i] = (unsigned char)(bits >> (56 - 8 * i));
    return 9;
}

int main(int argc, char **argv)
{
    if (argc != 5 && !(argc == 6 && strcmp(argv[5], "--epoll") == 0)) {
        fprintf(stderr, "usage: %s HOST PORT APP STREAM [--epoll]\n", argv[0]);
        return 2;
    }
    const char *host = argv[1], *app = argv[3], *stream = argv[4];
    const int port = atoi(argv[2]);
    const int quickAck = getenv("BARE_QUICKACK") != NULL;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 1;
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (getenv("BARE_RCVBUF")) {
        const int size = atoi(getenv("BARE_RCVBUF"));
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    struct sockaddr_in addr;
    memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons((unsigned short)port);
    if (inet_pton(AF_INET, host, &addr.sin_addr) != 1 || connect(fd, (struct sockaddr *)&addr, sizeof addr) != 0)
        return 1;

    /* The plain handshake: C0 C1, then S1 echoed as C2. */
    static unsigned char c0c1[1537], s0s1s2[3073];
    c0c1[0] = 3;
    if (sendAll(fd, c0c1, sizeof c0c1) != 0 || recvAll(fd, s0s1s2, sizeof s0s1s2) != 0 ||
        sendAll(fd, s0s1s2 + 1, 1536) != 0)
        return 1;

    char tcUrl[512];
    snprintf(tcUrl, sizeof tcUrl, "rtmp://%s:%d/%s", host, port, app);
    unsigned char m[1024];
    size_t n = amfString(m, "connect");
    n += amfNumber(m + n, 1);
    m[n++] = 0x03;
    n += amfKey(m + n, "app");
    n += amfString(m + n, app);
    n += amfKey(m + n, "flashVer");
    n += amfString(m + n, "LNX 9,0,124,2");
    n += amfKey(m + n, "tcUrl");
    n += amfString(m + n, tcUrl);
    m[n++] = 0;
    m[n++] = 0;
    m[n++] = 9;
    if (sendMessage(fd, 3, 20, 0, m, n) != 0)
        return 1;
    n = amfString(m, "createStream");
    n += amfNumber(m + n, 2);
    m[n++] = 0x05;
    if (sendMessage(fd, 3, 20, 0, m, n) != 0)
        return 1;
    /* The server's first stream is 1. */
    n = amfString(m, "play");
    n += amfNumber(m + n, 0);
    m[n++] = 0x05;
    n += amfString(m + n, stream);
    n += amfNumber(m + n, -1000);
    if (sendMessage(fd, 8, 20, 1, m, n) != 0)
        return 1;

    const int useEpoll = argc == 6;
    int ep = -1;
    if (useEpoll) {
        ep = epoll_create1(0);
        struct epoll_event e = {.events = EPOLLIN, .data.u32 = 0};
        epoll_ctl(ep, EPOLL_CTL_ADD, fd, &e);
    }
    static unsigned char buf[65536];
    unsigned long long total = 0, acked = 0;
    int timed = 0;
    for (;;) {
        if (useEpoll) {
            struct epoll_event got;
            const int ready = epoll_wait(ep, &got, 1, 1000);
            if (ready == 0 && timed)
                break;
            if (ready <= 0)
                continue;
        }
        const ssize_t r = recv(fd, buf, sizeof buf, useEpoll ? MSG_DONTWAIT : 0);
        if (r < 0 && (errno == EINTR || (useEpoll && (errno == EAGAIN || errno == EWOULDBLOCK))))
            continue;
        if (r <= 0)
            break;
        if (quickAck)
            setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
        total += (unsigned long long)r;
        /* The stream's media have begun: from now on a second of silence is its end. */
        if (!timed && total > 65536) {
            struct timeval t = {1, 0};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
            timed = 1;
        }
        /* The server's window (nginx announces 5,000,000 bytes); half of it, to be safe. */
        if (total - acked >= 2500000) {
            unsigned char seq[4] = {(unsigned char)(total >> 24), (unsigned char)(total >> 16),
                                    (unsigned char)(total >> 8), (unsigned char)total};
            acked = total;
            if (sendMessage(fd, 2, 3, 0, seq, sizeof seq) != 0)
                break;
        }
    }
    printf("%llu\n", total);
    close(fd);
    return 0;
}
