#pragma once

#include "features/playback/core/EventFileParser.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// The room as it was at a position of the timeline, computed from the parsed recording alone;
// the player applies it: it pauses every stream, positions and flags them as below, clears the
// board, the chat input and the alignment marks, shows the page, draws the shapes, fills the
// participant list, writes the chat lines back and replays the polls.
struct SeekStream
{
    enum Kind
    {
        Presenter,
        Before,
        After
    };
    Kind kind = Presenter;
    int index = 0;       // in its list (0 for the presenter)
    QString name;        // the user (before "~")
    bool touched = true; // false: an attendee not yet logged in; its flags stay as they were
    bool isLogout = false;
    bool hasUsed = false;
    // Where the stream goes: a plain seek, or the time-code seek of the sync base.
    bool seek = false;
    bool timeCodeSeek = false;
    double seekTo = 0;
    bool syncBase = false;
    bool awaitsAlignment = false; // entered in the alignment map, false until aligned
    bool resume = false;          // resumed when the room plays on at this position
};

struct PlaybackParticipant
{
    QString name;
    QString role;
};

struct PlaybackState
{
    double position = 0;
    double clockTime = 0; // epoch milliseconds for the class clock
    // The presenter first (when there is one), then the before-list, then the after-list.
    QList<SeekStream> streams;
    // Resume at once; otherwise after the time-code alignment.
    bool resumeNow = false;
    bool presenterTimeCodeReset = false; // the presenter is offline: no sync-base time code
    QString page = QStringLiteral("0");
    bool hasPageCue = false;
    QList<RecordEvent> shapes; // newest state of each shape, in drawing order
    QList<PlaybackParticipant> users;
    QStringList chatLines; // chat line markup, to be written back one by one
    QList<RecordEvent> polls;

    const SeekStream *stream(SeekStream::Kind kind, int index) const;
};

class SeekRebuild
{
public:
    static PlaybackState stateAt(const ParsedRecording &recording, double position);

    // The board alone as of a position: the page and its newest shapes (also the local board
    // replay's, at the position the timeline gives).
    struct BoardState
    {
        QString page = QStringLiteral("0");
        bool hasPageCue = false;
        QList<RecordEvent> shapes; // in drawing order
    };
    static BoardState boardAt(const ParsedRecording &recording, double position);

    // From-the-beginning recordings replay their logins as the play head passes them: the cues
    // of the login list after the last seek's position up to p, each once (`replayed` holds the
    // list indices already given; each seek empties it). Nothing at 0.
    static QStringList localLoginCues(const ParsedRecording &recording, double lastSeek, double p,
                                      QSet<int> &replayed);

    // A user's presence up to a position, by the login and logout list.
    struct Presence
    {
        bool met = false;
        bool open = false; // an offline stretch is open
        double offline = 0;
        bool online() const { return met && !open; }
    };
    // `anyLogout`: a logout opens a stretch even without a login before it (the presenter of
    // a from-the-beginning recording).
    static Presence presenceAt(const QList<RecordEvent> &logins, const QString &name, double position,
                               bool anyLogout = false);
    // The chat line markup a stored chat event is written back as; empty when it is not
    // (a private line, a staff header, no message).
    static QString chatHistoryLine(const QString &stored);
};
