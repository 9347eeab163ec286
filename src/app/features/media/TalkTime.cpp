// The bandwidth figures of "bw_so" with their bars (the classroom's timers send the talk count).
#include "features/media/TalkTime.h"

#include "core/KavantConstants.h"
#include "core/util/NumberUtil.h"
#include "features/classroom/ClassroomController.h"
#include "rtmp/AmfValue.h"
#include "rtmp/NetConnection.h"
#include "rtmp/SharedObject.h"

#include <QTimer>

using K = KavantConstants;

TalkTime::TalkTime(AppContext &context, AppShell &shell, ClassroomController &classroom, QObject *parent)
    : MediaPiece(context, shell, classroom, parent)
{
    makeBandwidthBarTimer();
}

void TalkTime::makeBandwidthBarTimer()
{
    bwDispTimer = new QTimer(this);
    bwDispTimer->setInterval(30000); // made, never started in a live class
    QObject::connect(bwDispTimer, &QTimer::timeout, this, &TalkTime::addBWBar);
}

void TalkTime::watchBandwidthObject()
{
    if (!m_classroom.bw_so)
        return;
    QObject::connect(m_classroom.bw_so, &rtmp::SharedObject::sync, this, &TalkTime::bwSyncHandler,
                     Qt::UniqueConnection);
}

// The first figure of a name stays for the whole run; figures that are no number are skipped.
void TalkTime::bwSyncHandler()
{
    const rtmp::SharedObject *so = m_classroom.bw_so;
    if (!so)
        return;
    for (const QString &name : so->propertyNames()) {
        const rtmp::AmfValue v = so->property(name);
        if (!userBWMap.contains(name) && v.isNumber())
            userBWMap.insert(name, v.toDouble());
    }
}

void TalkTime::addBWBar()
{
    for (auto it = userBWMap.cbegin(); it != userBWMap.cend(); ++it) {
        QList<double> &bars = userBWBarMap[it.key()];
        if (bars.size() >= 7)
            bars.removeFirst();
        bars.append(double(qRound(it.value() - 50 + NumberUtil::randomNumber(0, 100))));
        for (const UserPtr &user : m_classroom.vidConfUsers)
            if (user && user->name == it.key())
                user->bw = bars;
    }
    if (!userBWMap.isEmpty())
        Q_EMIT m_classroom.participantsSynced();
}
