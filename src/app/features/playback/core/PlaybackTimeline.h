#pragma once

#include "features/playback/core/EventFileParser.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

// The timeline of one opened recording, GUI-free: its length and duration, the automatic start,
// the play head with its timer, the position slider and labels (as values), the page stints
// behind the page combo, the one-time jump of a "q" kind 2 line, the player's state and the end.
// What it wants done (seek, play, pause, stop, the end) it asks by signal; the streams' own time
// comes through the two hooks.
class PlaybackTimeline : public QObject
{
    Q_OBJECT
public:
    // What the play button does next.
    enum PlayStatus
    {
        VIDEO_PLAY = 1,
        VIDEO_PAUSE = 2,
        VIDEO_RESUME = 3
    };
    // The player's own user name towards the playback application.
    static inline const QString PLAYBACK_USER = QStringLiteral("Lumora");
    static constexpr int PLAYHEAD_UPDATE_INTERVAL_MS = 1000;
    static constexpr int AUTO_START_DELAY_MS = 3000;

    struct Hooks
    {
        std::function<double()> presenterStreamTime; // seconds played of the presenter's stream
        std::function<bool()> presenterStreamEnded;  // the stream reached its end
    };

    explicit PlaybackTimeline(QObject *parent = nullptr);
    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }

    // A parsed recording replaces everything of the last one.
    void setRecording(ParsedRecording recording);
    const ParsedRecording &recording() const { return m_rec; }
    bool hasPresenter() const { return m_rec.presenterRecordEvent.has_value(); }

    // --- length and start
    // The playback application's answer for a stream; only the player's own user counts.
    void getStreamLengthFromSrvr(const QString &user, double length);
    void autoPlaybackHandler();
    void movePlayHeadAfterTimeTimerHandler();

    // --- player
    PlayStatus playStatus() const { return m_playStatus; }
    // The play button: plays from the beginning state, pauses or resumes by `playStatus`.
    void playback();
    void play();
    void pause();
    void resume();
    void stop();
    // A seek always ends playing (the rebuild restarts the play head).
    void seekStarted(double position);
    void restartPlayHead();
    bool ended() const { return m_ended; }

    // --- play head, slider and labels
    void playHeadTick();
    // Shows p on the slider and labels; false (and a stop, unless from the stop) past the end.
    bool setPlaybackPositionLabel(double p, bool fromStop = false);
    // The slider moved to a value of 0..10; gives the position sought, none when skipped.
    std::optional<double> playbackPosChangeHandler(double sliderValue);
    static QString createPlaybackTimeString(double seconds);
    QString formatPlaybackDatatip(double sliderValue) const;
    double sliderValue() const { return m_sliderValue; }
    QString positionText() const { return m_positionText; }
    QString durationLabel() const { return QStringLiteral(" / ") + durationText; }
    double playbackPlayHeadCounter() const { return m_playHeadCounter; }
    double curPlayHeadTime() const { return m_curPlayHeadTime; }

    // --- page stints and the page combo (entry 0 is the All entry, its text given)
    void setPlaybackByPageData(int slideCount, const QString &allText);
    const QHash<QString, QList<PagePlaybackEvent>> &playbackPageMap() const { return m_pageMap; }
    const QStringList &playbackPageNumArr() const { return m_pageNumArr; }
    std::optional<PagePlaybackEvent> curPlaybackPageEvt() const { return m_curPageEvt; }
    int selectedPageEntry() const { return m_pageEntry; }
    struct PageChoice
    {
        std::optional<double> seekTo; // rebuild there; none: no timeline change
        QString showPage;             // a page to show without a timeline change ("" none)
        bool clearShapes = false;     // a single page was picked: its board starts clean
    };
    PageChoice playbackPageChanged(int entry);
    // A page cue's page index, none when empty or past the board's pages (the count itself is
    // one page too many).
    static std::optional<int> pageCueIndex(const QString &text, int pageCount);

    double playbackDuration = 0;
    double playbackDurationAllPages = 0;
    QString durationText = QStringLiteral("00:00:00");
    QString mainVideoTitle;
    bool isPlaybackChatReady = false;
    int playbackMsgHistoryIndex = 0;
    bool autoStartPlayback = true;
    bool skipPosChanged = false;

    QTimer &playHeadTimer() { return m_playHeadTimer; }
    QTimer &autoStartTimer() { return m_autoStartTimer; }
    QTimer &jumpTimer() { return m_jumpTimer; }

Q_SIGNALS:
    void playEnabled(bool enabled);
    void durationChanged(double seconds, const QString &text);
    // Slider value (0..10) and the position text, at each shown position.
    void positionShown(double sliderValue, const QString &positionText);
    void seekWanted(double position);
    // The streams: from the beginning state (`fresh`) or after a pause.
    void playWanted(bool fresh);
    void pauseWanted();
    void stopWanted();
    void playStatusChanged(PlayStatus status);
    // The presenter's stream ended: close the connection, the recording is done.
    void recordingEnded();
    // Replays that ride on the shown position: the logins of a from-the-beginning recording,
    // and every `readLocalWBEventTimeInterval`th position the board from the file (at the
    // position moved by the gap and the file's adjustment).
    void localLoginReplayDue(double position);
    void localBoardReplayDue(double boardPosition);

private:
    bool pageStintChosen() const { return m_pageEntry > 0 && m_curPageEvt.has_value(); }

    ParsedRecording m_rec;
    Hooks m_hooks;
    PlayStatus m_playStatus = VIDEO_PLAY;
    bool m_stopClicked = true;
    bool m_ended = false;
    double m_playHeadCounter = 0;
    double m_curPlayHeadTime = 0;
    double m_sliderValue = 0;
    QString m_positionText = QStringLiteral("00:00:00");
    QHash<QString, QList<PagePlaybackEvent>> m_pageMap;
    QStringList m_pageNumArr;
    std::optional<PagePlaybackEvent> m_curPageEvt;
    int m_pageEntry = 0;
    int m_readLocalWBEventCounter = 0; // runs for the application's life
    QTimer m_playHeadTimer;
    QTimer m_autoStartTimer;
    QTimer m_jumpTimer;
};
