#include "LocalService.h"
#include "PulseAudioSession.h"

#include "core/KavantConstants.h"
#include "core/model/KavantModelLocator.h"
#include "features/help/ClipPlayback.h"
#include "features/help/HelpController.h"
#include "features/help/SelfTest.h"
#include "features/help/SelfTestDialog.h"
#include "ui/Lumora.h"
#include "widgets/Picture.h"
#include "widgets/TapLabel.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using K = KavantConstants;

// The headset and microphone self-test on a private PulseAudio: a sine source as the default
// microphone, a null sink as the headset. The recording's level pictures move, the clip plays
// on the sink, and the device-test API of the local service receives the serial requests and
// the report; the store and the not-finished report.
class TestSelfTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void passingTest();
    void failingTestStartsAgain();
    void closedBeforeTheEnd();
    void answeredBeforeItsSerials();

private:
    // The device-test requests the service took, each path with its fields as "name=value".
    QList<QPair<QString, QStringList>> deviceTests() const;
    void prepare(Lumora &app);
    // Steps 1 to 4 by the dialog's own button; the recording runs for recordMs.
    bool runToStep4(Lumora &app, int recordMs);
    static void tap(TapLabel *label) { QTest::mouseClick(label, Qt::LeftButton); }

    PulseAudioSession m_pulse;
    LocalService m_service;
    QJsonObject m_en;
};

void TestSelfTest::initTestCase()
{
    QString why;
    if (!PulseAudioSession::available(&why))
        QSKIP(qPrintable(why));
    QVERIFY2(m_pulse.start(&why), qPrintable(why));
    // A steady tone is the member's voice.
    for (const QStringList &args :
         {QStringList{QStringLiteral("load-module"), QStringLiteral("module-sine-source"),
                      QStringLiteral("source_name=sine"), QStringLiteral("frequency=440")},
          QStringList{QStringLiteral("unload-module"), QStringLiteral("module-null-source")},
          QStringList{QStringLiteral("set-default-source"), QStringLiteral("sine")},
          QStringList{QStringLiteral("set-default-sink"), QStringLiteral("null")}}) {
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"), args);
        QVERIFY(pactl.waitForFinished(10000));
        QCOMPARE(pactl.exitCode(), 0);
    }
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    QFile f(QStringLiteral(":/bundles/bundle_en_US.txt"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    m_en = QJsonDocument::fromJson(f.readAll()).object();
}

void TestSelfTest::cleanupTestCase()
{
    m_service.stop();
    m_pulse.stop();
}

void TestSelfTest::init()
{
    KavantConstants::resetSettings();
    K::LUMORA_TEST_API_HOST = m_service.host() + QStringLiteral("/api");
    KavantModelLocator::getInstance()->bundle = m_en;
    QVERIFY(m_service.resetReceivedRequests());
    m_service.testControl(QStringLiteral("devicetest"), {{"reset", "1"}, {"delay", "0"}});
}

QList<QPair<QString, QStringList>> TestSelfTest::deviceTests() const
{
    QList<QPair<QString, QStringList>> out;
    for (const QJsonValue &v : m_service.receivedRequests()) {
        const QJsonObject r = v.toObject();
        const QString path = r.value(QStringLiteral("path")).toString();
        if (!path.startsWith(QLatin1String("/api/")))
            continue;
        if (r.value(QStringLiteral("status")).toInt() != 200)
            qWarning() << "refused" << path << r.value(QStringLiteral("reason")).toString();
        QStringList fields;
        for (const QJsonValue &f : r.value(QStringLiteral("fields")).toArray())
            fields << f.toObject().value(QStringLiteral("name")).toString() + QLatin1Char('=') +
                          f.toObject().value(QStringLiteral("value")).toString();
        out.append({path.mid(4), fields});
    }
    return out;
}

void TestSelfTest::prepare(Lumora &app)
{
    SelfTest &test = app.help().selfTest();
    test.clientSn = [] { return QStringLiteral("30001"); };
    // A device never tested.
    test.saveMicTestFile(QString());
    QVERIFY(test.readMicTestFile().isEmpty());
    app.show();
}

bool TestSelfTest::runToStep4(Lumora &app, int recordMs)
{
    SelfTest &test = app.help().selfTest();
    const auto failed = [&test, this](const char *where) {
        qWarning() << m_pulse.list(QStringLiteral("source-outputs"))
                   << m_pulse.list(QStringLiteral("sources"));
        qWarning() << "self-test stopped at check" << where << "in step" << test.step << "clip"
                   << test.soundClip().size() << "level"
                   << (test.microphone() ? test.microphone()->activityLevel() : -2)
                   << (test.alertDialog() ? test.alertDialog()->volumeImg->pictureName() : QString());
        return false;
    };
    test.mobileTestStart();
    SelfTestDialog *d = test.alertDialog();
    if (!d || !d->isVisible() || d->alertStep->text() != QStringLiteral("Step 1/5"))
        return failed("1");
    if (d->lblAlert->text() != m_en.value(QStringLiteral("lblStartTest")).toString() ||
        d->testFail->isVisible() || d->volumeImg->isVisible())
        return failed("2");
    tap(d->alertAction);
    if (test.step != 2 || d->lbelContent->text() != m_en.value(QStringLiteral("lblTestContact")).toString())
        return failed("3");
    tap(d->alertAction);
    if (test.step != 3 || !d->volumeImg->isVisible())
        return failed("4");
    // The sine is loud at gain 100: the level picture climbs to the top.
    if (!QTest::qWaitFor([&] { return d->volumeImg->pictureName() == QLatin1String("iconVolume5"); }, 10000))
        return failed("5");
    QTest::qWait(recordMs);
    tap(d->alertAction);
    return test.step == 4 && d->testFail->isVisible() && !d->alertClose->isVisible() && !test.microphone();
}

// Record, hear it on the headset, say so: the report of a pass under the test's serials, the
// store "done".
void TestSelfTest::passingTest()
{
    Lumora app;
    prepare(app);
    SelfTest &test = app.help().selfTest();
    QSignalSpy ended(&test.playback(), &ClipPlayback::playingEnd);
    QVERIFY(runToStep4(app, 600));
    // 44.1 kHz mono floats for the time recorded.
    const qsizetype samples = test.soundClip().size() / qsizetype(sizeof(float));
    QVERIFY2(samples > 44100 / 2 && samples < 44100 * 5, qPrintable(QString::number(samples)));
    float peak = 0;
    for (qsizetype i = 0; i < samples; ++i)
        peak = qMax(peak, qAbs(reinterpret_cast<const float *>(test.soundClip().constData())[i]));
    QVERIFY(peak > 0.1f);
    // The clip plays on the headset and ends by itself.
    QTRY_COMPARE_WITH_TIMEOUT(m_pulse.list(QStringLiteral("sink-inputs")).size(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 20000);
    QCOMPARE(test.playback().requests(),
             int((samples + ClipPlayback::FramesPerRequest - 1) / ClipPlayback::FramesPerRequest));
    QTRY_COMPARE_WITH_TIMEOUT(m_pulse.list(QStringLiteral("sink-inputs")).size(), 0, 10000);

    SelfTestDialog *d = test.alertDialog();
    tap(d->alertAction);
    QCOMPARE(test.step, 5);
    QCOMPARE(d->lblAlert->text(), m_en.value(QStringLiteral("lblTestSuccess")).toString());
    QCOMPARE(d->alertImg->pictureName(), QStringLiteral("iconTestSuccess"));
    QVERIFY(!d->alertAction->isVisible());
    QVERIFY(d->alertClose->isVisible());
    QCOMPARE(test.readMicTestFile(), QStringLiteral("done"));
    QTRY_COMPARE_WITH_TIMEOUT(deviceTests().size(), 3, 10000);
    const auto requests = deviceTests();
    QCOMPARE(requests.at(0).first, QStringLiteral("/EnvTest/GetSnByMobile"));
    QCOMPARE(requests.at(0).second,
             (QStringList{QStringLiteral("mobileClientSn=30001"), QStringLiteral("brand=mestrel"),
                          QStringLiteral("deviceSn=mobile")}));
    QCOMPARE(requests.at(1).first, QStringLiteral("/EnvTestLog/GetSnByMobile"));
    QCOMPARE(requests.at(2).first, QStringLiteral("/EnvTest/UpdateMobileHeadsetMicPass"));
    const QStringList pass = requests.at(2).second;
    QCOMPARE(pass.mid(0, 6),
             (QStringList{QStringLiteral("mobileClientSn=30001"), QStringLiteral("logSn=9001"),
                          QStringLiteral("envTestRecordSn=7001"), QStringLiteral("clientIp="),
                          QStringLiteral("headsetVol=80"), QStringLiteral("micVol=75")}));
    QCOMPARE(pass.last(), QStringLiteral("brand=mestrel"));
    // The operating system's name travels whole, blanks and all.
    QCOMPARE(pass.at(7), QStringLiteral("os=") + SelfTest::getOS());
    // Closing after the end sends nothing more.
    tap(d->alertClose);
    QTRY_VERIFY(!test.alertDialog());
    QTest::qWait(300);
    QCOMPARE(deviceTests().size(), 3);
}

// "Cannot hear": the failure report; the action of the last step starts a new test with new
// serials.
void TestSelfTest::failingTestStartsAgain()
{
    Lumora app;
    prepare(app);
    SelfTest &test = app.help().selfTest();
    QVERIFY(runToStep4(app, 200));
    QTRY_VERIFY_WITH_TIMEOUT(test.envLogSn == 9001, 10000);
    SelfTestDialog *d = test.alertDialog();
    tap(d->testFail);
    QCOMPARE(test.step, 5);
    QCOMPARE(d->lblAlert->text(), m_en.value(QStringLiteral("lblTestFail")).toString());
    QCOMPARE(d->alertAction->text(), m_en.value(QStringLiteral("lblTestAgain")).toString());
    QCOMPARE(test.readMicTestFile(), QStringLiteral("done"));
    QTRY_COMPARE_WITH_TIMEOUT(deviceTests().size(), 3, 10000);
    const QStringList failure = deviceTests().at(2).second;
    QCOMPARE(deviceTests().at(2).first, QStringLiteral("/EnvTest/UpdateMobileHeadsetMicErrReason"));
    QCOMPARE(failure.mid(0, 7),
             (QStringList{QStringLiteral("mobileClientSn=30001"), QStringLiteral("logSn=9001"),
                          QStringLiteral("testStatus=2"), QStringLiteral("envTestRecordSn=7001"),
                          QStringLiteral("clientIp="), QStringLiteral("headsetReason=沒有聲音"),
                          QStringLiteral("micReason=沒有聲音")}));
    tap(d->alertAction);
    QTRY_VERIFY(test.alertDialog() && test.alertDialog() != d);
    QCOMPARE(test.step, 1);
    QTRY_COMPARE_WITH_TIMEOUT(test.envSn, 7002, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(test.envLogSn, 9002, 10000);
}

// Closed at step 1 on a device never tested: the not-finished report, then the store holds
// "notfinish" and a later close sends nothing more.
void TestSelfTest::closedBeforeTheEnd()
{
    Lumora app;
    prepare(app);
    SelfTest &test = app.help().selfTest();
    test.mobileTestStart();
    QTRY_COMPARE_WITH_TIMEOUT(test.envLogSn, 9001, 10000);
    tap(test.alertDialog()->alertClose);
    QTRY_COMPARE_WITH_TIMEOUT(test.readMicTestFile(), QStringLiteral("notfinish"), 10000);
    QVERIFY(!app.neighbours.ifFinishTest());
    const auto requests = deviceTests();
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests.at(2).second.mid(2, 1), QStringList{QStringLiteral("testStatus=4")});
    QVERIFY(requests.at(2).second.contains(QStringLiteral("headsetReason=未完成")));
    test.mobileTestStart();
    QTRY_COMPARE_WITH_TIMEOUT(deviceTests().size(), 5, 10000);
    tap(test.alertDialog()->alertClose);
    QTest::qWait(500);
    QCOMPARE(deviceTests().size(), 5);
}

// Answered before the serial replies came: the report waits for them and carries this test's
// serials, not those held before.
void TestSelfTest::answeredBeforeItsSerials()
{
    m_service.testControl(QStringLiteral("devicetest"), {{"delay", "2500"}});
    Lumora app;
    prepare(app);
    SelfTest &test = app.help().selfTest();
    QVERIFY(runToStep4(app, 100));
    tap(test.alertDialog()->alertAction);
    QCOMPARE(test.step, 5);
    QCOMPARE(test.envSn, 0);
    QTRY_COMPARE_WITH_TIMEOUT(deviceTests().size(), 3, 20000);
    const QStringList pass = deviceTests().at(2).second;
    QVERIFY(pass.contains(QStringLiteral("logSn=9001")));
    QVERIFY(pass.contains(QStringLiteral("envTestRecordSn=7001")));
}

QTEST_MAIN(TestSelfTest)
#include "tst_selftest.moc"
