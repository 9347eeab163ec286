// The classroom's direct home exit and the entries that start a playback before its page shows
// it: a library video and the review of an attended class.
#include "ui/Lumora.h"

#include "core/KavantConstants.h"
#include "features/lessons/LessonsController.h"
#include "widgets/Picture.h"

using K = KavantConstants;

void Lumora::wireClassExits()
{
    // The lessons room's play image and attended-class rows start their playback through these,
    // once playback can look a recording up; until then the room says that it cannot be played
    // instead of opening an empty class page.
    if (!neighbours.getPlaybackInfo)
        return;
    neighbours.gotoRecording = [this](const QString &) { gotoRecording(true); };
    neighbours.toReviewClass = [this](const QString &fileName) { toReviewClass(fileName); };
}

void Lumora::exitKavantFromHomeBtnCallBackFunc()
{
    // The preview's booking question dims the page.
    ui.hboxMain->setGraphicsEffect(nullptr);
    if (neighbours.logoutKavantSessionWithDelay)
        neighbours.logoutKavantSessionWithDelay(5);
    resetAllPages();
    for (QWidget *w : std::initializer_list<QWidget *>{
             static_cast<QWidget *>(ui.lblPageNumDisplay), static_cast<QWidget *>(ui.btnPhoneWBChat),
             static_cast<QWidget *>(ui.btnHelp), static_cast<QWidget *>(pageUi.btnPhoneWBFullScreen),
             static_cast<QWidget *>(pageUi.imgFullScreen), static_cast<QWidget *>(pageUi.imgRsestScreen),
             ui.hboxBarClass, static_cast<QWidget *>(pageUi.wifiStatus)})
        w->hide();
    if (neighbours.stopBandwidthDetect)
        neighbours.stopBandwidthDetect();
    if (neighbours.removeAllHelpPopups)
        neighbours.removeAllHelpPopups();
    // No page switch: the classroom's leave actions were just run here.
    showHomePage();
    curMobilePage = K::MOBILE_PAGE_HOME;
}

void Lumora::videoThumbNailgClicked(const QJsonObject &record)
{
    lessons().library().videoThumbNailgClicked(record);
}

void Lumora::onHandleRecordingClick(int)
{
    gotoRecording(true);
}

void Lumora::gotoRecording(bool start, bool)
{
    if (!start)
        return;
    ui.hboxContactForm->hide();
    if (neighbours.resetPlayback)
        neighbours.resetPlayback();
    showWebConf(false);
    gotoMobilePage(K::MOBILE_PAGE_RECORDING);
    showSpinner();
    classroom().recordingFileName = videoThumbNailInfoObj.value(QStringLiteral("filename")).toString();
    // Library recordings open under one fixed serial.
    classroom().userSn = QStringLiteral("4486");
    classroom().entry().processAfterLoadInitSetup();
}

void Lumora::toReviewClass(const QString &fileName)
{
    pageUi.piWhiteboard->hide();
    if (neighbours.resetPlayback)
        neighbours.resetPlayback();
    showWebConf(false);
    gotoMobilePage(K::MOBILE_PAGE_REVIEW_VIDEO);
    showSpinner();
    classroom().recordingFileName = fileName;
    classroom().userSn = member().loginUser().ClientSn();
    classroom().entry().processAfterLoadInitSetup();
}
