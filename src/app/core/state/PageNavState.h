#pragma once

#include <QJsonObject>

// Pages and member-area navigation.
struct PageNavState
{
    int curMobilePage = 0; // MOBILE_PAGE_HOME
    int curSelectedProduct = -1;
    bool isPlayback = false;
    bool loadSessionInfoFlag = false;
    bool isWhiteboardFullScreen = false;
    bool showMenuBarFlag = false;
    bool switchWBChatForPhoneFlag = false;
    bool isHeadsetReady = false;
    QJsonObject videoThumbNailInfoObj;
    bool showFeedbackForBackBtn = false;
    bool feedbackFilled = false;
    bool logoutBtnClicked = false;
};
