#include "features/playback/core/PlaybackTimeline.h"

#include "core/KavantConstants.h"

#include <cmath>

using K = KavantConstants;

PlaybackTimeline::PlaybackTimeline(QObject *parent) : QObject(parent)
{
    m_playHeadTimer.setInterval(PLAYHEAD_UPDATE_INTERVAL_MS);
    connect(&m_playHeadTimer, &QTimer::timeout, this, &PlaybackTimeline::playHeadTick);
    m_autoStartTimer.setSingleShot(true);
    m_autoStartTimer.setInterval(AUTO_START_DELAY_MS);
    connect(&m_autoStartTimer, &QTimer::timeout, this, &PlaybackTimeline::autoPlaybackHandler);
    connect(&m_jumpTimer, &QTimer::timeout, this, &PlaybackTimeline::movePlayHeadAfterTimeTimerHandler);
}

void PlaybackTimeline::setRecording(ParsedRecording recording)
{
    m_playHeadTimer.stop();
    m_autoStartTimer.stop();
    m_jumpTimer.stop();
    m_rec = std::move(recording);
    playbackDuration = playbackDurationAllPages = 0;
    durationText = createPlaybackTimeString(0);
    mainVideoTitle.clear();
    isPlaybackChatReady = false;
    playbackMsgHistoryIndex = 0;
    autoStartPlayback = true;
    skipPosChanged = false;
    m_playStatus = VIDEO_PLAY;
    m_stopClicked = true;
    m_ended = false;
    m_playHeadCounter = m_curPlayHeadTime = 0;
    m_pageMap.clear();
    m_pageNumArr.clear();
    m_curPageEvt.reset();
    m_pageEntry = 0;
    if (m_rec.movePlayHeadAfterTimeIntFlag) {
        m_jumpTimer.setInterval(int(qBound(0.0, m_rec.movePlayHeadAfterTimeStart * 1000, 2e9)));
        m_jumpTimer.setSingleShot(true);
    }
    setPlaybackPositionLabel(0);
}

void PlaybackTimeline::getStreamLengthFromSrvr(const QString &user, double length)
{
    playbackMsgHistoryIndex = 0;
    isPlaybackChatReady = true;
    if (user == PLAYBACK_USER) {
        if (m_rec.recordLenParam > 0) {
            const double fromFile = (m_rec.lastPlaybackLogoutTime - m_rec.firstPlaybackLoginTime) / 1000;
            if (fromFile >= 0)
                length = fromFile;
        }
        if (!std::isfinite(length))
            length = 0;
        playbackDurationAllPages = playbackDuration = length - m_rec.startTimeGap;
        durationText = createPlaybackTimeString(playbackDuration);
        mainVideoTitle = m_rec.presenterName();
        Q_EMIT durationChanged(playbackDuration, durationText);
    }
    setPlaybackPositionLabel(0);
    if (playbackDuration > 0) {
        Q_EMIT playEnabled(true);
        m_autoStartTimer.start();
    }
}

void PlaybackTimeline::autoPlaybackHandler()
{
    autoStartPlayback = false;
    playback();
    Q_EMIT seekWanted(K::PLAYBACK_GAP);
    if (m_rec.movePlayHeadAfterTimeIntFlag)
        m_jumpTimer.start();
}

void PlaybackTimeline::movePlayHeadAfterTimeTimerHandler()
{
    m_jumpTimer.stop();
    Q_EMIT seekWanted(m_rec.movePlayHeadAfterTime);
}

void PlaybackTimeline::playback()
{
    switch (m_playStatus) {
    case VIDEO_PLAY:
        play();
        break;
    case VIDEO_PAUSE:
        pause();
        break;
    case VIDEO_RESUME:
        resume();
        break;
    }
}

void PlaybackTimeline::play()
{
    if (m_ended || !hasPresenter())
        return;
    const bool fresh = m_stopClicked;
    m_stopClicked = false;
    restartPlayHead();
    Q_EMIT playWanted(fresh);
    m_playStatus = VIDEO_PAUSE;
    Q_EMIT playStatusChanged(m_playStatus);
}

void PlaybackTimeline::pause()
{
    m_playHeadTimer.stop();
    Q_EMIT pauseWanted();
    m_playStatus = VIDEO_RESUME;
    Q_EMIT playStatusChanged(m_playStatus);
}

void PlaybackTimeline::resume()
{
    if (m_ended || !hasPresenter())
        return;
    if (!m_playHeadTimer.isActive())
        m_playHeadTimer.start();
    Q_EMIT playWanted(false);
    m_playStatus = VIDEO_PAUSE;
    Q_EMIT playStatusChanged(m_playStatus);
}

void PlaybackTimeline::stop()
{
    m_playHeadTimer.stop();
    setPlaybackPositionLabel(0, true);
    Q_EMIT stopWanted();
    m_stopClicked = true;
    m_playStatus = VIDEO_PLAY;
    Q_EMIT playStatusChanged(m_playStatus);
}

void PlaybackTimeline::seekStarted(double position)
{
    m_curPlayHeadTime = position;
    m_playStatus = VIDEO_PAUSE;
    Q_EMIT playStatusChanged(m_playStatus);
}

void PlaybackTimeline::restartPlayHead()
{
    m_playHeadTimer.stop();
    if (m_rec.playbackStartFromBeginning)
        m_playHeadCounter = m_curPlayHeadTime;
    m_playHeadTimer.start();
}

void PlaybackTimeline::playHeadTick()
{
    if (m_rec.playbackStartFromBeginning) {
        m_playHeadCounter += 1;
        setPlaybackPositionLabel(m_playHeadCounter);
    } else if (m_hooks.presenterStreamTime) {
        setPlaybackPositionLabel(m_hooks.presenterStreamTime() - m_rec.startTimeGap);
    }
    if (m_hooks.presenterStreamEnded && m_hooks.presenterStreamEnded()) {
        stop();
        m_ended = true;
        m_rec.playbackMap.clear();
        Q_EMIT recordingEnded();
    }
}

bool PlaybackTimeline::setPlaybackPositionLabel(double p, bool fromStop)
{
    if (pageStintChosen())
        p -= m_curPageEvt->startTime;
    // No duration yet: the slider stays at its start.
    double r = playbackDuration > 0 ? p / playbackDuration * 10 : 0;
    if (!(r > 0))
        r = 0;
    if (r > 10) {
        skipPosChanged = true;
        if (!fromStop)
            stop();
        return false;
    }
    m_sliderValue = r;
    m_positionText = createPlaybackTimeString(p);
    Q_EMIT positionShown(m_sliderValue, m_positionText);
    if (m_rec.playbackStartFromBeginning)
        Q_EMIT localLoginReplayDue(p);
    if (m_rec.readLocalWBEventsFlag || m_rec.readLocalWBEventsOnlyFlag) {
        if (++m_readLocalWBEventCounter == m_rec.readLocalWBEventTimeInterval) {
            m_readLocalWBEventCounter = 0;
            Q_EMIT localBoardReplayDue(p + m_rec.startTimeGap - m_rec.readLocalWBEventAdjust);
        }
    }
    return true;
}

std::optional<double> PlaybackTimeline::playbackPosChangeHandler(double sliderValue)
{
    if (skipPosChanged) {
        skipPosChanged = false;
        return std::nullopt;
    }
    double position = sliderValue * playbackDuration / 10;
    if (pageStintChosen())
        position += m_curPageEvt->startTime;
    // Stopped before the rebuild, so the rebuild's resumption starts the play head again.
    m_playHeadTimer.stop();
    Q_EMIT seekWanted(position);
    return position;
}

QString PlaybackTimeline::createPlaybackTimeString(double s)
{
    if (!(s >= 0))
        return QStringLiteral("00:00:00");
    const auto two = [](double v) {
        const qint64 n = qint64(v);
        return (n < 10 ? QStringLiteral("0") + QString::number(n) : QString::number(n)).left(2);
    };
    return two(std::floor(s / 3600)) + QLatin1Char(':') + two(std::fmod(std::floor(s / 60), 60)) +
           QLatin1Char(':') + two(std::fmod(std::floor(s), 60));
}

QString PlaybackTimeline::formatPlaybackDatatip(double sliderValue) const
{
    return createPlaybackTimeString(sliderValue * playbackDuration / 10);
}

void PlaybackTimeline::setPlaybackByPageData(int slideCount, const QString &allText)
{
    m_pageMap.clear();
    const QList<RecordEvent> &cues = m_rec.list(K::PLAYBACK_PAGE_EVENT);
    const RecordEvent *prev = nullptr;
    int highest = -1;
    const auto close = [&](const RecordEvent &opening, double end) {
        m_pageMap[opening.publishName].append({opening.publishName, opening.time, end});
        highest = qMax(highest, opening.publishName.toInt());
    };
    for (const RecordEvent &e : cues) {
        if (e.time < 0)
            continue;
        if (prev && e.publishName != prev->publishName)
            close(*prev, e.time - 0.5);
        prev = &e;
    }
    if (prev)
        close(*prev, -1);
    m_pageNumArr = QStringList{allText};
    for (int i = 1; i <= slideCount; ++i)
        m_pageNumArr.append(QString::number(i));
    for (int i = slideCount + 1; i <= highest + 1 && highest > slideCount; ++i)
        m_pageNumArr.append(QString::number(i));
    if (m_pageNumArr.size() == 2)
        m_pageNumArr.removeLast();
}

PlaybackTimeline::PageChoice PlaybackTimeline::playbackPageChanged(int entry)
{
    PageChoice c;
    stop();
    m_curPageEvt.reset();
    m_pageEntry = entry;
    if (entry <= 0) {
        playbackDuration = playbackDurationAllPages;
    } else if (entry == 1) {
        c.clearShapes = true;
        const QList<PagePlaybackEvent> second = m_pageMap.value(QStringLiteral("1"));
        if (second.isEmpty())
            return c;
        playbackDuration = second.first().startTime;
    } else {
        c.clearShapes = true;
        const QString page = QString::number(entry - 1);
        const QList<PagePlaybackEvent> stints = m_pageMap.value(page);
        if (stints.isEmpty()) {
            c.showPage = page;
            return c;
        }
        m_curPageEvt = stints.first();
        playbackDuration = (m_curPageEvt->endTime < 0 ? playbackDurationAllPages : m_curPageEvt->endTime) -
                           m_curPageEvt->startTime;
    }
    durationText = createPlaybackTimeString(playbackDuration);
    Q_EMIT durationChanged(playbackDuration, durationText);
    c.seekTo = m_curPageEvt ? m_curPageEvt->startTime : 0.0;
    return c;
}

std::optional<int> PlaybackTimeline::pageCueIndex(const QString &text, int pageCount)
{
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = text.toDouble(&ok);
    const int page = ok && std::isfinite(v) ? int(qBound(-1.0, std::trunc(v), 1e9)) : 0;
    // The pages are 0 .. count - 1.
    if (page >= pageCount || page < 0)
        return std::nullopt;
    return page;
}
