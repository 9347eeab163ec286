#include "features/help/SelfTest.h"

#include "core/AppInfo.h"
#include "core/KavantConstants.h"
#include "core/config/EditionSettings.h"
#include "core/net/HttpService.h"
#include "features/help/ClipPlayback.h"
#include "features/help/SelfTestDialog.h"
#include "features/media/MediaDevices.h"
#include "widgets/LayoutScale.h"
#include "widgets/Picture.h"
#include "widgets/TapLabel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSysInfo>

#include <cstring>

using K = KavantConstants;

SelfTest::SelfTest(AppContext &context, AppShell &shell, QObject *parent)
    : QObject(parent), m_ctx(context), m_shell(shell), m_playback(new ClipPlayback(this))
{
}

QString SelfTest::getBrand()
{
    return EditionSettings::forAppType(K::APP_TYPE).deviceTestBrand;
}

QString SelfTest::getOS()
{
    return QSysInfo::prettyProductName();
}

QString SelfTest::getAppVersion()
{
    return AppInfo::versionLabel();
}

QString SelfTest::levelPicture(int level)
{
    const int n = level < 10 ? 0 : level < 20 ? 1 : level < 30 ? 2 : level < 40 ? 3 : level < 50 ? 4 : 5;
    return QStringLiteral("iconVolume%1").arg(n);
}

void SelfTest::setAction(Step next)
{
    // One tap advances exactly one step.
    QObject::disconnect(m_actionConnection);
    if (m_dialog && next)
        m_actionConnection = QObject::connect(m_dialog->alertAction, &TapLabel::clicked, this, next);
}

void SelfTest::mobileTestStart()
{
    if (m_dialog) {
        QObject::disconnect(m_dialog, nullptr, this, nullptr);
        m_dialog->close();
    }
    stopRecording();
    m_playback->stopPlaying();
    auto *d = new SelfTestDialog(m_ctx.root.window(), LayoutScale::dpiRate);
    m_dialog = d;
    step = 1;
    d->alertStep->setText(m_shell.bundleText(QStringLiteral("lblTestStep")).arg(1));
    d->lblAlert->setText(m_shell.bundleText(QStringLiteral("lblStartTest")));
    d->alertAction->setText(m_shell.bundleText(QStringLiteral("btnStartTest")));
    d->alertClose->setText(m_shell.bundleText(QStringLiteral("btnClose")));
    d->lbelContent->clear();
    d->alertImg->setPicture(QStringLiteral("iconHeadphone"));
    d->volumeImg->setPicture(QStringLiteral("iconVolume0"));
    d->volumeImg->hide();
    d->showLabel(d->testFail, false);
    d->showLabel(d->alertAction, true);
    d->showLabel(d->alertClose, true);
    QObject::connect(d->alertClose, &TapLabel::clicked, this, &SelfTest::testNotFinish);
    QObject::connect(d->testFail, &TapLabel::clicked, this, &SelfTest::mobileTestFail);
    setAction(&SelfTest::micTest);
    d->centreOn(&m_ctx.root);
    d->open();
    ++m_run;
    getTestSn();
}

void SelfTest::micTest()
{
    if (!m_dialog)
        return;
    step = 2;
    m_dialog->alertStep->setText(m_shell.bundleText(QStringLiteral("lblTestStep")).arg(2));
    m_dialog->lblAlert->setText(m_shell.bundleText(QStringLiteral("lblStartRecord")));
    m_dialog->alertAction->setText(m_shell.bundleText(QStringLiteral("btnStartRecord")));
    m_dialog->lbelContent->setText(m_shell.bundleText(QStringLiteral("lblTestContact")));
    setAction(&SelfTest::recordStart);
}

void SelfTest::recordStart()
{
    if (!m_dialog)
        return;
    step = 3;
    m_dialog->alertStep->setText(m_shell.bundleText(QStringLiteral("lblTestStep")).arg(3));
    m_dialog->lblAlert->setText(m_shell.bundleText(QStringLiteral("lblStopRecord")));
    m_dialog->alertAction->setText(m_shell.bundleText(QStringLiteral("btnStopRecord")));
    m_dialog->volumeImg->show();
    setAction(&SelfTest::playStart);
    startTestRecording();
}

void SelfTest::playStart()
{
    if (!m_dialog)
        return;
    step = 4;
    stopRecording();
    m_playback->startPlaying(m_clip);
    SelfTestDialog *d = m_dialog;
    d->alertStep->setText(m_shell.bundleText(QStringLiteral("lblTestStep")).arg(4));
    d->lblAlert->setText(m_shell.bundleText(QStringLiteral("lblPlay")));
    d->alertAction->setText(m_shell.bundleText(QStringLiteral("btnCanHeard")));
    d->alertImg->setPicture(QStringLiteral("iconVolume"));
    d->testFail->setText(m_shell.bundleText(QStringLiteral("btnCannotHeard")));
    d->showLabel(d->testFail, true);
    d->volumeImg->hide();
    d->lbelContent->clear();
    d->showLabel(d->alertClose, false);
    setAction(&SelfTest::mobileTestSuccess);
}

void SelfTest::finishStep(bool passed)
{
    if (!m_dialog)
        return;
    step = 5;
    SelfTestDialog *d = m_dialog;
    d->alertStep->setText(m_shell.bundleText(QStringLiteral("lblTestStep")).arg(5));
    d->lblAlert->setText(
        m_shell.bundleText(passed ? QStringLiteral("lblTestSuccess") : QStringLiteral("lblTestFail")));
    d->alertImg->setPicture(passed ? QStringLiteral("iconTestSuccess") : QStringLiteral("iconTestFail"));
    d->showLabel(d->testFail, false);
    if (passed) {
        d->showLabel(d->alertAction, false);
        setAction(nullptr);
    } else {
        d->alertAction->setText(m_shell.bundleText(QStringLiteral("lblTestAgain")));
        d->showLabel(d->alertAction, true);
        setAction(&SelfTest::mobileTestStart);
    }
    d->showLabel(d->alertClose, true);
    d->alertClose->setStyleSheet(QStringLiteral("color: #B6003D;"));
    if (saveMicTestFile)
        saveMicTestFile(QStringLiteral("done"));
    if (setTestButtonIcon)
        setTestButtonIcon(QStringLiteral("iconHeadphone"));
    m_playback->stopPlaying();
    report(passed);
}

void SelfTest::mobileTestSuccess()
{
    finishStep(true);
}

void SelfTest::mobileTestFail()
{
    finishStep(false);
}

void SelfTest::testNotFinish()
{
    const QString stored = readMicTestFile ? readMicTestFile() : QString();
    if (stored.isEmpty())
        getUpdateHeadsetNotFinish();
    if (m_dialog) {
        QObject::disconnect(m_dialog, nullptr, this, nullptr);
        m_dialog->close();
        m_dialog = nullptr;
    }
    if (m_microphone)
        stopRecording();
    m_playback->stopPlaying();
    step = 0;
}

void SelfTest::startTestRecording()
{
    m_clip.clear();
    stopRecording();
    m_microphone = takeDefaultMicrophone ? takeDefaultMicrophone(this) : nullptr;
    if (!m_microphone)
        return;
    m_microphone->rate = 44;
    m_microphone->setGain(100);
    m_microphone->echoSuppression = false;
    m_microphone->loopback = false;
    QObject::connect(m_microphone, &MediaMicrophone::samplesReady, this, [this](const QByteArray &pcm) {
        if (m_dialog && m_microphone)
            m_dialog->volumeImg->setPicture(levelPicture(m_microphone->activityLevel()));
        // The clip keeps 32-bit float samples.
        const qsizetype n = pcm.size() / 2;
        const qsizetype at = m_clip.size();
        m_clip.resize(at + n * qsizetype(sizeof(float)));
        const auto *in = reinterpret_cast<const qint16 *>(pcm.constData());
        for (qsizetype i = 0; i < n; ++i) {
            const float v = float(in[i]) / 32768.0f;
            std::memcpy(m_clip.data() + at + i * qsizetype(sizeof(float)), &v, sizeof(float));
        }
    });
    m_microphone->attach(ClipPlayback::SampleRate);
}

void SelfTest::stopRecording()
{
    if (!m_microphone)
        return;
    MediaMicrophone *mic = m_microphone;
    m_microphone = nullptr;
    QObject::disconnect(mic, nullptr, this, nullptr);
    mic->detach();
    mic->deleteLater();
}

QString SelfTest::apiUrl(const char *path) const
{
    return QStringLiteral("http://") + K::LUMORA_TEST_API_HOST + QString::fromLatin1(path);
}

namespace {
int serialFrom(const QString &reply)
{
    const QJsonDocument doc = QJsonDocument::fromJson(reply.toUtf8());
    if (doc.isObject())
        return doc.object().value(QStringLiteral("result")).toVariant().toInt();
    return reply.trimmed().toInt();
}
} // namespace

void SelfTest::getTestSn()
{
    HttpService *request = m_ctx.requests.testSnHttpService;
    if (!request || K::MOBILE_STAND_ALONE_MODE)
        return;
    m_ctx.urls.testSnHttpServiceURL = apiUrl("/EnvTest/GetSnByMobile");
    const int run = m_run;
    QPointer<SelfTest> self(this);
    request->send(
        {{QStringLiteral("mobileClientSn"), clientSn ? clientSn() : QString()},
         {QStringLiteral("brand"), getBrand()},
         {QStringLiteral("deviceSn"), QStringLiteral("mobile")}},
        [self, run](const QString &reply) {
            // A reply for an earlier run is not this run's serial.
            if (!self || run != self->m_run)
                return;
            self->envSn = serialFrom(reply);
            self->getTestLogSn(run);
        },
        [self](const HttpFault &fault) {
            if (self)
                self->m_shell.handleHttpServiceFault(fault);
        });
}

void SelfTest::getTestLogSn(int run)
{
    HttpService *request = m_ctx.requests.testLogSnHttpService;
    if (!request)
        return;
    m_ctx.urls.testLogSnHttpServiceURL = apiUrl("/EnvTestLog/GetSnByMobile");
    QPointer<SelfTest> self(this);
    request->send(
        {{QStringLiteral("mobileClientSn"), clientSn ? clientSn() : QString()},
         {QStringLiteral("brand"), getBrand()},
         {QStringLiteral("deviceSn"), QStringLiteral("mobile")},
         {QStringLiteral("clientIp"), QStringLiteral("null")},
         {QStringLiteral("logSn"), QStringLiteral("null")}},
        [self, run](const QString &reply) {
            if (!self)
                return;
            self->envLogSn = serialFrom(reply);
            self->m_snRun = run;
        },
        [self](const HttpFault &fault) {
            if (self)
                self->m_shell.handleHttpServiceFault(fault);
        });
}

void SelfTest::report(bool passed)
{
    // A run answered before its serials arrived reports once they have.
    if (m_snRun != m_run) {
        const int run = m_run;
        QPointer<SelfTest> self(this);
        auto *wait = new QObject(this);
        QObject::connect(m_ctx.requests.testLogSnHttpService, &RequestObject::result, wait,
                         [self, run, passed, wait](const QString &, quint64) {
                             if (!self || self->m_snRun != run)
                                 return;
                             wait->deleteLater();
                             self->report(passed);
                         });
        QObject::connect(m_ctx.requests.testSnHttpService, &RequestObject::fault, wait,
                         [wait] { wait->deleteLater(); });
        QObject::connect(m_ctx.requests.testLogSnHttpService, &RequestObject::fault, wait,
                         [wait] { wait->deleteLater(); });
        return;
    }
    const QString client = clientSn ? clientSn() : QString();
    HttpParams params;
    HttpService *request = nullptr;
    if (passed) {
        request = m_ctx.requests.headsetMicPassHttpService;
        m_ctx.urls.headsetMicPassHttpServiceURL = apiUrl("/EnvTest/UpdateMobileHeadsetMicPass");
        params = {{QStringLiteral("mobileClientSn"), client},
                  {QStringLiteral("logSn"), QString::number(envLogSn)},
                  {QStringLiteral("envTestRecordSn"), QString::number(envSn)},
                  {QStringLiteral("clientIp"), QString()},
                  {QStringLiteral("headsetVol"), QStringLiteral("80")},
                  {QStringLiteral("micVol"), QStringLiteral("75")},
                  {QStringLiteral("deviceSn"), QStringLiteral("mobile")},
                  {QStringLiteral("os"), getOS()},
                  {QStringLiteral("mobileVersion"), getAppVersion()},
                  {QStringLiteral("brand"), getBrand()}};
    } else {
        request = m_ctx.requests.headsetMicErrHttpService;
        m_ctx.urls.headsetMicErrHttpServiceURL = apiUrl("/EnvTest/UpdateMobileHeadsetMicErrReason");
        params = {{QStringLiteral("mobileClientSn"), client},
                  {QStringLiteral("logSn"), QString::number(envLogSn)},
                  {QStringLiteral("testStatus"), QStringLiteral("2")},
                  {QStringLiteral("envTestRecordSn"), QString::number(envSn)},
                  {QStringLiteral("clientIp"), QString()},
                  {QStringLiteral("headsetReason"), QStringLiteral("沒有聲音")},
                  {QStringLiteral("micReason"), QStringLiteral("沒有聲音")},
                  {QStringLiteral("deviceSn"), QStringLiteral("mobile")},
                  {QStringLiteral("os"), getOS()},
                  {QStringLiteral("mobileVersion"), getAppVersion()},
                  {QStringLiteral("brand"), getBrand()}};
    }
    if (request && !K::MOBILE_STAND_ALONE_MODE)
        request->send(params);
}

void SelfTest::getUpdateHeadsetNotFinish()
{
    HttpService *request = m_ctx.requests.headsetNotFinishHttpService;
    if (!request || K::MOBILE_STAND_ALONE_MODE)
        return;
    m_ctx.urls.headsetNotFinishHttpServiceURL = apiUrl("/EnvTest/UpdateMobileHeadsetMicErrReason");
    QPointer<SelfTest> self(this);
    request->send(
        {{QStringLiteral("mobileClientSn"), clientSn ? clientSn() : QString()},
         {QStringLiteral("logSn"), QString::number(envLogSn)},
         {QStringLiteral("testStatus"), QStringLiteral("4")},
         {QStringLiteral("envTestRecordSn"), QString::number(envSn)},
         {QStringLiteral("clientIp"), QString()},
         {QStringLiteral("headsetReason"), QStringLiteral("未完成")},
         {QStringLiteral("micReason"), QStringLiteral("未完成")},
         {QStringLiteral("deviceSn"), QStringLiteral("mobile")},
         {QStringLiteral("os"), getOS()},
         {QStringLiteral("mobileVersion"), getAppVersion()},
         {QStringLiteral("brand"), getBrand()}},
        [self](const QString &) {
            if (self && self->saveMicTestFile)
                self->saveMicTestFile(QStringLiteral("notfinish"));
        },
        [self](const HttpFault &fault) {
            if (self)
                self->m_shell.handleHttpServiceFault(fault);
        });
}
