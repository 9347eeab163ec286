#include "features/help/ClipPlayback.h"
#include "features/help/SelfTest.h"
#include "features/help/SpeedIcon.h"

#include <QTest>

#include <cstring>

// The self-test's playback blocks and level pictures, and the speed icon's bars, on their own.
class TestClipPlayback : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void blocks_data();
    void blocks();
    void levelPictures_data();
    void levelPictures();
    void bars_data();
    void bars();
};

namespace {
QByteArray clipOf(qsizetype samples)
{
    QByteArray clip(samples * qsizetype(sizeof(float)), Qt::Uninitialized);
    for (qsizetype i = 0; i < samples; ++i) {
        const float v = float(i + 1) / float(samples + 1);
        std::memcpy(clip.data() + i * qsizetype(sizeof(float)), &v, sizeof(float));
    }
    return clip;
}
} // namespace

void TestClipPlayback::blocks_data()
{
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("requests");
    QTest::newRow("empty") << 0 << 0;
    QTest::newRow("one sample") << 1 << 1;
    QTest::newRow("one block") << 8192 << 1;
    QTest::newRow("one more") << 8193 << 2;
    QTest::newRow("a second") << 44100 << 6;
}

// A clip of n samples takes ceiling(n / 8192) requests of 8192 stereo frames, each sample
// written left and right, the last padded with silence; the request after that supplies none.
void TestClipPlayback::blocks()
{
    QFETCH(int, samples);
    QFETCH(int, requests);
    const QByteArray clip = clipOf(samples);
    qsizetype pos = 0;
    int n = 0;
    qsizetype at = 0;
    for (QByteArray block = ClipPlayback::nextStereoBlock(clip, pos); !block.isEmpty();
         block = ClipPlayback::nextStereoBlock(clip, pos)) {
        ++n;
        QCOMPARE(block.size(), qsizetype(ClipPlayback::FramesPerRequest * 2 * sizeof(float)));
        const auto *f = reinterpret_cast<const float *>(block.constData());
        for (int i = 0; i < ClipPlayback::FramesPerRequest; ++i, ++at) {
            const float expected = at < samples ? float(at + 1) / float(samples + 1) : 0.0f;
            QCOMPARE(f[2 * i], expected);
            QCOMPARE(f[2 * i + 1], expected);
        }
        QVERIFY(n <= requests);
    }
    QCOMPARE(n, requests);
}

void TestClipPlayback::levelPictures_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("picture");
    QTest::newRow("0") << 0 << "iconVolume0";
    QTest::newRow("9") << 9 << "iconVolume0";
    QTest::newRow("10") << 10 << "iconVolume1";
    QTest::newRow("29") << 29 << "iconVolume2";
    QTest::newRow("49") << 49 << "iconVolume4";
    QTest::newRow("50") << 50 << "iconVolume5";
    QTest::newRow("100") << 100 << "iconVolume5";
}

void TestClipPlayback::levelPictures()
{
    QFETCH(int, level);
    QFETCH(QString, picture);
    QCOMPARE(SelfTest::levelPicture(level), picture);
}

void TestClipPlayback::bars_data()
{
    QTest::addColumn<double>("kbps");
    QTest::addColumn<int>("bars");
    QTest::newRow("40.4") << 40.4 << 3;
    QTest::newRow("40.5") << 40.5 << 4;
    QTest::newRow("20.4") << 20.4 << 1;
    QTest::newRow("20.5") << 20.5 << 2;
    QTest::newRow("30.5") << 30.5 << 3;
    QTest::newRow("0") << 0.0 << 1;
}

// The speed is rounded to whole kilobytes before the bars are chosen.
void TestClipPlayback::bars()
{
    QFETCH(double, kbps);
    QFETCH(int, bars);
    QCOMPARE(SpeedIcon::barsFor(kbps), bars);
}

QTEST_MAIN(TestClipPlayback)
#include "tst_clipplayback.moc"
