#pragma once

#include "features/playback/core/RecordEvent.h"

#include <QObject>
#include <QString>

// The one entry of every replayed cue event (from a recorded stream, from the stored timeline,
// from the board's restore): it reads the code and hands the payload, typed, to whoever listens.
// Stored events go whole, "~" and "-" included.
class CueDispatcher : public QObject
{
    Q_OBJECT
public:
    // What a login or logout cue asks of the recorded streams.
    enum class StreamAction
    {
        PlayBeforeAfter, // an attendee in a from-the-beginning recording
        PlayAfter,       // an attendee
        PlayPresenter,   // the presenter in a from-the-beginning recording
        RemovePresenter, // the presenter left a from-the-beginning recording
        RemoveBeforeAfter,
        RemoveUser,
    };
    Q_ENUM(StreamAction)

    explicit CueDispatcher(QObject *parent = nullptr) : QObject(parent) {}

    // From the parsed recording: its kind and which stream cues a "q" kind 3 file drops.
    void setRecording(bool fromBeginning, bool boardFromFileOnly, const QString &droppedStreamCodes);

    void playbackCuePointEventString(const QString &text, bool fromStream = false);
    void playbackCuePointEvent(const RecordEvent &event) { playbackCuePointEventString(event.cueText()); }

    // A blank name is listed as "N/A".
    static QString checkVidConfUserName(const QString &name);

Q_SIGNALS:
    // "r": the participant entry to add (unless listed already or staff), then the stream.
    void loginCue(const QString &name, const QString &role);
    void logoutCue(const QString &name, const QString &role);
    void streamCue(CueDispatcher::StreamAction action, const QString &name);
    void chatCue(const QString &payload);
    void mouseCue(double x, double y);
    void pointerCue(double x, double y);
    void shapeCue(const QString &shapeCueRecord);
    void deleteShapeCue(const QString &payload);
    void clearShapesCue(const QString &payload);
    void pageCue(const QString &page);
    void clockCue(const QString &payload);
    void clapCue(const QString &payload);
    void pollCue(const QString &name, const QString &value);
    // The mouse and pointer marks a cue hides before it is replayed.
    void marksHidden(bool mouse, bool pointer);

private:
    bool m_fromBeginning = false;
    bool m_boardFromFileOnly = false;
    QString m_droppedStreamCodes;
};
