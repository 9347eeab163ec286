#include "rtmp/NetConnection.h"
#include "ui/Lumora.h"

QString Lumora::recordingCueText(const QString &code, const QString &payload)
{
    return code + QLatin1Char('-') + payload;
}

void Lumora::sendCuePointEvent(const QString &code, const QString &payload)
{
    // Recorded only on a live class that is being recorded.
    if (!nc || !nc->isConnected() || !recordStatus || isPlayback)
        return;
    nc->call(QStringLiteral("sendCuePointEvent"), nullptr, {rtmp::AmfValue(recordingCueText(code, payload))});
}
