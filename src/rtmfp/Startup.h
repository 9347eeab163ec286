#pragma once
// The start-up chunks and the endpoint discriminator and key component forms.
#include "rtmfp/Wire.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace rtmfp {

struct IHello { QByteArray epd; QByteArray tag; };
struct RHello { QByteArray tag; QByteArray cookie; QByteArray certificate; };
struct IIKeying { quint32 sessionId = 0; QByteArray cookie; QByteArray certificate; QByteArray component; QByteArray signature; };
struct RIKeying { quint32 sessionId = 0; QByteArray component; QByteArray signature; };

QByteArray writeIHello(const IHello &m);
std::optional<IHello> parseIHello(QByteArrayView payload);
QByteArray writeRHello(const RHello &m);
std::optional<RHello> parseRHello(QByteArrayView payload);
QByteArray writeIIKeying(const IIKeying &m);
std::optional<IIKeying> parseIIKeying(QByteArrayView payload);
QByteArray writeRIKeying(const RIKeying &m);
std::optional<RIKeying> parseRIKeying(QByteArrayView payload);

namespace EpdOption { constexpr quint64 Uri = 0x0a, Fingerprint = 0x0f; }
// A client names the server by the URI it connects to ("rtmfp://host/app").
QByteArray uriDiscriminator(const QString &uri);
// Or a peer by the hash of its certificate.
QByteArray fingerprintDiscriminator(QByteArrayView certificate);

// A session key component: the group and the ephemeral public number.
QByteArray writeKeyComponent(quint64 group, QByteArrayView publicKey);
struct KeyComponent { quint64 group = 0; QByteArray publicKey; };
std::optional<KeyComponent> parseKeyComponent(QByteArrayView component);

} // namespace rtmfp
