/*
 * Checks an address against the configured hosts by host name, ignoring case, and by port, once
 * HttpFetch::isFetchable has accepted it.
 */
#include "core/net/ConfiguredHosts.h"

#include "core/KavantConstants.h"
#include "core/net/HttpFetch.h"

namespace ConfiguredHosts {

bool contains(const QUrl &url)
{
    if (!HttpFetch::isFetchable(url))
        return false;
    using K = KavantConstants;
    for (QString host : {K::LUMORA_BOOKING_API_HOST, K::LUMORA_API_HOST, K::LUMORA_VOCAB_API_HOST,
                         K::LUMORA_VIDEO_REVIEW_HOST}) {
        if (host.isEmpty())
            continue;
        // QUrl finds a host only behind a scheme; without one, "media:8080" would be read as
        // scheme "media" and path "8080".
        if (!host.contains(QLatin1String("://")))
            host.prepend(QStringLiteral("http://"));
        const QUrl h(host, QUrl::StrictMode);
        if (h.host().isEmpty())
            continue;
        const int defaultPort = url.scheme() == QLatin1String("https") ? 443 : 80;
        if (url.host().compare(h.host(), Qt::CaseInsensitive) == 0 && url.port(defaultPort) == h.port(80))
            return true;
    }
    return false;
}

} // namespace ConfiguredHosts
