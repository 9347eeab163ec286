#pragma once

#include "widgets/PictureFrame.h"
#include "rtmp/FlvTag.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <memory>

// Decodes one played stream on a thread of its own, so no peer's stream can stall the
// interface: the interface thread hands it the stream's tags and gets finished pictures and
// sound back by queued signals. Each stream keeps to a decode budget: when its pictures cost
// more than their own duration, or its tags pile up faster than they are decoded, its video
// waits for the next key frame (frames are dropped, not queued); a picture not yet shown is
// never followed by another. The thread and its decoder end with stop() or the object, without
// the interface thread waiting for them.
class StreamDecodeWorker : public QObject
{
    Q_OBJECT
public:
    // How long a stream's decoding may run behind its pictures' own time before frames drop.
    static constexpr int BudgetSlackMs = 250;
    // How much of a stream may wait for decoding, in stream time, before its video drops.
    static constexpr int MaxQueuedMs = 500;
    static constexpr qsizetype MaxQueuedBytes = 8 << 20;
    static constexpr size_t MaxQueuedTags = 1000;

    explicit StreamDecodeWorker(QObject *parent = nullptr);
    ~StreamDecodeWorker() override;
    StreamDecodeWorker(const StreamDecodeWorker &) = delete;
    StreamDecodeWorker &operator=(const StreamDecodeWorker &) = delete;

    // Takes a tag for decoding; never waits for the decoder.
    void feed(const rtmp::FlvTag &tag);
    // The box the pictures are shown in (device pixels) and its pixel ratio: they are made at
    // that size, from the next picture on. Empty: the stream's own size.
    void setPictureBox(QSize box, qreal ratio);
    // For a stream whose tags are read in bursts (gathered for up to ms): each tag is decoded
    // when its time stamp says, ms after the earliest the stream's tags arrive lately, so its
    // pictures and sound come as evenly as they were sent, at most ms late. 0 (the default)
    // decodes each tag at once.
    void setPacing(int ms);
    // No more tags, pictures or sound; the thread ends once its current tag is done.
    void stop();

    // What the decoder has found so far, as of its last tag.
    QString videoCodecName() const;
    QString audioCodecName() const;
    int picturesDecoded() const;
    int picturesRefused() const;
    // Video tags (or pictures) dropped for the budget.
    int framesDropped() const;
    bool videoFailed() const;

    // Decode threads of every stream still running (they end a little after their stop()).
    static int runningThreads();

Q_SIGNALS:
    // A picture made line by line comes as its held frame, converted where it is painted.
    void picture(const PictureFrame &picture, quint32 timestamp);
    void audio(const QByteArray &pcm, quint32 timestamp);
    // One line per trouble kind of the stream.
    void trouble(const QString &what);
    // The stream's video cannot be shown (codec, or pictures refused for their size).
    void videoLost();

private:
    struct Shared;
    static void run(const std::shared_ptr<Shared> &shared);

    std::shared_ptr<Shared> m_shared;
};
