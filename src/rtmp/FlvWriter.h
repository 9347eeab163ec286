#pragma once

#include "rtmp/FlvTag.h"

#include <QString>

class QFile;
class QIODevice;

namespace rtmp {

class FlvWriter
{
public:
    explicit FlvWriter(QIODevice *device);

    static QByteArray encodeHeader(bool hasAudio, bool hasVideo);
    static QByteArray encodeTag(const FlvTag &tag);

    bool writeHeader(bool hasAudio, bool hasVideo);
    bool writeTag(const FlvTag &tag);
    QString errorString() const { return m_error; }

    // Opens an FLV for appending: a missing or empty file gets a fresh header; an existing one is
    // checked, cut back after its last whole tag, and its last timestamp is returned so new tags
    // can continue from there. Fails on a file that is not FLV rather than overwrite it.
    static bool openForAppend(QFile *file, quint32 *lastTimestamp, QString *error);

private:
    QIODevice *m_device;
    QString m_error;
};

} // namespace rtmp
