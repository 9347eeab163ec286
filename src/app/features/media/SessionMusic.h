#pragma once

#include "features/media/MediaPiece.h"

#include <QString>
#include <QUrl>

class QMediaPlayer;

// The four pieces of music the server cues around the start and the end of a class: each plays
// at most once per run, only in classes that ask for music.
class SessionMusic : public MediaPiece
{
    Q_OBJECT
public:
    SessionMusic(AppContext &context, AppShell &shell, ClassroomController &classroom, QObject *parent);

    void playSessionStart10MinMusic();
    void playSessionStart3MinMusic();
    void playSessionStartNowMusic();
    void playSessionEndMusic();
    void stopSessionMusic();
    // The piece's address on the start-up web host.
    QUrl musicUrl(const QString &file) const;
    bool sessionStart10MinMusicPlayed = false;
    bool sessionStart3MinMusicPlayed = false;
    bool sessionStartNowMusicPlayed = false;
    bool sessionEndMusicPlayed = false;
    QMediaPlayer *sessionStart10MinChannel = nullptr;
    QMediaPlayer *sessionStart3MinChannel = nullptr;
    QMediaPlayer *sessionStartNowChannel = nullptr;
    QMediaPlayer *sessionStartNowSound = nullptr; // loaded ahead by the three-minute piece
    QMediaPlayer *sessionEndChannel = nullptr;

private:
    QMediaPlayer *loadMusic(const QString &file);
};
