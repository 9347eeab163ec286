// The FLV-tag codecs on their own: our encoders' tags decode back (picture size, counter,
// sound), hostile or unknown tags are skipped with one report per kind, pictures larger than a
// class asks for are refused by their headers before decoding, a stream's decode worker keeps
// to its budget, and the tiles' stream names follow the class kind.
#include "CraftedMedia.h"

#include "features/media/codec/CounterPicture.h"
#include "features/media/codec/FlvMediaDecoder.h"
#include "features/media/codec/FlvMediaEncoder.h"
#include "features/media/codec/MonoUpsampler.h"
#include "features/media/codec/PaceClock.h"
#include "features/media/codec/HeldFrame.h"
#include "features/media/codec/PictureHeader.h"
#include "features/media/codec/StreamDecodeWorker.h"
#include "features/media/codec/Yuv420Lines.h"
#include "widgets/VideoDisplay.h"
#include "widgets/VideoSurface.h"

#include <QBackingStore>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QtMath>
#include <QtTest>

#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <unistd.h>

namespace {

// The sound of mono tags as FFmpeg's decoder and swresample's own mono to stereo conversion
// make it at the output rate.
QByteArray referenceSound(const QList<rtmp::FlvTag> &tags)
{
    if (tags.isEmpty())
        return {};
    const int format = quint8(tags.first().data[0]) >> 4;
    const bool speex = format == 11;
    const AVCodec *codec = speex ? avcodec_find_decoder_by_name("libspeex") : avcodec_find_decoder(AV_CODEC_ID_NELLYMOSER);
    AVCodecContext *ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!ctx)
        return {};
    static const int rates[4] = {5512, 11025, 22050, 44100};
    ctx->sample_rate = speex ? 16000 : rates[(quint8(tags.first().data[0]) >> 2) & 3];
    av_channel_layout_default(&ctx->ch_layout, 1);
    QByteArray out;
    SwrContext *swr = nullptr;
    AVFrame *frame = av_frame_alloc();
    AVPacket *packet = av_packet_alloc();
    if (avcodec_open2(ctx, codec, nullptr) == 0) {
        for (const rtmp::FlvTag &tag : tags) {
            if (av_new_packet(packet, int(tag.data.size() - 1)) < 0)
                break;
            memcpy(packet->data, tag.data.constData() + 1, size_t(tag.data.size() - 1));
            avcodec_send_packet(ctx, packet);
            av_packet_unref(packet);
            while (avcodec_receive_frame(ctx, frame) == 0) {
                if (!swr) {
                    AVChannelLayout stereo;
                    av_channel_layout_default(&stereo, 2);
                    swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, FlvMediaDecoder::OutputRate, &frame->ch_layout,
                                        AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
                    swr_init(swr);
                }
                const int room = int(swr_get_out_samples(swr, frame->nb_samples));
                QByteArray pcm(qsizetype(room) * 4, Qt::Uninitialized);
                uint8_t *to[1] = {reinterpret_cast<uint8_t *>(pcm.data())};
                const int got = swr_convert(swr, to, room, const_cast<const uint8_t **>(frame->extended_data),
                                            frame->nb_samples);
                out += pcm.left(qsizetype(qMax(got, 0)) * 4);
                av_frame_unref(frame);
            }
        }
    }
    swr_free(&swr);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return out;
}

// How the lines test makes its lines.
enum LineSteps { Widest, Narrow, Padded, Pairs };

// A 4:2:0 picture made into RGB32 by swscale at its own size, as the decoder once made them all.
QImage swscalePicture(const uint8_t *const planes[3], const int strides[3], int width, int height)
{
    SwsContext *sws = sws_getContext(width, height, AV_PIX_FMT_YUV420P, width, height, AV_PIX_FMT_BGRA,
                                     SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws)
        return {};
    // swscale writes whole groups of pixels: room past each line's end.
    const int stride = ((width + 31) & ~31) * 4;
    QImage buffer(stride / 4, height + 1, QImage::Format_RGB32);
    uint8_t *dst[4] = {buffer.bits(), nullptr, nullptr, nullptr};
    int dstStrides[4] = {int(buffer.bytesPerLine()), 0, 0, 0};
    const uint8_t *src[4] = {planes[0], planes[1], planes[2], nullptr};
    int srcStrides[4] = {strides[0], strides[1], strides[2], 0};
    sws_scale(sws, src, srcStrides, 0, height, dst, dstStrides);
    sws_freeContext(sws);
    return buffer.copy(0, 0, width, height);
}

// Where two RGB32 pictures first differ in colour, or an empty string.
QString firstDifference(const QImage &got, const QImage &expected)
{
    if (got.size() != expected.size())
        return QStringLiteral("size %1x%2, not %3x%4")
            .arg(got.width())
            .arg(got.height())
            .arg(expected.width())
            .arg(expected.height());
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x) {
            const QRgb a = got.pixel(x, y), b = expected.pixel(x, y);
            if (qAlpha(a) != 255)
                return QStringLiteral("alpha %1 at %2,%3").arg(qAlpha(a)).arg(x).arg(y);
            if ((a & 0xffffff) != (b & 0xffffff))
                return QStringLiteral("%1 at %2,%3, not %4")
                    .arg(a & 0xffffff, 6, 16, QLatin1Char('0'))
                    .arg(x)
                    .arg(y)
                    .arg(b & 0xffffff, 6, 16, QLatin1Char('0'));
        }
    return {};
}

} // namespace

class TestMediaCodec : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void videoRoundTrip();
    void linesAsSwscaleMakesThem_data();
    void linesAsSwscaleMakesThem();
    void ownSizePicturesAsSwscaleMakesThem_data();
    void ownSizePicturesAsSwscaleMakesThem();
    void picturesMadeAtPaintedSize_data();
    void picturesMadeAtPaintedSize();
    void paintedIntoTheWindow_data();
    void paintedIntoTheWindow();
    void audioRoundTrip_data();
    void audioRoundTrip();
    void upsampledAsSwresample_data();
    void upsampledAsSwresample();
    void monoRatesAsSwresample_data();
    void monoRatesAsSwresample();
    void hostileTags_data();
    void hostileTags();
    void pictureSizeLimit_data();
    void pictureSizeLimit();
    void decodeWorkerBudget_data();
    void decodeWorkerBudget();
    void pacedAgain_data();
    void pacedAgain();
    void streamNames_data();
    void streamNames();
    void vp6Picture_data();
    void vp6Picture();
    void videoBandwidthCap_data();
    void videoBandwidthCap();
    void damagedSpeexReportedOnce();
};

void TestMediaCodec::videoRoundTrip()
{
    FlvVideoEncoder enc;
    QVERIFY(enc.configure(320, 240, 25, 80, 10));
    FlvMediaDecoder dec;
    QList<qint64> counters;
    QSize size;
    dec.onPicture = [&](const QImage &p, quint32) {
        counters << CounterPicture::read(p);
        size = p.size();
    };
    int keys = 0;
    for (quint32 i = 0; i < 30; ++i)
        for (const rtmp::FlvTag &tag : enc.encode(CounterPicture::draw(640, 480, i + 100), i * 40)) {
            QCOMPARE(tag.type, quint8(rtmp::FlvTag::Video));
            QCOMPARE(quint8(tag.data[0]) & 0x0f, 2); // Sorenson H.263
            keys += tag.isVideoKeyFrame();
            dec.feed(tag);
        }
    QCOMPARE(keys, 3); // one key frame per interval, the first one included
    QCOMPARE(size, QSize(320, 240));
    QCOMPARE(counters.size(), 30);
    QCOMPARE(counters.first(), 100);
    QCOMPARE(counters.last(), 129);
    QCOMPARE(dec.videoCodecName(), QStringLiteral("flv1"));
}

void TestMediaCodec::linesAsSwscaleMakesThem_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("steps");
    // Around the vector steps (16 and 32 pixels), odd widths whose last pixel has a chroma
    // sample of its own, and the sizes a class sends; in the steps this processor takes, in
    // those of one without AVX2, and on lines with room for whole steps.
    for (int steps : {Widest, Narrow, Padded, Pairs}) {
        const char *name = steps == Widest   ? "widest steps"
                           : steps == Narrow ? "16-pixel steps"
                           : steps == Padded ? "lines with room"
                                             : "pairs of lines with room";
        for (int w : {1, 2, 3, 15, 16, 17, 31, 32, 33, 47, 48, 63, 64, 65, 157, 158, 320, 640})
            QTest::addRow("%d wide, %s", w, name) << w << 6 << steps;
        QTest::addRow("main video, %s", name) << 640 << 480 << steps;
    }
}

void TestMediaCodec::linesAsSwscaleMakesThem()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, steps);
    if (!Yuv420Lines::available())
        QSKIP("made by swscale on this processor");
    // Every sample value, darker than black and brighter than white among them, in random planes
    // whose lines are no longer than the picture's (a read past a line's end reads the next one),
    // or as long as whole steps need.
    QRandomGenerator random(quint32(width * 1000 + height));
    const int room = (width + Yuv420Lines::Padding - 1) & ~(Yuv420Lines::Padding - 1);
    const bool withRoom = steps == Padded || steps == Pairs;
    const int lumaW = withRoom ? room : width;
    const int chromaW = withRoom ? room / 2 : (width + 1) / 2, chromaH = (height + 1) / 2;
    QByteArray planes[3] = {QByteArray(qsizetype(lumaW) * height, Qt::Uninitialized),
                            QByteArray(qsizetype(chromaW) * chromaH, Qt::Uninitialized),
                            QByteArray(qsizetype(chromaW) * chromaH, Qt::Uninitialized)};
    for (QByteArray &plane : planes)
        for (char &c : plane)
            c = char(random.bounded(256));
    for (int i = 0; i < 256 && i < planes[0].size(); ++i)
        planes[0][i] = char(i);
    const uint8_t *src[3] = {reinterpret_cast<const uint8_t *>(planes[0].constData()),
                             reinterpret_cast<const uint8_t *>(planes[1].constData()),
                             reinterpret_cast<const uint8_t *>(planes[2].constData())};
    const int strides[3] = {lumaW, chromaW, chromaW};
    const QImage expected = swscalePicture(src, strides, width, height);
    QVERIFY(!expected.isNull());
    // Each line is written up to its end (or its room) and no further: the bytes after it keep
    // their mark.
    const qsizetype written = qsizetype(withRoom ? room : width) * 4;
    const qsizetype stride = written + 64;
    QByteArray lines(stride * height, char(0x5a));
    auto *out = reinterpret_cast<uint8_t *>(lines.data());
    const auto convert = steps == Narrow   ? Yuv420Lines::convertNarrow
                         : steps == Padded ? Yuv420Lines::convertPadded
                                           : Yuv420Lines::convert;
    for (int y = 0; y < height; ++y) {
        if (steps == Pairs && y + 1 < height)
            Yuv420Lines::convertPairPadded(src[0] + lumaW * y, src[0] + lumaW * (y + 1), src[1] + chromaW * (y / 2),
                                           src[2] + chromaW * (y / 2), out + stride * y, out + stride * (y + 1), width);
        else
            convert(src[0] + lumaW * y, src[1] + chromaW * (y / 2), src[2] + chromaW * (y / 2), out + stride * y,
                    width);
        y += steps == Pairs;
    }
    for (int y = 0; y < height; ++y)
        QVERIFY2(lines.mid(stride * y + written, 64) == QByteArray(64, char(0x5a)),
                 qPrintable(QStringLiteral("line %1 written past its end").arg(y)));
    const QImage got(out, width, height, stride, QImage::Format_RGB32);
    const QString difference = firstDifference(got, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestMediaCodec::ownSizePicturesAsSwscaleMakesThem_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("box");
    QTest::newRow("no box") << QSize(320, 240) << QSize();
    QTest::newRow("main video in its own box") << QSize(640, 480) << QSize(640, 480);
    QTest::newRow("tile") << QSize(176, 144) << QSize(176, 144);
    QTest::newRow("odd height") << QSize(160, 121) << QSize();
}

void TestMediaCodec::ownSizePicturesAsSwscaleMakesThem()
{
    QFETCH(QSize, size);
    QFETCH(QSize, box);
    // The decoder's pictures against the same decoded frames as swscale makes them, pixel for
    // pixel: a stale chroma line, a shifted column or another colour formula would show.
    FlvVideoEncoder enc;
    QVERIFY(enc.configure(size.width(), size.height(), 25, 90, 10));
    QList<rtmp::FlvTag> tags;
    for (quint32 i = 0; i < 4; ++i) {
        // Under the counter's band, colours changing along and across the lines.
        QImage picture = CounterPicture::draw(size.width(), size.height(), i + 7);
        QPainter paint(&picture);
        for (int y = size.height() / 4; y < size.height(); ++y)
            for (int x = 0; x < size.width(); x += 4)
                paint.fillRect(x, y, 4, 1, QColor::fromHsv((x + 3 * y) % 360, 255 - y % 128, 128 + x % 128));
        paint.end();
        tags += enc.encode(picture, i * 40);
    }
    FlvMediaDecoder dec;
    dec.setPictureBox(box);
    QList<QImage> pictures;
    dec.onPicture = [&](const QImage &p, quint32) { pictures << p.copy(); };
    for (const rtmp::FlvTag &tag : tags)
        dec.feed(tag);

    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_FLV1);
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    QVERIFY(ctx && avcodec_open2(ctx, codec, nullptr) == 0);
    AVFrame *frame = av_frame_alloc();
    AVPacket *packet = av_packet_alloc();
    QList<QImage> expected;
    for (const rtmp::FlvTag &tag : tags) {
        QVERIFY(av_new_packet(packet, int(tag.data.size() - 1)) == 0);
        memcpy(packet->data, tag.data.constData() + 1, size_t(tag.data.size() - 1));
        avcodec_send_packet(ctx, packet);
        av_packet_unref(packet);
        while (avcodec_receive_frame(ctx, frame) == 0) {
            QCOMPARE(frame->format, int(AV_PIX_FMT_YUV420P));
            const uint8_t *planes[3] = {frame->data[0], frame->data[1], frame->data[2]};
            const int strides[3] = {frame->linesize[0], frame->linesize[1], frame->linesize[2]};
            expected << swscalePicture(planes, strides, frame->width, frame->height);
            av_frame_unref(frame);
        }
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);

    QCOMPARE(pictures.size(), 4);
    QCOMPARE(expected.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const QString difference = firstDifference(pictures[i].convertToFormat(QImage::Format_RGB32), expected[i]);
        QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("picture %1: %2").arg(i).arg(difference)));
    }
    QCOMPARE(CounterPicture::read(pictures.last()), 10);
}

void TestMediaCodec::picturesMadeAtPaintedSize_data()
{
    QTest::addColumn<QSize>("surface");
    QTest::addColumn<QSize>("painted");
    QTest::addColumn<QSize>("made");
    QTest::newRow("a tile, smaller and odd") << QSize(155, 132) << QSize(155, 116) << QSize(155, 116);
    QTest::newRow("its own size") << QSize(320, 240) << QSize(320, 240) << QSize(320, 240);
    QTest::newRow("a main video, larger") << QSize(640, 500) << QSize(640, 480) << QSize(640, 480);
    QTest::newRow("narrow and tall") << QSize(101, 300) << QSize(101, 75) << QSize(101, 75);
    // A few pixels smaller: converted at the stream's size, a few lines and columns left out.
    QTest::newRow("a few pixels smaller") << QSize(318, 238) << QSize(317, 238) << QSize(317, 238);
    QTest::newRow("one pixel smaller, wide") << QSize(319, 300) << QSize(319, 239) << QSize(319, 239);
    QTest::newRow("four pixels smaller") << QSize(316, 237) << QSize(316, 237) << QSize(316, 237);
    QTest::newRow("six pixels narrower") << QSize(314, 236) << QSize(314, 236) << QSize(314, 236);
    // More than a picture may have: made at the stream's size, scaled as it is painted.
    QTest::newRow("larger than any picture") << QSize(3000, 2250) << QSize(3000, 2250) << QSize(320, 240);
}

void TestMediaCodec::picturesMadeAtPaintedSize()
{
    QFETCH(QSize, surface);
    QFETCH(QSize, painted);
    QFETCH(QSize, made);
    VideoSurface shown;
    shown.resize(surface);
    shown.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown));
    FlvMediaDecoder dec;
    dec.setPictureBox(shown.pictureBox(), shown.pictureBoxRatio());
    dec.onPicture = [&](const QImage &p, quint32) { shown.showPicture(p); };
    // The same stream at its own size, for what the made picture should look like.
    FlvMediaDecoder own;
    QImage ownPicture;
    own.onPicture = [&](const QImage &p, quint32) { ownPicture = p.copy(); };
    FlvVideoEncoder enc;
    QVERIFY(enc.configure(320, 240, 25, 90, 10));
    for (quint32 i = 0; i < 5; ++i)
        for (const rtmp::FlvTag &tag : enc.encode(CounterPicture::draw(320, 240, i + 40), i * 40)) {
            dec.feed(tag);
            own.feed(tag);
        }
    QCOMPARE(shown.pictureCount(), 5u);
    QCOMPARE(shown.picture().size(), made);
    // Its content is the stream's picture, scaled: close to the own-size picture scaled smoothly,
    // line for line and column for column (a picture shifted by a pixel or with a stale line
    // would be far off at the counter's block edges).
    const QImage expected =
        ownPicture.scaled(made, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    const QImage got = shown.picture().convertToFormat(QImage::Format_RGB32);
    qint64 difference = 0;
    for (int y = 0; y < made.height(); ++y)
        for (int x = 0; x < made.width(); ++x) {
            const QRgb a = got.pixel(x, y), b = expected.pixel(x, y);
            difference += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
        }
    const double mean = double(difference) / (3.0 * made.width() * made.height());
    QVERIFY2(mean < 2, qPrintable(QString::number(mean)));

    // What the surface shows: the picture filling its box with its aspect, centred, the latest
    // counter in it, and the surface's own colour beside it.
    const QRect box = shown.pictureRect();
    QCOMPARE(box.size(), painted);
    QCOMPARE(box.center(), shown.rect().center());
    const QImage screen = shown.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(CounterPicture::read(screen.copy(box)), 44);
    const auto near = [](QRgb a, QColor b) {
        return qAbs(qRed(a) - b.red()) < 16 && qAbs(qGreen(a) - b.green()) < 16 && qAbs(qBlue(a) - b.blue()) < 16;
    };
    // The picture's own grey at its right and bottom edges: no column or line is left unmade.
    const QColor grey(0x70, 0x78, 0x80);
    QVERIFY2(near(screen.pixel(box.right(), box.bottom() - 1), grey),
             qPrintable(QString::number(screen.pixel(box.right(), box.bottom() - 1), 16)));
    QVERIFY(near(screen.pixel(box.left(), box.bottom()), grey));
    const QColor background(0x20, 0x26, 0x2e);
    if (box.bottom() + 1 < surface.height())
        QVERIFY(near(screen.pixel(box.center().x(), surface.height() - 1), background));
    if (box.right() + 1 < surface.width())
        QVERIFY(near(screen.pixel(surface.width() - 1, box.center().y()), background));
}

void TestMediaCodec::paintedIntoTheWindow_data()
{
    QTest::addColumn<QSize>("surface");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<bool>("covered");
    // Empty: the picture is an image; else a held 4:2:0 frame of this size, converted as it is
    // painted (its own frame and the buffers' other holder gone by then).
    QTest::addColumn<QSize>("frame");
    QTest::newRow("filling a window") << QSize(320, 240) << QSize(320, 240) << QPoint(0, 0) << false << QSize();
    QTest::newRow("a tile with a bar below") << QSize(155, 132) << QSize(155, 131) << QPoint(0, 0) << false << QSize();
    QTest::newRow("bars beside, inside a window")
        << QSize(200, 100) << QSize(160, 100) << QPoint(31, 17) << false << QSize();
    QTest::newRow("a widget over part of it") << QSize(160, 120) << QSize(160, 120) << QPoint(40, 25) << true << QSize();
    QTest::newRow("held, filling a window") << QSize(320, 240) << QSize(320, 240) << QPoint(0, 0) << false
                                            << QSize(320, 240);
    QTest::newRow("held, lines and columns left out") << QSize(155, 132) << QSize(155, 131) << QPoint(0, 0) << false
                                                      << QSize(158, 134);
    QTest::newRow("held, no whole steps wide, bars beside")
        << QSize(200, 100) << QSize(162, 100) << QPoint(31, 17) << false << QSize(162, 100);
    QTest::newRow("held, a widget over part of it")
        << QSize(160, 120) << QSize(160, 120) << QPoint(40, 25) << true << QSize(160, 120);
    QTest::newRow("held, columns left out, a widget over it")
        << QSize(160, 120) << QSize(160, 120) << QPoint(40, 25) << true << QSize(163, 122);
}

void TestMediaCodec::paintedIntoTheWindow()
{
    QFETCH(QSize, surface);
    QFETCH(QSize, picture);
    QFETCH(QPoint, at);
    QFETCH(bool, covered);
    QFETCH(QSize, frame);
    // What the window's backing store holds after the surface alone is painted: the picture in
    // its box, the surface's colour in the bars, and everything else as it was.
    QWidget window;
    window.resize(surface + QSize(at.x() * 2, at.y() * 2));
    window.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x10, 0xa0, 0x30));
    window.setPalette(palette);
    auto *shown = new VideoSurface(&window);
    shown->setGeometry(QRect(at, surface));
    QWidget *over = nullptr;
    if (covered) {
        over = new QWidget(&window);
        over->setGeometry(QRect(at + QPoint(20, 10), QSize(50, 40)));
        over->setAutoFillBackground(true);
        palette.setColor(QPalette::Window, QColor(0xc0, 0x20, 0x90));
        over->setPalette(palette);
        over->raise();
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QImage made(picture, QImage::Format_RGB32);
    PictureFrame held;
    if (frame.isEmpty()) {
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                made.setPixel(x, y,
                              qRgb(x * 255 / picture.width(), y * 255 / picture.height(), (x * 7 + y * 13) & 0xff));
        shown->showPicture(made);
    } else {
        AVFrame *yuv = av_frame_alloc();
        yuv->width = frame.width();
        yuv->height = frame.height();
        yuv->format = AV_PIX_FMT_YUV420P;
        QCOMPARE(av_frame_get_buffer(yuv, 32), 0);
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) {
                yuv->data[0][y * yuv->linesize[0] + x] = uint8_t(16 + (x * 3 + y * 5) % 220);
                if ((x & 1) == 0 && (y & 1) == 0) {
                    yuv->data[1][y / 2 * yuv->linesize[1] + x / 2] = uint8_t(x * 7 + y);
                    yuv->data[2][y / 2 * yuv->linesize[2] + x / 2] = uint8_t(x + y * 11);
                }
            }
        held = HeldFrame::make(yuv, picture, 1.0);
        if (frame == picture) {
            const uint8_t *planes[3] = {yuv->data[0], yuv->data[1], yuv->data[2]};
            const int strides[3] = {yuv->linesize[0], yuv->linesize[1], yuv->linesize[2]};
            made = swscalePicture(planes, strides, frame.width(), frame.height());
        }
        av_frame_free(&yuv);
        QVERIFY(held.isHeld());
        QCOMPARE(held.size(), picture);
        shown->showPicture(held);
        // Its image, made when asked, is the picture the decoder would have made.
        const QImage image = held.toImage();
        QCOMPARE(image.format(), QImage::Format_RGB32);
        if (frame == picture) {
            const QString difference = firstDifference(image, made);
            QVERIFY2(difference.isEmpty(), qPrintable(difference));
        }
        made = image;
        QCOMPARE(shown->picture(), made);
    }
    shown->repaint();
    QBackingStore *store = window.backingStore();
    QVERIFY(store && store->paintDevice()->devType() == QInternal::Image);
    const QImage screen = static_cast<QImage *>(store->paintDevice())->convertToFormat(QImage::Format_RGB32);
    const QRect box = shown->pictureRect().translated(at);
    QCOMPARE(box.size(), picture);
    const QRect overBox = over ? over->geometry() : QRect();
    for (int y = 0; y < window.height(); ++y)
        for (int x = 0; x < window.width(); ++x) {
            const QPoint p(x, y);
            const QRgb expected = overBox.contains(p)       ? qRgb(0xc0, 0x20, 0x90)
                                  : box.contains(p)         ? made.pixel(p - box.topLeft())
                                  : shown->geometry().contains(p) ? qRgb(0x20, 0x26, 0x2e)
                                                                  : qRgb(0x10, 0xa0, 0x30);
            if (screen.pixel(p) != expected)
                QFAIL(qPrintable(QStringLiteral("at %1,%2: %3 instead of %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(screen.pixel(p), 8, 16)
                                     .arg(expected, 8, 16)));
        }
    if (frame.isEmpty())
        return;
    // Resized after it was shown: painted through a painter, from its image, as an image is.
    shown->resize(surface - QSize(9, 5));
    const QImage fromHeld = shown->grab().toImage().convertToFormat(QImage::Format_RGB32);
    shown->showPicture(made);
    const QImage fromImage = shown->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString difference = firstDifference(fromHeld, fromImage);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestMediaCodec::audioRoundTrip_data()
{
    QTest::addColumn<int>("codec");
    QTest::addColumn<int>("header");
    QTest::addColumn<QString>("decoder");
    QTest::newRow("nellymoser") << int(FlvAudioEncoder::Codec::Nellymoser) << 0x6a << "nellymoser";
    QTest::newRow("speex") << int(FlvAudioEncoder::Codec::Speex) << 0xb6 << "speex";
}

void TestMediaCodec::audioRoundTrip()
{
    QFETCH(int, codec);
    QFETCH(int, header);
    QFETCH(QString, decoder);
    FlvAudioEncoder enc;
    QVERIFY(enc.configure(FlvAudioEncoder::Codec(codec)));
    const int rate = enc.sampleRate();
    FlvMediaDecoder dec;
    QByteArray out;
    dec.onAudio = [&](const QByteArray &pcm, quint32) { out += pcm; };
    quint32 lastTs = 0;
    int tags = 0;
    QList<rtmp::FlvTag> tagsSent;
    for (int block = 0; block < 50; ++block) { // one second in 20 ms blocks
        QByteArray pcm(rate / 50 * 2, Qt::Uninitialized);
        auto *s = reinterpret_cast<qint16 *>(pcm.data());
        for (int i = 0; i < rate / 50; ++i)
            s[i] = qint16(10000 * qSin(2 * M_PI * 440 * double(block * rate / 50 + i) / rate));
        for (const rtmp::FlvTag &tag : enc.encode(pcm, quint32(block * 20))) {
            tagsSent << tag;
            QCOMPARE(quint8(tag.data[0]), quint8(header));
            QVERIFY(tag.timestamp >= lastTs);
            lastTs = tag.timestamp;
            ++tags;
            dec.feed(tag);
        }
    }
    QVERIFY(tags > 10);
    QVERIFY2(lastTs > 800 && lastTs <= 1000, qPrintable(QString::number(lastTs)));
    QCOMPARE(dec.audioCodecName(), decoder);
    // Stereo 16-bit at the output rate, close to a second of it, and loud.
    const qsizetype frames = out.size() / 4;
    QVERIFY2(frames > FlvMediaDecoder::OutputRate * 8 / 10, qPrintable(QString::number(frames)));
    const auto *s = reinterpret_cast<const qint16 *>(out.constData());
    int peak = 0;
    for (qsizetype i = 0; i < out.size() / 2; ++i)
        peak = qMax(peak, qAbs(int(s[i])));
    QVERIFY2(peak > 5000, qPrintable(QString::number(peak)));
    // The mono sound in both channels alike, as swresample's own mono to stereo makes it.
    for (qsizetype i = 0; i + 1 < out.size() / 2; i += 2)
        QCOMPARE(s[i], s[i + 1]);
    const QByteArray reference = referenceSound(tagsSent);
    QVERIFY(!reference.isEmpty());
    QCOMPARE(out.size(), reference.size());
    const auto *r = reinterpret_cast<const qint16 *>(reference.constData());
    int worst = 0;
    for (qsizetype i = 0; i < out.size() / 2; ++i)
        worst = qMax(worst, qAbs(int(s[i]) - int(r[i])));
    QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
}

void TestMediaCodec::upsampledAsSwresample_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("block");
    // Blocks shorter than the mirrored start, around the eight windows of a vector step, and
    // as long as a few codec frames.
    for (int rate : {22050, 11025})
        for (int block : {1, 7, 9, 256, 1000})
            QTest::addRow("%d Hz in blocks of %d", rate, block) << rate << block;
}

void TestMediaCodec::upsampledAsSwresample()
{
    QFETCH(int, rate);
    QFETCH(int, block);
    if (!MonoUpsampler::available())
        QSKIP("no AVX2 here: swresample raises the sound itself");
    // Noise over a tone, loud enough to clip now and then: every tap and the clipping show.
    QList<float> sound(rate * 3 / 2);
    QRandomGenerator noise(7);
    for (qsizetype i = 0; i < sound.size(); ++i)
        sound[i] = float(0.7 * qSin(2 * M_PI * 1000 * double(i) / rate) + 0.45 * (noise.generateDouble() - 0.5));
    const std::unique_ptr<MonoUpsampler> up = MonoUpsampler::make(rate, FlvMediaDecoder::OutputRate, float(M_SQRT1_2));
    QVERIFY(up);
    AVChannelLayout mono, stereo;
    av_channel_layout_default(&mono, 1);
    av_channel_layout_default(&stereo, 2);
    SwrContext *swr = nullptr;
    QVERIFY(swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, FlvMediaDecoder::OutputRate, &mono,
                                AV_SAMPLE_FMT_FLT, rate, 0, nullptr) == 0);
    QVERIFY(swr_init(swr) == 0);
    QByteArray got, expected;
    for (qsizetype at = 0; at < sound.size(); at += block) {
        const int n = int(qMin<qsizetype>(block, sound.size() - at));
        const qsizetype before = got.size();
        got.resize(before + qsizetype(up->pairsFor(n)) * 4);
        up->push(sound.constData() + at, n, reinterpret_cast<qint16 *>(got.data() + before));
        const int room = int(swr_get_out_samples(swr, n));
        QByteArray pcm(qsizetype(room) * 4, Qt::Uninitialized);
        const uint8_t *from[1] = {reinterpret_cast<const uint8_t *>(sound.constData() + at)};
        uint8_t *to[1] = {reinterpret_cast<uint8_t *>(pcm.data())};
        expected += pcm.left(qsizetype(qMax(swr_convert(swr, to, room, from, n), 0)) * 4);
    }
    swr_free(&swr);
    QCOMPARE(got.size(), expected.size());
    const auto *g = reinterpret_cast<const qint16 *>(got.constData());
    const auto *e = reinterpret_cast<const qint16 *>(expected.constData());
    int worst = 0;
    for (qsizetype i = 0; i < got.size() / 2; ++i)
        worst = qMax(worst, qAbs(int(g[i]) - int(e[i])));
    QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
}

void TestMediaCodec::monoRatesAsSwresample_data()
{
    QTest::addColumn<int>("rate");
    // Twice and four times below the output rate (raised by a whole ratio), and at it.
    for (int rate : {22050, 11025, 44100})
        QTest::addRow("%d Hz", rate) << rate;
}

void TestMediaCodec::monoRatesAsSwresample()
{
    QFETCH(int, rate);
    const QList<rtmp::FlvTag> tags = crafted::ffmpegTags(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("anoisesrc=d=1:a=0.3:r=%1").arg(rate), QStringLiteral("-c:a"), QStringLiteral("nellymoser")});
    QVERIFY(!tags.isEmpty());
    QCOMPARE((quint8(tags.first().data[0]) >> 4), 6);
    FlvMediaDecoder dec;
    QByteArray out;
    dec.onAudio = [&](const QByteArray &pcm, quint32) { out += pcm; };
    for (const rtmp::FlvTag &tag : tags)
        dec.feed(tag);
    const QByteArray reference = referenceSound(tags);
    QVERIFY(reference.size() > FlvMediaDecoder::OutputRate * 4 * 8 / 10);
    QCOMPARE(out.size(), reference.size());
    const auto *s = reinterpret_cast<const qint16 *>(out.constData());
    const auto *r = reinterpret_cast<const qint16 *>(reference.constData());
    int worst = 0;
    for (qsizetype i = 0; i < out.size() / 2; ++i)
        worst = qMax(worst, qAbs(int(s[i]) - int(r[i])));
    QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
}

void TestMediaCodec::hostileTags_data()
{
    QTest::addColumn<QList<QByteArray>>("videoTags");
    QTest::addColumn<QList<QByteArray>>("audioTags");
    QTest::addColumn<bool>("videoFails");
    QTest::addColumn<int>("reports");
    const QByteArray noise(300, char(0xa5));
    QTest::newRow("unknown video codec")
        << QList<QByteArray>(20, QByteArray("\x1c", 1) + noise) << QList<QByteArray>{} << true << 1;
    QTest::newRow("unknown audio codec")
        << QList<QByteArray>{} << QList<QByteArray>(20, QByteArray("\xc2", 1) + noise) << false << 1;
    QTest::newRow("truncated headers") << QList<QByteArray>(5, QByteArray("\x17", 1))
                                       << QList<QByteArray>(5, QByteArray("\xaf", 1)) << false << 2;
    QTest::newRow("h264 frame without configuration")
        << QList<QByteArray>(5, QByteArray("\x17\x01\x00\x00\x00", 5) + noise) << QList<QByteArray>{} << false
        << 1;
    QTest::newRow("h264 configuration of noise")
        << QList<QByteArray>{QByteArray("\x17\x00\x00\x00\x00", 5) + noise,
                             QByteArray("\x17\x01\x00\x00\x00", 5) + noise,
                             QByteArray("\x27\x01\x00\x00\x00", 5) + noise}
        << QList<QByteArray>{} << false << -1;
    QTest::newRow("sorenson noise") << QList<QByteArray>(10, QByteArray("\x12", 1) + noise)
                                    << QList<QByteArray>{} << false << -1;
}

void TestMediaCodec::hostileTags()
{
    QFETCH(QList<QByteArray>, videoTags);
    QFETCH(QList<QByteArray>, audioTags);
    QFETCH(bool, videoFails);
    QFETCH(int, reports);
    FlvMediaDecoder dec;
    QStringList troubles;
    dec.onTrouble = [&](const QString &what) { troubles << what; };
    int pictures = 0;
    dec.onPicture = [&](const QImage &, quint32) { ++pictures; };
    quint32 ts = 0;
    for (const QByteArray &v : videoTags)
        dec.feed(rtmp::FlvTag{rtmp::FlvTag::Video, ts += 40, v});
    for (const QByteArray &a : audioTags)
        dec.feed(rtmp::FlvTag{rtmp::FlvTag::Audio, ts += 40, a});
    QCOMPARE(dec.videoFailed(), videoFails);
    if (reports >= 0)
        QCOMPARE(troubles.size(), reports);
    QCOMPARE(troubles.size(), QSet<QString>(troubles.begin(), troubles.end()).size()); // once per kind
    QVERIFY(pictures <= videoTags.size());
}

void TestMediaCodec::pictureSizeLimit_data()
{
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QSize>("size");    // what ffmpeg encodes
    QTest::addColumn<QSize>("claimed"); // what the Sorenson headers are made to say, if anything
    QTest::addColumn<bool>("shown");
    const QString flv = QStringLiteral("flv"), h264 = QStringLiteral("libx264");
    QTest::newRow("sorenson 320x240, a fixed size code") << flv << QSize(320, 240) << QSize() << true;
    QTest::newRow("sorenson 200x96, an 8-bit size") << flv << QSize(200, 96) << QSize() << true;
    QTest::newRow("sorenson 640x480, a 16-bit size") << flv << QSize(640, 480) << QSize() << true;
    QTest::newRow("sorenson 1920x1080") << flv << QSize(1920, 1080) << QSize() << true;
    QTest::newRow("sorenson 320x240 whose headers say 4095x4095")
        << flv << QSize(320, 240) << QSize(4095, 4095) << false;
    QTest::newRow("sorenson 320x240 whose headers say 1600x1400")
        << flv << QSize(320, 240) << QSize(1600, 1400) << false;
    QTest::newRow("h264 1280x720") << h264 << QSize(1280, 720) << QSize() << true;
    QTest::newRow("h264 1920x1080") << h264 << QSize(1920, 1080) << QSize() << true;
    QTest::newRow("h264 2560x1440") << h264 << QSize(2560, 1440) << QSize() << false;
    QTest::newRow("h264 4096x4096") << h264 << QSize(4096, 4096) << QSize() << false;
}

void TestMediaCodec::pictureSizeLimit()
{
    QFETCH(QString, codec);
    QFETCH(QSize, size);
    QFETCH(QSize, claimed);
    QFETCH(bool, shown);
    QList<rtmp::FlvTag> tags = crafted::pattern(codec, size.width(), size.height(), 5, 1);
    QVERIFY(tags.size() >= 5);
    if (claimed.isValid())
        tags = crafted::withSorensonSize(tags, claimed.width(), claimed.height());
    // The headers read as FFmpeg reads them (H.264 in whole macroblocks).
    const QSize announced = claimed.isValid() ? claimed : size;
    for (const rtmp::FlvTag &t : tags) {
        const auto *d = reinterpret_cast<const uint8_t *>(t.data.constData());
        if (codec == QLatin1String("flv"))
            QCOMPARE(PictureHeader::sorenson(d + 1, t.data.size() - 1), announced);
        else if (t.isSequenceHeader())
            QCOMPARE(PictureHeader::avcConfiguration(t.data.mid(5)),
                     QSize((size.width() + 15) / 16 * 16, (size.height() + 15) / 16 * 16));
    }

    FlvMediaDecoder dec;
    QStringList troubles;
    dec.onTrouble = [&](const QString &what) { troubles << what; };
    QList<QSize> pictures;
    dec.onPicture = [&](const QImage &p, quint32) { pictures << p.size(); };
    int frames = 0;
    for (const rtmp::FlvTag &t : tags) {
        frames += !t.isSequenceHeader();
        dec.feed(t);
    }
    if (shown) {
        QVERIFY2(pictures.size() >= frames - 2, qPrintable(QString::number(pictures.size())));
        QCOMPARE(pictures.first(), size);
        QCOMPARE(dec.picturesRefused(), 0);
        QVERIFY(!dec.videoFailed());
        QVERIFY2(troubles.isEmpty(), qPrintable(troubles.join(u',')));
    } else {
        QVERIFY(pictures.isEmpty());
        QVERIFY(dec.picturesRefused() > 0);
        QVERIFY(dec.videoFailed());
        QCOMPARE(troubles.size(), 1); // one line for the stream, however many pictures
        QVERIFY2(
            troubles.first().contains(QStringLiteral("%1x%2").arg(announced.width()).arg(announced.height())),
            qPrintable(troubles.first()));
    }
    // A fitting key frame afterwards shows again.
    if (!shown && codec == QLatin1String("flv")) {
        for (const rtmp::FlvTag &t : crafted::pattern(codec, 320, 240, 5, 1))
            dec.feed(t);
        QVERIFY(!pictures.isEmpty());
        QCOMPARE(pictures.last(), QSize(320, 240));
        QVERIFY(!dec.videoFailed());
    }
}

void TestMediaCodec::decodeWorkerBudget_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("stepMs"); // the stream time between the pictures' time stamps
    QTest::addColumn<bool>("drops");
    // Live tags read together for up to this long, and the worker pacing them again.
    QTest::addColumn<int>("gatherMs");
    QTest::newRow("paced by its own time") << QSize(320, 240) << 3 << 100 << false << 0;
    QTest::newRow("read in bursts, paced again") << QSize(320, 240) << 3 << 40 << false << 80;
    // Ten seconds of pictures arrive at once: far more than may wait.
    QTest::newRow("a burst") << QSize(1280, 720) << 10 << 100 << true << 0;
    // Pictures that say they take no time at all: each costs more than its time.
    QTest::newRow("pictures costing more than their time") << QSize(1920, 1080) << 10 << 0 << true << 0;
}

void TestMediaCodec::decodeWorkerBudget()
{
    QFETCH(QSize, size);
    QFETCH(int, seconds);
    QFETCH(int, stepMs);
    QFETCH(bool, drops);
    QFETCH(int, gatherMs);
    QList<rtmp::FlvTag> tags = crafted::pattern(QStringLiteral("libx264"), size.width(), size.height(),
                                                stepMs > 0 ? 1000 / stepMs : 10, seconds);
    QVERIFY(tags.size() >= seconds * 10);
    quint32 ts = 0;
    for (rtmp::FlvTag &t : tags)
        t.timestamp = t.isSequenceHeader() ? 0 : (ts += quint32(stepMs));

    const int before = StreamDecodeWorker::runningThreads();
    // A failed check leaves no worker behind to call into this row's gone variables.
    auto owned = std::make_unique<StreamDecodeWorker>();
    StreamDecodeWorker *worker = owned.get();
    worker->setPacing(gatherMs);
    int pictures = 0;
    QSize shown;
    QList<quint32> order;
    // Paced: the least delay a tag had from its time stamp to its feed, and pictures shown before
    // their time stamp plus that delay and how far the reads bunch the pictures (a lower bound: a
    // busy machine only delays).
    QElapsedTimer clock;
    qint64 leastDelay = std::numeric_limits<qint64>::max();
    QStringList early;
    QObject::connect(worker, &StreamDecodeWorker::picture, worker, [&](const PictureFrame &p, quint32 timestamp) {
        ++pictures;
        shown = p.size();
        order.append(timestamp);
        // Unpaced rows never set the least delay: nothing to add it to.
        if (gatherMs > 0 && clock.elapsed() < qint64(timestamp) + leastDelay + (gatherMs - stepMs) - 3)
            early << QStringLiteral("%1 at %2").arg(timestamp).arg(clock.elapsed());
    });
    QCOMPARE(StreamDecodeWorker::runningThreads(), before + 1);
    if (drops) {
        for (const rtmp::FlvTag &t : tags)
            worker->feed(t);
    } else {
        // As a live stream comes: a tag when its time has come, or with the next gathered read.
        clock.start();
        for (const rtmp::FlvTag &t : tags) {
            const qint64 at =
                gatherMs > 0 ? (qint64(t.timestamp) + gatherMs - 1) / gatherMs * gatherMs : qint64(t.timestamp);
            while (clock.elapsed() < at)
                QTest::qWait(5);
            leastDelay = qMin(leastDelay, clock.elapsed() - qint64(t.timestamp));
            worker->feed(t);
        }
    }
    const auto figures = [&] {
        return QStringLiteral("%1 tags, %2 decoded, %3 dropped, %4 shown")
            .arg(tags.size())
            .arg(worker->picturesDecoded())
            .arg(worker->framesDropped())
            .arg(pictures);
    };
    QTRY_VERIFY2_WITH_TIMEOUT(pictures > 0, qPrintable(figures()), 20000);
    // Every picture is decoded or dropped (the decoder may keep its last one or two).
    QTRY_VERIFY2_WITH_TIMEOUT(worker->picturesDecoded() + worker->framesDropped() >= tags.size() - 3,
                              qPrintable(figures()), 30000);
    QCOMPARE(shown, size);
    QCOMPARE(worker->videoCodecName(), QStringLiteral("h264"));
    if (!drops) {
        QCOMPARE(worker->framesDropped(), 0);
        QVERIFY2(std::is_sorted(order.cbegin(), order.cend()), "pictures out of their order");
        QVERIFY2(early.isEmpty(), qPrintable(QStringLiteral("shown early: ") + early.join(QStringLiteral(", "))));
    }
    else
        QVERIFY2(worker->framesDropped() > 0 && worker->picturesDecoded() < tags.size() - 1,
                 qPrintable(QStringLiteral("%1 decoded, %2 dropped")
                                .arg(worker->picturesDecoded())
                                .arg(worker->framesDropped())));
    // Its thread ends on its own after the worker goes.
    owned.reset();
    QTRY_COMPARE_WITH_TIMEOUT(StreamDecodeWorker::runningThreads(), before, 10000);
}

// A stream read in bursts of what came over the last gathering (sent every stepMs, reaching us
// delayMs later, read every gatherMs), then perhaps changed: each tag is due within the pace of
// its arrival, and from the tag `evenFrom` on, every tag is due at its own time stamp plus one and
// the same delay, none before it arrived (as evenly as it was sent), that delay the least a tag
// had plus `bunched`, how far apart the reads bunch the tags (at most the pace).
void TestMediaCodec::pacedAgain_data()
{
    QTest::addColumn<int>("pace");
    QTest::addColumn<QList<qint64>>("stamps");
    QTest::addColumn<QList<qint64>>("arrivals");
    QTest::addColumn<int>("evenFrom");
    QTest::addColumn<int>("bunched");
    const auto stream = [](qint64 fromTs, qint64 toTs, qint64 stepMs, qint64 delayMs, qint64 gatherMs,
                           QList<qint64> &stamps, QList<qint64> &arrivals, qint64 shift = 0) {
        for (qint64 ts = fromTs; ts < toTs; ts += stepMs) {
            const qint64 reaches = ts + shift + delayMs;
            stamps.append(ts);
            arrivals.append(gatherMs > 0 ? (reaches + gatherMs - 1) / gatherMs * gatherMs : reaches);
        }
    };
    QList<qint64> stamps, arrivals;
    stream(0, 3000, 20, 5, 0, stamps, arrivals);
    QTest::newRow("one read a tag") << 80 << stamps << arrivals << 0 << 0;
    QTest::newRow("one read a tag, no pace") << 0 << stamps << arrivals << 0 << 0;

    stamps.clear(), arrivals.clear();
    stream(0, 3000, 20, 5, 80, stamps, arrivals);
    // The first read's tags are spaced out from its arrival already.
    QTest::newRow("bursts of 80 ms") << 80 << stamps << arrivals << 0 << 60;
    stamps.clear(), arrivals.clear();
    stream(0, 3000, 20, 5, 40, stamps, arrivals);
    QTest::newRow("bursts of 40 ms, paced for 80") << 80 << stamps << arrivals << 0 << 20;

    // A path half a second slower from 1 s on: its tags come late, and are paced again within two
    // windows.
    stamps.clear(), arrivals.clear();
    stream(0, 1000, 20, 5, 80, stamps, arrivals);
    stream(1000, 7000, 20, 505, 80, stamps, arrivals);
    const int taken = int(std::lower_bound(stamps.cbegin(), stamps.cend(), 1000 + 2 * PaceClock::WindowMs + 600) - stamps.cbegin());
    QTest::newRow("a slower path") << 80 << stamps << arrivals << taken << 60;

    // The time stamps start over (a new stream on the same tile) three seconds in.
    stamps.clear(), arrivals.clear();
    stream(0, 3000, 20, 5, 80, stamps, arrivals);
    stream(0, 6000, 20, 5, 80, stamps, arrivals, 3000);
    const int restart = int(std::find(stamps.cbegin() + 1, stamps.cend(), 0) - stamps.cbegin());
    QTest::newRow("time stamps starting over")
        << 80 << stamps << arrivals << restart + int(2 * PaceClock::WindowMs / 20) + 30 << 60;
}

void TestMediaCodec::pacedAgain()
{
    QFETCH(int, pace);
    QFETCH(QList<qint64>, stamps);
    QFETCH(QList<qint64>, arrivals);
    QFETCH(int, evenFrom);
    QFETCH(int, bunched);
    QVERIFY(evenFrom < stamps.size());
    PaceClock clock(pace);
    qint64 delay = 0, least = std::numeric_limits<qint64>::max();
    for (int i = evenFrom; i < stamps.size(); ++i)
        least = qMin(least, arrivals[i] - stamps[i]);
    for (int i = 0; i < stamps.size(); ++i) {
        const qint64 due = clock.dueAt(quint32(stamps[i]), arrivals[i]);
        const QByteArray at = QByteArray::number(i) + ": time stamp " + QByteArray::number(stamps[i]) +
                              ", arrived " + QByteArray::number(arrivals[i]) + ", due " + QByteArray::number(due);
        QVERIFY2(due <= arrivals[i] + pace, at.constData());
        if (i < evenFrom)
            continue;
        if (i == evenFrom)
            delay = due - stamps[i];
        const QByteArray wanted = at + ", not " + QByteArray::number(stamps[i] + delay);
        QVERIFY2(due - stamps[i] == delay, wanted.constData());
        QVERIFY2(due >= arrivals[i], at.constData());
    }
    QCOMPARE(delay, least + bunched);
}

void TestMediaCodec::streamNames_data()
{
    QTest::addColumn<bool>("recorded");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<bool>("sender");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mode");
    // Full name "ann~7", publish name "ann~7", prefix "mp4:", format ".f4v".
    QTest::newRow("live, own") << false << "S1" << true << "mp4:ann~7.f4v"
                               << "live";
    QTest::newRow("live, other plays the bare name") << false << "S1" << false << "ann~7"
                                                     << "live";
    QTest::newRow("recorded, own appends") << true << "S1" << true << "mp4:S1_ann~7.f4v"
                                           << "append";
    QTest::newRow("recorded, other") << true << "S1" << false << "mp4:S1_ann~7.f4v"
                                     << "live";
    QTest::newRow("recorded without serial is live") << true << "" << true << "mp4:ann~7.f4v"
                                                     << "live";
}

void TestMediaCodec::streamNames()
{
    QFETCH(bool, recorded);
    QFETCH(QString, serial);
    QFETCH(bool, sender);
    QFETCH(QString, name);
    QFETCH(QString, mode);
    QObject connection;
    VideoDisplay tile;
    tile.nc = &connection;
    tile.userName = tile.publishName = QStringLiteral("ann~7");
    tile.streamFileFormatPrefix = QStringLiteral("mp4:");
    tile.streamFileFormat = QStringLiteral(".f4v");
    tile.sessionSerial = serial;
    tile.recorded = recorded;
    tile.isSender = sender;
    int wanted = 0;
    QObject::connect(&tile, &VideoDisplay::streamWanted, &tile, [&] { ++wanted; });
    tile.connect();
    QCOMPARE(tile.streamName(), name);
    QCOMPARE(tile.publishMode(), mode);
    QCOMPARE(wanted, 1);
    tile.close();
    tile.close(); // nothing without a stream
    QVERIFY(!tile.isStreaming());
}

// A played VP6 stream shows pictures of its size. No VP6 encoder is at hand, so the tag holds the
// smallest key frame the format allows: the frame header (key frame, quantiser, version 6 with
// the loop filter bits, stored and shown macroblock rows and columns) and a range-coded body of
// zero bytes, which decodes to a flat picture. The FLV adjustment byte crops it.
void TestMediaCodec::vp6Picture_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("adjustment");
    QTest::addColumn<QSize>("size");
    QTest::newRow("4 by 3 macroblocks") << 3 << 4 << 0x00 << QSize(64, 48);
    QTest::newRow("cropped by the adjustment byte") << 3 << 4 << 0x42 << QSize(60, 46);
    QTest::newRow("11 by 9 macroblocks, the default window") << 9 << 11 << 0x1b << QSize(175, 133);
}

void TestMediaCodec::vp6Picture()
{
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(int, adjustment);
    QFETCH(QSize, size);
    FlvMediaDecoder dec;
    QList<QSize> sizes;
    dec.onPicture = [&](const QImage &p, quint32) { sizes << p.size(); };
    QStringList trouble;
    dec.onTrouble = [&](const QString &what) { trouble << what; };
    QByteArray frame;
    frame.append(char(10 << 1)); // key frame, quantiser 10
    frame.append(char(6 << 3 | 0x06));
    frame.append(char(rows)).append(char(cols)).append(char(rows)).append(char(cols));
    frame.append(QByteArray(rows * cols * 300, '\0'));
    for (quint32 i = 0; i < 3; ++i) {
        rtmp::FlvTag tag{rtmp::FlvTag::Video, i * 100, QByteArray(1, char(0x14)) + char(adjustment) + frame};
        dec.feed(tag);
    }
    QVERIFY2(trouble.isEmpty(), qPrintable(trouble.join(u", ")));
    QCOMPARE(sizes, (QList<QSize>{size, size, size}));
    QCOMPARE(dec.videoCodecName(), QStringLiteral("vp6f"));
}

// The camera's bandwidth caps what is sent: pictures over it are dropped, not squeezed.
void TestMediaCodec::videoBandwidthCap_data()
{
    QTest::addColumn<int>("bandwidth");
    QTest::newRow("no cap") << 0;
    QTest::newRow("13 000 bytes a second, the lowest tier") << 13000;
    QTest::newRow("4 000 bytes a second") << 4000;
}

void TestMediaCodec::videoBandwidthCap()
{
    QFETCH(int, bandwidth);
    FlvVideoEncoder enc;
    QVERIFY(enc.configure(320, 240, 15, 100, 48, bandwidth));
    // Four seconds of noisy pictures at 15 a second: far more than either cap at quality 100.
    QRandomGenerator random(3);
    QImage noise(320, 240, QImage::Format_RGB32);
    qint64 bytes = 0;
    int pictures = 0;
    constexpr int Seconds = 4, Fps = 15;
    for (int i = 0; i < Seconds * Fps; ++i) {
        for (int y = 0; y < noise.height(); ++y) {
            auto *line = reinterpret_cast<quint32 *>(noise.scanLine(y));
            for (int x = 0; x < noise.width(); ++x)
                line[x] = random.generate() | 0xff000000;
        }
        const QList<rtmp::FlvTag> tags = enc.encode(noise, quint32(i * 1000 / Fps));
        pictures += int(!tags.isEmpty());
        for (const rtmp::FlvTag &tag : tags)
            bytes += tag.data.size();
    }
    if (bandwidth == 0) {
        QCOMPARE(pictures, Seconds * Fps);
        QVERIFY(bytes > 13000 * Seconds * 2);
        return;
    }
    // At most the cap over the run, plus the one picture that may overdraw it, plus the burst.
    const qint64 largest = bytes / qMax(1, pictures) * 2;
    QVERIFY2(bytes <= qint64(bandwidth) * (Seconds + 1) + largest,
             qPrintable(QStringLiteral("%1 bytes in %2 pictures").arg(bytes).arg(pictures)));
    QVERIFY(pictures > 0 && pictures < Seconds * Fps);
}

// Damaged Speex frames: one report of ours, and none of libspeex's own lines on standard error
// (what else goes there passes).
void TestMediaCodec::damagedSpeexReportedOnce()
{
    QTemporaryFile log;
    QVERIFY(log.open());
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    QVERIFY(saved >= 0);
    ::dup2(log.handle(), STDERR_FILENO);
    std::fputs("before the stream\n", stderr);
    QStringList trouble;
    {
        FlvMediaDecoder dec;
        dec.onTrouble = [&](const QString &what) { trouble << what; };
        for (quint32 i = 0; i < 30; ++i)
            dec.feed(rtmp::FlvTag{rtmp::FlvTag::Audio, i * 40,
                                  QByteArray("\xb6", 1) + QByteArray(60, char(i * 7 + 1))});
    }
    std::fputs("after the stream\n", stderr);
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    log.seek(0);
    const QString text = QString::fromUtf8(log.readAll());
    QVERIFY2(!text.contains(u"notification:") && !text.contains(u"warning:"), qPrintable(text));
    QVERIFY2(text.contains(u"before the stream\n") && text.contains(u"after the stream\n"), qPrintable(text));
    QCOMPARE(trouble, QStringList{QStringLiteral("audio frame cannot be decoded")});
}

QTEST_MAIN(TestMediaCodec)
#include "tst_mediacodec.moc"
