#pragma once
// Entering one of the local service's fixture classes the way a lesson entry does, without the
// lesson pages in front: the hosts pointed at the service, RTMP only, the room and serials of
// class `sn` ("room<sn>", "r<sn>"), member `userSn`.
#include "LocalService.h"

#include "core/KavantConstants.h"
#include "core/model/KavantModelLocator.h"
#include "features/classroom/ClassEntry.h"
#include "features/classroom/ClassroomController.h"
#include "ui/Lumora.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

// The class tests' texts are the English bundle's.
inline bool loadEnglishBundle()
{
    QFile f(QStringLiteral(":/bundles/bundle_en_US.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    KavantModelLocator::getInstance()->bundle = QJsonDocument::fromJson(f.readAll()).object();
    return true;
}

// Each class test starts from the shipped settings, a loaded configuration and the service's
// rooms emptied.
inline bool resetClassWorld(LocalService &service)
{
    KavantConstants::resetSettings();
    KavantModelLocator::getInstance()->config = QJsonObject{{QStringLiteral("loaded"), true}};
    return service.resetMedia();
}

// True once the class has connected.
inline bool enterServiceClass(Lumora &app, const LocalService &service,
                              const QString &sn = QStringLiteral("5001"),
                              const QString &userSn = QStringLiteral("30001"))
{
    app.webAuthHostName = service.host();
    app.FMSProtocolList = {QStringLiteral("rtmp")};
    app.FMSDefaultProtocol = QStringLiteral("rtmp");
    ClassroomController &c = app.classroom();
    c.sessionSn = sn;
    c.sessionRoomId = QStringLiteral("room") + sn;
    c.sessionRoomRandStr = QStringLiteral("r") + sn;
    c.classType = 1;
    c.userSn = userSn;
    c.launchFromAndroidFlag = true;
    QSignalSpy connected(&c, &ClassroomController::classConnected);
    c.entry().processAfterLoadInitSetup();
    return connected.wait(10000) || !connected.isEmpty();
}
