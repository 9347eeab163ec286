// The four pieces of music the server cues around the start and the end of a class: each
// plays at most once per run, only in classes that ask for music.
#include "core/KavantConstants.h"
#include "features/classroom/ClassroomController.h"
#include "features/media/SessionMusic.h"

#include <QAudioOutput>
#include <QMediaPlayer>

using K = KavantConstants;

SessionMusic::SessionMusic(AppContext &context, AppShell &shell, ClassroomController &classroom,
                           QObject *parent)
    : MediaPiece(context, shell, classroom, parent)
{
}

QUrl SessionMusic::musicUrl(const QString &file) const
{
    QUrl url;
    url.setScheme(K::WEB_PROTOCOL);
    // The host comes from the start-up configuration; a host with a path or port is kept
    // whole, never read as part of the path.
    url.setAuthority(m_ctx.startup.webHostName);
    url.setPath(QStringLiteral("/kavant/assets/") + file);
    return url;
}

// A failure to load or play is ignored: the piece just stays silent.
QMediaPlayer *SessionMusic::loadMusic(const QString &file)
{
    auto *player = new QMediaPlayer(this);
    player->setAudioOutput(new QAudioOutput(player));
    player->setSource(musicUrl(file));
    return player;
}

void SessionMusic::playSessionStart10MinMusic()
{
    if (!m_classroom.isPlayMusic || sessionStart10MinMusicPlayed)
        return;
    sessionStart10MinChannel = loadMusic(QStringLiteral("sessionStart10Min.mp3"));
    sessionStart10MinChannel->play();
    sessionStart10MinMusicPlayed = true;
}

void SessionMusic::playSessionStart3MinMusic()
{
    if (!m_classroom.isPlayMusic || sessionStart3MinMusicPlayed)
        return;
    stopSessionMusic();
    sessionStart3MinChannel = loadMusic(QStringLiteral("sessionStart3Min.mp3"));
    sessionStart3MinChannel->play();
    if (!sessionStartNowSound)
        sessionStartNowSound = loadMusic(QStringLiteral("sessionStartNow.mp3"));
    sessionStart3MinMusicPlayed = true;
}

void SessionMusic::playSessionStartNowMusic()
{
    if (!m_classroom.isPlayMusic || sessionStartNowMusicPlayed)
        return;
    stopSessionMusic();
    if (!sessionStartNowSound)
        sessionStartNowSound = loadMusic(QStringLiteral("sessionStartNow.mp3"));
    sessionStartNowChannel = sessionStartNowSound;
    sessionStartNowChannel->play();
    sessionStartNowMusicPlayed = true;
    m_classroom.setUp().getWebinarStartCallResult(true);
}

void SessionMusic::playSessionEndMusic()
{
    if (!m_classroom.isPlayMusic || sessionEndMusicPlayed)
        return;
    sessionEndChannel = loadMusic(QStringLiteral("sessionEnd.mp3"));
    sessionEndChannel->play();
    sessionEndMusicPlayed = true;
}

// The end piece plays on.
void SessionMusic::stopSessionMusic()
{
    for (QMediaPlayer *p : {sessionStart10MinChannel, sessionStart3MinChannel, sessionStartNowChannel})
        if (p)
            p->stop();
}
