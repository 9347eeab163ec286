#include "core/KavantConstants.h"
#include "core/data/ConnectRecord.h"
#include "core/model/KavantModelLocator.h"
#include "features/classroom/ClassroomController.h"
#include "rtmp/NetConnection.h"

#include <QRandomGenerator>

#include <cmath>

using K = KavantConstants;

rtmp::NetConnection *ClassroomController::createFMSPlaybackConnection(const QString &room,
                                                                      const QString &userName,
                                                                      const QString &password,
                                                                      const QString &role)
{
    loginUsername = userName;
    loginPassword = password;
    loginRole = role;
    const QString playbackUser = ConnectRules::playbackUserName(loginUsername);
    if (!KavantModelLocator::getInstance()->config.isObject()) {
        error(QStringLiteral("Failed to load Kavant init file"));
        return nullptr;
    }
    currentClassRoom = room + QLatin1Char('_') + sessionSn;
    const int r = int(std::lround(QRandomGenerator::global()->generateDouble() * 10000));
    const QString address = QStringLiteral("rtmp://") + m_ctx.hosts.FMSHost + QLatin1Char('/') +
                            K::PLAYBACK_APP_NAME + QLatin1Char('/') + sessionSn + QLatin1Char('_') +
                            playbackUser + QLatin1Char('_') + QString::number(r);
    auto *connection = new rtmp::NetConnection(this);
    connection->setObjectEncoding(3);
    connection->setClient(serverCallTable());
    connect(connection, &rtmp::NetConnection::netStatus, this,
            &ClassroomController::netPlaybackStatusHandler);
    ++connectAttempts;
    connection->connect(address, {rtmp::AmfValue(userName), rtmp::AmfValue(password), rtmp::AmfValue(role),
                                  rtmp::AmfValue(QStringLiteral("false"))});
    return connection;
}

void ClassroomController::netPlaybackStatusHandler(const rtmp::AmfValue &infoObject)
{
    if (sender() && sender() != nc)
        return;
    const QString code = infoObject.member(u"code").toString();
    addSessionLog(
        K::LOG_PLAYBACK_CONNECT_STATUS,
        code + (tunnelling ? QStringLiteral(" playback rtmpt port 80") : QStringLiteral(" playback rtmp")));
    if (code == QLatin1String("NetConnection.Connect.Success")) {
        verifyFMSVersion(infoObject.member(u"data").member(u"version").toString());
        playBackLoginSuccess();
    } else if (code == QLatin1String("NetConnection.Connect.Closed")) {
        m_shell.showSpinner(false);
    } else if (code == QLatin1String("NetConnection.Call.Failed")) {
    } else if (code == QLatin1String("NetConnection.Connect.Rejected")) {
        m_shell.showSpinner(false);
        dropConnection(nc);
        nc = nullptr;
    } else {
        if (loginRetry) {
            loginRetry = false;
            tunnelling = true;
            dropConnection(nc);
            nc = nullptr;
            nc = createFMSPlaybackConnection(sessionRoomId, loginUsername, QString());
        } else if (unplugLoginRetry) {
            unplug(code);
        } else {
            error(bundleText(QStringLiteral("lblTipsNoNetwork")), QStringLiteral("109"));
            dropConnection(nc);
            nc = nullptr;
        }
        m_shell.showSpinner(false);
    }
    Q_EMIT connectionStatus(code);
}

void ClassroomController::playBackLoginSuccess()
{
    logoutFlag = false;
    connectUserSharedObject();
    Q_EMIT playbackConnected();
}
