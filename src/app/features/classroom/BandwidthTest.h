#pragma once

#include "core/state/BandwidthState.h"
#include "core/state/ClassBandwidthTestState.h"
#include "core/state/ClassConnectionState.h"
#include "core/state/ClassSessionOptionsState.h"
#include "core/state/ClassroomObjectsState.h"
#include "features/classroom/ClassCall.h"
#include "rtmp/ClientCallTable.h"

#include <QObject>

#include <functional>

class QTimer;

// The client's own speed test against the media server's device-check application, the camera
// and receive tiers it leaves, and the stream statistics the server asks for. It owns the test's
// state group; the re-entry and moderation steps set their few fields of it through here.
class BandwidthTest : public QObject, public ClassBandwidthTestState
{
    Q_OBJECT
public:
    struct Hooks
    {
        std::function<QString()> fmsHostHook;
        std::function<QString()> userNameHook;
        std::function<void(const QString &tag, const QString &content)> addSessionLogHook;
        std::function<void()> loginHook;
        std::function<void(double serverToClient, double clientToServer)> setBandwidthLimitHook;
        ClassCall callServerHook;
    };
    // settings: the video and bandwidth settings in force, which a test lowers.
    BandwidthTest(Hooks hooks, BandwidthState &settings, const ClassConnectionState &connection,
                  const ClassSessionOptionsState &options, const ClassroomObjectsState &objects,
                  QObject *parent);

    void testBandwidthSpeed();
    void connectBWCheck();
    void BWNetStatusHandler(const rtmp::AmfValue &info);
    void startBWTest();
    void onBWTimeout();
    void clientToServer();
    void serverToClient();
    // The device-check application's answers to "recData" and "echoData".
    void ack();
    void onEcho();
    void setCameraQuality(double fps, double quality, double bandwidth, double keyFrameInterval, double width,
                          double height);
    QString streamStatistics() const;
    void bwStatReqFromSrvr(const QString &requester);
    int bwWindowMs = 5000;
    int bandwidthTestRuns = 0;

Q_SIGNALS:
    // A bandwidth test ended (with or without a result).
    void bandwidthTested();

private:
    rtmp::ClientCallTable *bwCallTable();
    void dropBWConnection();
    void loginAfterBWFailure();

    Hooks m_hooks;
    BandwidthState &m_settings;
    const ClassConnectionState &m_connection;
    const ClassSessionOptionsState &m_options;
    const ClassroomObjectsState &m_objects;
    rtmp::ClientCallTable m_bwCalls;
    QTimer *bwInfoTimeout = nullptr;
};
