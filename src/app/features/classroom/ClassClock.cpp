// The class clock and the staff-name test that several rooms share.
#include "core/KavantConstants.h"
#include "features/classroom/ClassroomController.h"

using K = KavantConstants;

namespace {
// The recordings' times are fifteen hours behind the clock they show.
constexpr qint64 shiftMs = 54000000;
} // namespace

void ClassroomController::setClockDateTime(const QDateTime &date)
{
    curServerDate = date;
}

void ClassroomController::setClockDateTimeByTime(double ms, bool shifted)
{
    setClockDateTime(getMinFromTime(ms, shifted));
}

QDateTime ClassroomController::getMinFromTime(double ms, bool shifted)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(ms) + (shifted ? shiftMs : 0));
}

bool ClassroomController::isITName(const QString &name)
{
    return name.startsWith(K::STAFF_PM_PREFIX) || name.startsWith(K::STAFF_IT_PREFIX) ||
           name.startsWith(K::STAFF_CS_PREFIX);
}
