#include "features/playback/core/RecordEvent.h"

#include "core/data/RecordingEvent.h"

RecordEvent::RecordEvent(double t, const QString &code, const QString &text, const QString &roleNumber)
    : time(t), action(code), name(RecordingEvent::userName(text)), publishName(text), role(roleNumber)
{
}

QString RecordEvent::toString() const
{
    return QLatin1Char('[') + RecordingEvent::number(time) + QLatin1Char(',') + action + QLatin1Char(',') +
           name + QLatin1Char(']');
}
