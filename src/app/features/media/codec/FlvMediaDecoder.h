#pragma once

#include "widgets/PictureFrame.h"
#include "rtmp/FlvTag.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVarLengthArray>

#include <functional>
#include <memory>

// Decodes the audio and video tags of one played stream: Sorenson H.263, VP6 and H.264 video
// to pictures, Nellymoser, Speex, AAC, MP3 and PCM audio to 16-bit stereo PCM at OutputRate.
// A codec it cannot open or a tag it cannot read is reported once per kind and skipped; the
// decoder never throws and never trusts sizes from the stream: a picture whose header asks for
// more than MaxPixels is refused before a decoder sees it, and the stream's video waits for the
// next key frame that fits. Not thread-safe: one thread feeds one decoder.
struct AVFrame;

class FlvMediaDecoder
{
public:
    static constexpr int OutputRate = 44100;
    static constexpr int OutputChannels = 2;
    static constexpr int MaxDimension = 4096;
    // The largest camera window a class asks for is five default tiles (790 x 675); twice that
    // on each side leaves room for senders that round up or send full HD.
    static constexpr qint64 MaxPixels = qint64(2 * 790) * (2 * 675);
    // A picture at most this many pixels larger than its painted size in each direction is
    // converted at its own size and its few extra lines and columns left out: the unscaled
    // conversion costs a sixth of a scaled one.
    static constexpr int SlightOversize = 4;

    FlvMediaDecoder();
    ~FlvMediaDecoder();
    FlvMediaDecoder(const FlvMediaDecoder &) = delete;
    FlvMediaDecoder &operator=(const FlvMediaDecoder &) = delete;

    std::function<void(const QImage &picture, quint32 timestamp)> onPicture;
    // Where set, takes the pictures instead of onPicture: those made line by line come as their
    // decoded frames, converted where they are painted, the rest as images.
    std::function<void(const PictureFrame &picture, quint32 timestamp)> onFrame;
    // Asked for each decoded picture before it is converted: false drops it unconverted (no one
    // would see it).
    std::function<bool()> wantsPicture;
    std::function<void(const QByteArray &pcm, quint32 timestamp)> onAudio;
    // One line per trouble kind ("video codec 5", "audio decode"...), never repeated.
    std::function<void(const QString &what)> onTrouble;

    void feed(const rtmp::FlvTag &tag);
    void setVideoEnabled(bool on) { m_videoEnabled = on; }
    void setAudioEnabled(bool on) { m_audioEnabled = on; }
    // Pictures are made at the size they are shown: the largest of their aspect that fits the
    // box (device pixels), with the box's pixel ratio. An empty box keeps the stream's own size,
    // as does a box larger than a picture may be.
    void setPictureBox(QSize box, qreal ratio = 1.0);

    // Codec names as ffprobe gives them ("flv1", "h264", "nellymoser"...), empty before the
    // first decodable tag.
    QString videoCodecName() const;
    QString audioCodecName() const;
    int picturesDecoded() const { return m_pictures; }
    // The video cannot be shown: its codec cannot be opened, or its pictures are refused for
    // their size until one that fits is decoded.
    bool videoFailed() const;
    bool audioFailed() const;
    int picturesRefused() const { return m_refused; }

    // A 4:2:0 picture at its own size, or at most SlightOversize smaller, made line by line into
    // lines of stride bytes with room to the width rounded up to Yuv420Lines::Padding.
    static void convertLines(const AVFrame *frame, uint8_t *dst, qsizetype stride, int outW, int outH);
    // Pairs of (first source column, count) that make a picture outW wide from one width wide.
    using ColumnRuns = QVarLengthArray<int, 2 * (SlightOversize + 2)>;
    static ColumnRuns columnRuns(int width, int outW);
    // The source line a line of a picture outH high is taken from.
    static int sourceLine(int y, int height, int outH);
    // Lines top to bottom of a picture outH high made from one height high, as they are made: two
    // kept lines over one chroma line (an even source line and the next) together, pair(source,
    // y), when pairs is set; any other line alone, single(source, y).
    template <typename Pair, typename Single>
    static void walkLines(int top, int bottom, int height, int outH, bool pairs, Pair pair, Single single)
    {
        const auto from = [&](int y) { return outH == height ? y : sourceLine(y, height, outH); };
        for (int y = top; y <= bottom;) {
            const int source = from(y);
            if (pairs && (source & 1) == 0 && y < bottom && from(y + 1) == source + 1) {
                pair(source, y);
                y += 2;
            } else {
                single(source, y);
                ++y;
            }
        }
    }

private:
    // Pictures kept for writing again once their viewers have let them go: the one shown, the
    // one on its way to be shown, and one more.
    static constexpr int KeptPictures = 3;
    QImage reusablePicture(int width, int height, qsizetype stride, qreal ratio);
    // The size a decoded picture of this size is made at.
    QSize targetSize(int width, int height) const;
    // Writes the picture at its own size into a spare buffer, then keeps the lines and columns
    // nearest the centres of the smaller picture's pixels.
    void convertSlightlySmaller(const AVFrame *frame, uint8_t *dst, qsizetype stride, int outW, int outH);
    struct Private;
    void feedVideo(const rtmp::FlvTag &tag);
    void feedAudio(const rtmp::FlvTag &tag);
    void trouble(const QString &what);
    // True when the picture the header announces is over the limit (reported once).
    bool refuse(const QSize &size);

    std::unique_ptr<Private> d;
    QSize m_box;
    qreal m_ratio = 1.0;
    bool m_videoEnabled = true;
    bool m_audioEnabled = true;
    int m_pictures = 0;
    int m_refused = 0;
    bool m_oversized = false; // the latest announced picture was refused
    bool m_waitKey = false;   // pictures were refused: inter frames wait for a key frame
};
