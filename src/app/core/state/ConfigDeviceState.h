#pragma once

#include "core/model/KavantModelLocator.h"

#include <QString>

// Configuration and device: fixed at start-up and by the init configuration, read everywhere.
struct ConfigDeviceState
{
    KavantModelLocator *model = KavantModelLocator::getInstance();
    bool isMestrelDisplayMode = false;
    bool isIOS = false;
    bool isTablet = true;
    bool isSimulator = false;
    int currentOS = 0;
    QString siteName = QStringLiteral("quenda");
    QString compName = QStringLiteral("Quenda");
    QString custSuptPhoneNum;
    bool mobileSignUpFlag = false;
    bool wifiOnlyFlag = false;
    bool ambrelFlag = false;
    bool autoMicGainMode = false;
    bool autoMicDetectMode = false;
    bool testMode = false;
};
