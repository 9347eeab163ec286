#pragma once

#include "features/playback/core/RecordEvent.h"

#include <QStringList>

#include <optional>

// A recording event file read into its timeline: the recorded user streams with their login
// times, the presenter, the zero point and the gap of the presenter's stream before it, the
// event lists, and the file's "a" and "q" settings. Built afresh for each recording; nothing of
// an earlier one survives.
struct ParsedRecording
{
    // Empty on success; else the bundle key of the failure ("lblPresenterRecordNotFound").
    QString errorKey;
    bool ok() const { return errorKey.isEmpty(); }

    PlaybackMap playbackMap;
    std::optional<RecordEvent> presenterRecordEvent;
    QList<RecordEvent> beforePlaybackStreamList; // times in epoch milliseconds
    QList<RecordEvent> afterPlaybackStreamList;  // times in timeline seconds

    double playbackTimeBase = 0; // epoch milliseconds of timeline 0
    double startTimeGap = 0;     // seconds of the presenter's stream before timeline 0
    double firstPlaybackLoginTime = -1;
    double lastPlaybackLogoutTime = -1;

    bool recordingWithTimeCode = false;
    int startTimeParam = 0;
    int recordLenParam = 0;

    int roomType = 1; // ROOM_TYPE_NORMAL until the first host login names one
    bool isPlaybackWebcastSession = false;
    bool playbackStartWithAttendees = false;
    bool playbackStartFromBeginning = false;

    // "q" kind 1 and 3: board events from the file.
    bool readLocalWBEventsFlag = false;
    double readLocalWBEventAdjust = 0;
    int readLocalWBEventTimeInterval = 15;
    bool readLocalWBEventsOnlyFlag = false;
    QString readLocalWBEventTypes;
    // "q" kind 2: one jump, movePlayHeadAfterTimeStart s after the automatic start.
    bool movePlayHeadAfterTimeIntFlag = false;
    double movePlayHeadAfterTimeStart = 0;
    double movePlayHeadAfterTime = 0;

    const QList<RecordEvent> &list(const QString &key) const;
    // The presenter's user name (before "~"), empty without a presenter.
    QString presenterName() const { return presenterRecordEvent ? presenterRecordEvent->name : QString(); }
};

class EventFileParser
{
public:
    // The lines of one event file (empty lines are skipped). `startWithAttendees` is the lookup's
    // choice; a from-the-beginning recording clears it.
    static ParsedRecording processWBFile(const QStringList &lines, bool startWithAttendees);
    // The same from the file's whole text (lines separated by CR LF), without a copy per line.
    static ParsedRecording processWBFileText(QStringView file, bool startWithAttendees);

    static bool isWebcastRoomType(int roomType);
    // Staff (support, IT, product) never get a participant entry or a stream.
    static bool isStaffName(const QString &name);
};
