#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include "features/playback/PlayHeadFeed.h"

// The attendees' recorded sound in a replay (their streams are voice only): each stream decoded
// and heard as its play head moves, beside the presenter's.
class ReplaySound : public QObject
{
    Q_OBJECT
public:
    explicit ReplaySound(QObject *parent = nullptr);
    ~ReplaySound() override;

    // Plays these streams from now on; the ones played before are silenced.
    void attach(const QList<PlaybackNetStream *> &streams);
    void clear();
    // The feed of a stream, none when it is not played here.
    PlayHeadFeed *feed(const PlaybackNetStream *stream) const;
    qsizetype count() const;

private:
    QList<QPointer<PlayHeadFeed>> m_feeds;
};
