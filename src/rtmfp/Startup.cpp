#include "rtmfp/Startup.h"
#include "rtmfp/Crypto.h"

namespace rtmfp {

namespace { constexpr quint64 kDhPublicOption = 0x0d; }

QByteArray writeIHello(const IHello &m)
{
    QByteArray out;
    putCounted(out, m.epd);
    out.append(m.tag);
    return out;
}

std::optional<IHello> parseIHello(QByteArrayView payload)
{
    Reader r(payload);
    IHello m;
    if (!r.counted(m.epd) || m.epd.isEmpty())
        return std::nullopt;
    m.tag = r.rest();
    if (m.tag.isEmpty() || m.tag.size() > 64)
        return std::nullopt;
    return m;
}

QByteArray writeRHello(const RHello &m)
{
    QByteArray out;
    putCounted(out, m.tag);
    putCounted(out, m.cookie);
    out.append(m.certificate);
    return out;
}

std::optional<RHello> parseRHello(QByteArrayView payload)
{
    Reader r(payload);
    RHello m;
    if (!r.counted(m.tag) || !r.counted(m.cookie) || m.cookie.isEmpty())
        return std::nullopt;
    m.certificate = r.rest();
    return m;
}

QByteArray writeIIKeying(const IIKeying &m)
{
    QByteArray out;
    putU32(out, m.sessionId);
    putCounted(out, m.cookie);
    putCounted(out, m.certificate);
    putCounted(out, m.component);
    out.append(m.signature);
    return out;
}

std::optional<IIKeying> parseIIKeying(QByteArrayView payload)
{
    Reader r(payload);
    IIKeying m;
    if (!r.u32(m.sessionId) || !r.counted(m.cookie) || !r.counted(m.certificate) || !r.counted(m.component))
        return std::nullopt;
    m.signature = r.rest();
    return m;
}

QByteArray writeRIKeying(const RIKeying &m)
{
    QByteArray out;
    putU32(out, m.sessionId);
    putCounted(out, m.component);
    out.append(m.signature);
    return out;
}

std::optional<RIKeying> parseRIKeying(QByteArrayView payload)
{
    Reader r(payload);
    RIKeying m;
    if (!r.u32(m.sessionId) || !r.counted(m.component))
        return std::nullopt;
    m.signature = r.rest();
    return m;
}

QByteArray uriDiscriminator(const QString &uri)
{
    QByteArray out;
    putOption(out, EpdOption::Uri, uri.toUtf8());
    return out;
}

QByteArray fingerprintDiscriminator(QByteArrayView certificate)
{
    QByteArray out;
    putOption(out, EpdOption::Fingerprint, sha256(certificate));
    return out;
}

QByteArray writeKeyComponent(quint64 group, QByteArrayView publicKey)
{
    QByteArray value;
    putVlu(value, group);
    value.append(publicKey);
    QByteArray out;
    putOption(out, kDhPublicOption, value);
    return out;
}

std::optional<KeyComponent> parseKeyComponent(QByteArrayView component)
{
    Reader r(component);
    QList<Option> options;
    if (!readOptions(r, options, false))
        return std::nullopt;
    const Option *o = findOption(options, kDhPublicOption);
    if (!o)
        return std::nullopt;
    Reader v(o->value);
    KeyComponent k;
    if (!v.vlu(k.group))
        return std::nullopt;
    k.publicKey = v.rest();
    if (k.publicKey.isEmpty())
        return std::nullopt;
    return k;
}

} // namespace rtmfp
