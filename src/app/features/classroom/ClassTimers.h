#pragma once

#include "features/classroom/ClassCall.h"

#include <QObject>

#include <functional>

class QTimer;

// The class page's timers: made once per run as the page first needs them, the talk-time pair
// at every login to a normal room, started as the class sets up and stopped by the logout.
class ClassTimers : public QObject
{
    Q_OBJECT
public:
    // What the timers ask of the class: whether the member's talk time is reported (the host or
    // a student), and the name the talk time is sent for.
    struct Hooks
    {
        std::function<bool()> reportsTalkTimeHook;
        std::function<QString()> userNameHook;
        ClassCall callServerHook;
    };
    ClassTimers(Hooks hooks, QObject *parent);

    void createClassPageTimers(bool playback);
    void createTalkTimeTimers();
    // talks: the member may talk and has a microphone; recordsPointer: the host of an
    // integration class with its session data.
    void startTalkingTimers(bool talks, bool recordsPointer);
    void stopClassTimers();
    void talkTimeHandler();
    void syncTalkTimeHandler();
    void addRecMouse();

    QTimer *talkTimeTimer = nullptr;
    QTimer *syncTalkTimeTimer = nullptr;
    QTimer *bwDispTimer = nullptr;
    QTimer *recMouseTimer = nullptr;
    QTimer *allStudentTimeCodeSyncTimer = nullptr;
    QTimer *timeCodeAdjustTimer = nullptr;
    QTimer *raiseHandTimer = nullptr; // the webcast hand raising's, when it holds one
    double microphoneTalkCount = 0;
    bool recMouseArmed = false;

Q_SIGNALS:
    // The talk time of the last twelve minutes is due at the classroom web application.
    void talkTimeDue(double count);
    void playbackBandwidthBarDue();
    void timeCodeSyncDue();
    void timeCodeAdjustDue();

private:
    QTimer *classTimer(QTimer *&slot, int interval, void (ClassTimers::*handler)());
    Hooks m_hooks;
};
