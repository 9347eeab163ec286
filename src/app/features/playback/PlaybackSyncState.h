#pragma once

#include <QHash>
#include <QString>

// What the recorded streams of one replay share for their time-code alignment: the kind of the
// recording, the sync base's time codes and the attendees still to be aligned after a seek.
struct PlaybackSyncState
{
    // The event file's "a init4": the streams carry time codes.
    bool recordingWithTimeCode = false;
    bool webcast = false;
    bool fromBeginning = false;
    // Board events come from the file (a from-the-beginning recording's local replay).
    bool readLocalWBEventsFlag = false;
    // The sync base's last time code; -1 when there is none.
    double syncAdjustBaseCurTimeCode = -1;
    // The sync base's time code after the last seek, plus 1.
    double syncAdjustBaseTimeCodeForSeek = 0;
    // Attendee stream name -> aligned since the last seek.
    QHash<QString, bool> timeCodeAdjustedMap;
    // The position of the last seek, in seconds.
    double curPlayHeadTime = 0;

    void reset() { *this = PlaybackSyncState(); }
};
