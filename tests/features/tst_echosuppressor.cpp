// The echo suppression: the far end that comes back into the microphone is taken out, while
// the microphone's own sound with no far end passes.
#include "features/media/EchoSuppressor.h"
#include "features/media/codec/FlvMediaDecoder.h"

#include <QRandomGenerator>
#include <QtMath>
#include <QtTest>

class TestEchoSuppressor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void takesTheEchoOut_data();
    void takesTheEchoOut();
    void framesWaitForAWholeOne();
    void ownVoicePasses();
};

namespace {
double rms(const QByteArray &pcm, qsizetype fromSample = 0)
{
    const auto *s = reinterpret_cast<const qint16 *>(pcm.constData());
    double p = 0;
    const qsizetype n = pcm.size() / 2;
    for (qsizetype i = fromSample; i < n; ++i)
        p += double(s[i]) * s[i];
    return n > fromSample ? qSqrt(p / double(n - fromSample)) : 0;
}
} // namespace

void TestEchoSuppressor::takesTheEchoOut_data()
{
    QTest::addColumn<int>("streams");
    QTest::addColumn<double>("volume"); // the second stream's played volume
    QTest::newRow("one stream") << 1 << 1.0;
    QTest::newRow("two streams played at once") << 2 << 1.0;
    QTest::newRow("two streams, the second at half volume") << 2 << 0.5;
}

void TestEchoSuppressor::takesTheEchoOut()
{
    QFETCH(int, streams);
    QFETCH(double, volume);
    constexpr int Rate = 16000;
    EchoSuppressor echo(Rate);
    QRandomGenerator random(7);
    QByteArray micIn, micOut;
    QList<qint16> history;
    int keys[2];
    // Eight seconds of far-end noise played in 20 ms blocks, by every stream at once.
    for (int block = 0; block < 400; ++block) {
        QList<qint16> near(Rate / 50, 0); // what the speakers play, at the microphone's rate
        for (int s = 0; s < streams; ++s) {
            const double gain = s == 0 ? 1.0 : volume;
            QByteArray played(FlvMediaDecoder::OutputRate / 50 * 4, Qt::Uninitialized);
            auto *p = reinterpret_cast<qint16 *>(played.data());
            // Noise made at the microphone's rate and played at the output rate.
            QList<qint16> own(Rate / 50);
            for (qint16 &v : own)
                v = qint16(random.bounded(-8000, 8000));
            for (int i = 0; i < FlvMediaDecoder::OutputRate / 50; ++i)
                p[2 * i] = p[2 * i + 1] =
                    own[qMin<qsizetype>(own.size() - 1, qsizetype(i) * Rate / FlvMediaDecoder::OutputRate)];
            for (int i = 0; i < near.size(); ++i)
                near[i] = qint16(near[i] + own[i] * gain);
            echo.farEnd(played, &keys[s], gain);
        }
        // The echo: that sound heard back 10 ms later at half level.
        history += near;
        QByteArray heard(Rate / 50 * 2, Qt::Uninitialized);
        auto *h = reinterpret_cast<qint16 *>(heard.data());
        for (int i = 0; i < Rate / 50; ++i) {
            const qsizetype at = history.size() - near.size() + i - Rate / 100;
            h[i] = at >= 0 ? qint16(history[at] / 2) : 0;
        }
        micIn += heard;
        micOut += echo.process(heard);
    }
    QCOMPARE(micOut.size(), micIn.size());
    // After the canceller has learnt the path (the last two seconds), far less comes through.
    const qsizetype tail = micIn.size() / 2 - 2 * Rate;
    const double in = rms(micIn, tail), out = rms(micOut, tail);
    QVERIFY2(out < in * 0.25, qPrintable(QStringLiteral("%1 of %2").arg(out).arg(in)));
    // A stream that ends leaves the others' suppression as it was.
    echo.farEndGone(&keys[0]);
    echo.farEndGone(&keys[1]);
    QCOMPARE(echo.process(QByteArray(Rate / 50 * 2, char(0))).size(), qsizetype(Rate / 50 * 2));
}

void TestEchoSuppressor::framesWaitForAWholeOne()
{
    EchoSuppressor echo(22050);
    const int frame = 22050 / 50;
    QVERIFY(echo.process(QByteArray((frame - 10) * 2, char(0))).isEmpty());
    QCOMPARE(echo.process(QByteArray(20 * 2, char(0))).size(), qsizetype(frame) * 2);
}

void TestEchoSuppressor::ownVoicePasses()
{
    constexpr int Rate = 22050;
    EchoSuppressor echo(Rate);
    QByteArray in(Rate * 2 * 3, Qt::Uninitialized); // three seconds of a steady tone, nothing played
    auto *s = reinterpret_cast<qint16 *>(in.data());
    for (int i = 0; i < Rate * 3; ++i)
        s[i] = qint16(10000 * qSin(2 * M_PI * 440 * i / Rate));
    const QByteArray out = echo.process(in);
    QVERIFY2(rms(out, Rate * 2) > rms(in, Rate * 2) * 0.8, qPrintable(QString::number(rms(out, Rate * 2))));
}

QTEST_MAIN(TestEchoSuppressor)
#include "tst_echosuppressor.moc"
