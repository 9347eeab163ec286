#pragma once

#include <QUrl>

// The web hosts this deployment names for content (booking, member web, vocabulary, video
// review): the only hosts pictures and sounds named in their replies are fetched from.
namespace ConfiguredHosts {

// An address the application fetches (HttpFetch::isFetchable) on one of those hosts, by host and
// port.
bool contains(const QUrl &url);

} // namespace ConfiguredHosts
