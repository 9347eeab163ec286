#pragma once

class QTimer;

// The timers; each is created by the feature it serves, on the one thread, and owned by the
// application object.
struct TimerState
{
    QTimer *bwInfoTimeout = nullptr;
    QTimer *talkTimeTimer = nullptr;
    QTimer *syncTalkTimeTimer = nullptr;
    QTimer *micActLevelTimer = nullptr;
    QTimer *recMouseTimer = nullptr;
    QTimer *bwDispTimer = nullptr;
    QTimer *allStudentTimeCodeSyncTimer = nullptr;
    QTimer *timeCodeAdjustTimer = nullptr;
    QTimer *movePlayHeadAfterTimeTimer = nullptr;
    QTimer *playHeadTimer = nullptr;
    QTimer *videoPreviewTimer = nullptr;
    QTimer *bwTurnOffVideoTimer = nullptr;
    QTimer *raiseHandTimer = nullptr;
};
