#pragma once

#include <QString>

namespace rtmp {

// A stream name as a client gives it to publish or play: an optional type prefix ("flv:",
// "mp4:"), a path with '/' separators, an optional ".flv" style suffix and an optional query
// ("?token=...") that servers of this family ignore for matching.
struct StreamName
{
    QString prefix; // without ':'
    QString path;   // without prefix, suffix and query
    QString suffix; // with the dot, e.g. ".flv"; empty when absent
    QString query;  // without '?'

    static StreamName parse(const QString &name);

    // Publishers may add prefix and suffix that players leave out; both meet on this key.
    QString key() const { return path; }

    // The recording file under root, or an empty string when the name would leave root or is not
    // a plain relative path (stream names come from the network and must never pick arbitrary
    // files).
    QString filePath(const QString &root) const;
    bool isValid() const { return !path.isEmpty(); }
};

} // namespace rtmp
