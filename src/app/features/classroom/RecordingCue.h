#pragma once

#include <QString>

// The text of a recording cue event: its code and its payload.
inline QString recordingCueText(const QString &code, const QString &payload)
{
    return code + QLatin1Char('-') + payload;
}
