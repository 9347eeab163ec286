#pragma once

#include "features/AppContext.h"
#include "features/AppShell.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <functional>

#include "features/help/SelfTestDialog.h"
#include "features/media/MediaDevices.h"

class ClipPlayback;

// The five-step headset and microphone self-test: record a little speech from the default
// microphone (44.1 kHz, gain 100, no echo suppression), play it back, and say whether it was
// heard. The outcome goes to the device-test API, the self-test store and the test button's icon.
class SelfTest : public QObject
{
    Q_OBJECT
public:
    SelfTest(AppContext &context, AppShell &shell, QObject *parent = nullptr);

    // A new microphone over the platform's default capture device (the media room makes it).
    std::function<MediaMicrophone *(QObject *parent)> takeDefaultMicrophone;
    // The signed-in member's id; the store ("" when absent) and its writer; the button's icon.
    std::function<QString()> clientSn;
    std::function<QString()> readMicTestFile;
    std::function<void(const QString &value)> saveMicTestFile;
    std::function<void(const QString &icon)> setTestButtonIcon;

    void mobileTestStart();
    void micTest();
    void recordStart();
    void playStart();
    void mobileTestSuccess();
    void mobileTestFail();
    void testNotFinish();
    void startTestRecording();
    void stopRecording();

    // Level picture for an activity level 0..100.
    static QString levelPicture(int level);

    SelfTestDialog *alertDialog() const { return m_dialog; }
    const QByteArray &soundClip() const { return m_clip; }
    MediaMicrophone *microphone() const { return m_microphone; }
    ClipPlayback &playback() { return *m_playback; }
    int envSn = 0;
    int envLogSn = 0;
    int step = 0;

    static QString getBrand();
    static QString getOS();
    static QString getAppVersion();

private:
    using Step = void (SelfTest::*)();
    void setAction(Step next);
    void finishStep(bool passed);
    void getTestSn();
    void getTestLogSn(int testRun);
    void report(bool passed);
    void getUpdateHeadsetNotFinish();
    QString apiUrl(const char *path) const;

    AppContext &m_ctx;
    AppShell &m_shell;
    QPointer<SelfTestDialog> m_dialog;
    QPointer<MediaMicrophone> m_microphone;
    ClipPlayback *m_playback = nullptr;
    QByteArray m_clip;
    QMetaObject::Connection m_actionConnection;
    // Each test run's serial replies carry its number: a later run's replies do not overwrite
    // the serials an answered run reported under.
    int m_run = 0;
    int m_snRun = 0;
};
