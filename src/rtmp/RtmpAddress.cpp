#include "rtmp/RtmpAddress.h"

namespace rtmp {

namespace {

struct Authority
{
    QString scheme;
    RtmpAddress::Protocol protocol = RtmpAddress::Protocol::Rtmp;
    QString host;
    int port = -1;
    QString path; // after the first '/' following the authority
    QString error;
};

bool schemeProtocol(const QString &scheme, RtmpAddress::Protocol *p)
{
    if (scheme == u"rtmp")
        *p = RtmpAddress::Protocol::Rtmp;
    else if (scheme == u"rtmpt")
        *p = RtmpAddress::Protocol::Rtmpt;
    else if (scheme == u"rtmfp")
        *p = RtmpAddress::Protocol::Rtmfp;
    else
        return false;
    return true;
}

Authority splitAddress(const QString &text)
{
    Authority a;
    const qsizetype sep = text.indexOf(u"://");
    if (sep <= 0) {
        a.error = QStringLiteral("no protocol in address");
        return a;
    }
    a.scheme = text.left(sep).toLower();
    if (!schemeProtocol(a.scheme, &a.protocol)) {
        a.error = QStringLiteral("unsupported protocol \"%1\"").arg(a.scheme);
        return a;
    }
    const QString rest = text.mid(sep + 3);
    qsizetype slash = rest.indexOf(u'/');
    const QString authority = slash < 0 ? rest : rest.left(slash);
    a.path = slash < 0 ? QString() : rest.mid(slash + 1);
    QString host = authority;
    if (host.contains(u'@')) {
        a.error = QStringLiteral("user information is not allowed in the address");
        return a;
    }
    if (host.startsWith(u'[')) {
        const qsizetype close = host.indexOf(u']');
        if (close < 0) {
            a.error = QStringLiteral("unterminated IPv6 address");
            return a;
        }
        const QString after = host.mid(close + 1);
        host = host.mid(1, close - 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(u':')) {
                a.error = QStringLiteral("bad port");
                return a;
            }
            bool ok = false;
            const uint port = after.mid(1).toUInt(&ok);
            if (!ok || port == 0 || port > 65535) {
                a.error = QStringLiteral("bad port");
                return a;
            }
            a.port = int(port);
        }
    } else if (const qsizetype colon = host.lastIndexOf(u':'); colon >= 0) {
        bool ok = false;
        const uint port = host.mid(colon + 1).toUInt(&ok);
        if (!ok || port == 0 || port > 65535) {
            a.error = QStringLiteral("bad port");
            return a;
        }
        a.port = int(port);
        host = host.left(colon);
    }
    if (host.isEmpty()) {
        a.error = QStringLiteral("no host in address");
        return a;
    }
    for (QChar c : host) {
        if (c.isSpace() || c == u'?' || c == u'#' || c == u'\\') {
            a.error = QStringLiteral("bad host name");
            return a;
        }
    }
    a.host = host;
    return a;
}

} // namespace

quint16 RtmpAddress::defaultPort(Protocol protocol)
{
    switch (protocol) {
    case Protocol::Rtmpt:
        return 80;
    case Protocol::Rtmfp:
        return 1935;
    case Protocol::Rtmp:
    default:
        return 1935;
    }
}

void RtmpAddress::splitApp(const QString &app, QString *appName, QString *instance)
{
    QString path = app;
    if (path.startsWith(u'?')) {
        // Relay form: route by the inner address.
        const Authority inner = splitAddress(path.mid(1));
        path = inner.error.isEmpty() ? inner.path : QString();
    }
    const qsizetype q = path.indexOf(u'?');
    if (q >= 0)
        path = path.left(q);
    const qsizetype slash = path.indexOf(u'/');
    *appName = slash < 0 ? path : path.left(slash);
    *instance = slash < 0 ? QString() : path.mid(slash + 1);
}

RtmpAddress RtmpAddress::parse(const QString &input)
{
    RtmpAddress r;
    const QString text = input.trimmed();
    if (text.isEmpty()) {
        r.error = QStringLiteral("empty address");
        return r;
    }
    const Authority outer = splitAddress(text);
    if (!outer.error.isEmpty()) {
        r.error = outer.error;
        return r;
    }
    r.scheme = outer.scheme;
    r.protocol = outer.protocol;
    r.host = outer.host;
    r.port = outer.port > 0 ? quint16(outer.port) : defaultPort(outer.protocol);

    if (outer.path.startsWith(u'?')) {
        const QString inner = outer.path.mid(1);
        const Authority in = splitAddress(inner);
        if (!in.error.isEmpty()) {
            r.error = QStringLiteral("relay target: ") + in.error;
            return r;
        }
        if (in.protocol == Protocol::Rtmfp) {
            r.error = QStringLiteral("relay target cannot be rtmfp");
            return r;
        }
        r.relay = true;
        r.relayTarget = inner;
    }
    r.app = outer.path;
    splitApp(r.app, &r.appName, &r.instance);
    if (r.appName.isEmpty()) {
        r.error = QStringLiteral("no application in address");
        return r;
    }
    const QString portPart = outer.port > 0 ? QStringLiteral(":%1").arg(outer.port) : QString();
    const QString hostPart = r.host.contains(u':') ? u'[' + r.host + u']' : r.host;
    r.tcUrl = r.scheme + u"://" + hostPart + portPart + u'/' + r.app;
    r.valid = true;
    return r;
}

} // namespace rtmp
