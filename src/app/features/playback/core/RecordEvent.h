#pragma once

#include <QHash>
#include <QList>
#include <QString>

// One event of a recording's timeline, or one recorded user's stream record. `time` is in
// timeline seconds (the before-presenter stream records keep their epoch milliseconds). The
// streams themselves are attached by the player, not here.
struct RecordEvent
{
    double time = 0;
    QString action;      // the code letter
    QString name;        // the text up to its first "~" (a user's name)
    QString publishName; // the whole text
    QString role = QStringLiteral("0");
    int roomType = 0;
    bool hasRoomType = false;
    bool isLogout = false;
    double delayAdjustTime = 0;
    double volume = 1;
    QString streamFileFormatPrefix;
    QString streamFileFormat;
    bool hasUsed = false;

    RecordEvent() = default;
    RecordEvent(double t, const QString &code, const QString &text,
                const QString &roleNumber = QStringLiteral("0"));

    // The event as the dispatcher takes it: code, "-" and the whole text.
    QString cueText() const { return action + QLatin1Char('-') + publishName; }
    QString toString() const;
};

// One stint of a slide page on the timeline; `endTime` -1 runs to the end of the recording.
struct PagePlaybackEvent
{
    QString page;
    double startTime = 0;
    double endTime = -1;
};

// The event lists by key: "r" logins and logouts, "p" page cues, "p<page>" that page's board
// cues ("s", "d", "l"), every other code under its own letter; each in file order.
using PlaybackMap = QHash<QString, QList<RecordEvent>>;
