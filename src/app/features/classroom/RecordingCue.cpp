#include "features/classroom/ClassroomController.h"
#include "core/data/RecordingEvent.h"
#include "rtmp/NetConnection.h"

void ClassroomController::sendCuePointEvent(const QString &code, const QString &payload)
{
    // Recorded only on a live class that is being recorded.
    if (!nc || !nc->isConnected() || !recordStatus || m_ctx.nav.isPlayback)
        return;
    nc->call(QStringLiteral("sendCuePointEvent"), nullptr, {rtmp::AmfValue(RecordingEvent(code, payload).cueText())});
}
