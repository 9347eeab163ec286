#include "features/playback/ReplaySound.h"

#include "features/playback/PlayHeadFeed.h"
#include "features/playback/PlaybackNetStream.h"

ReplaySound::ReplaySound(QObject *parent) : QObject(parent) {}

ReplaySound::~ReplaySound()
{
    clear();
}

void ReplaySound::attach(const QList<PlaybackNetStream *> &streams)
{
    clear();
    for (PlaybackNetStream *s : streams) {
        auto *feed = new PlayHeadFeed(s, this);
        connect(s, &QObject::destroyed, feed, &QObject::deleteLater);
        m_feeds.append(feed);
    }
}

void ReplaySound::clear()
{
    for (const QPointer<PlayHeadFeed> &f : std::as_const(m_feeds))
        delete f.data();
    m_feeds.clear();
}

PlayHeadFeed *ReplaySound::feed(const PlaybackNetStream *stream) const
{
    for (const QPointer<PlayHeadFeed> &f : m_feeds) {
        if (f && f->stream() == stream)
            return f;
    }
    return nullptr;
}

qsizetype ReplaySound::count() const
{
    qsizetype n = 0;
    for (const QPointer<PlayHeadFeed> &f : m_feeds)
        n += f ? 1 : 0;
    return n;
}
