// Entering a lesson: the session-to-enter, enter-session and free-lobby requests, the class
// entry parameters filled from their replies, the intro card and the demonstration log.
#include "ui/Lumora.h"

#include "core/KavantConstants.h"
#include "core/config/EditionSettings.h"
#include "core/data/AppraisalDetail.h"
#include "core/platform/Platform.h"
#include "core/util/JsonFactory.h"
#include "core/util/JsonReader.h"
#include "ui/LumoraSignInUtil.h"
#include "ui/pages/SessionIntroGradeBar.h"

#include <cmath>
#include <limits>

using K = KavantConstants;

namespace {

// The parsed reply as an object; an empty object for a blank or broken reply, which every
// handler treats as a refusal.
QJsonObject replyObject(const QString &text)
{
    bool ok = false;
    const QJsonValue v = JsonFactory::buildObjectFromJson(text, &ok);
    return ok && v.isObject() ? v.toObject() : QJsonObject();
}

QString text(const QJsonObject &o, const char *key)
{
    return JsonReader::text(o, QString::fromLatin1(key));
}

} // namespace

// The part of the class-state reset that concerns the entry parameters: a new entry never
// starts from the previous class's serial or display name.
static void resetEntryState(Lumora &app)
{
    app.classroom().sessionSn = QStringLiteral("");
    app.classroom().showName.clear();
    app.classroom().integrationMode = false;
}

static QString platformBrowser()
{
    return Platform::instance().versionText().contains(QLatin1String("IOS")) ? QStringLiteral("6")
                                                                             : QStringLiteral("5");
}

void Lumora::sendEnterSessionRequest()
{
    ensureSignInPages();
    if (K::PRODUCT_MODE == K::PRODUCT_DEMO) {
        showSpinner();
        enterSessionServiceURL = QStringLiteral("http://") + K::LUMORA_API_HOST +
                                 QStringLiteral("/sondel/app/GetClientDemoInfo.aspx");
        enterSessionService->send({{QStringLiteral("account"), memberUsername},
                                   {QStringLiteral("password"), memberPassword},
                                   {QStringLiteral("WebSite"), siteName}});
        return;
    }
    const QString member = loginUser().ClientSn();
    if (member.isEmpty()) {
        // A local demonstration account has no member serial to ask with.
        classroom().materialPreviewNum.clear();
        showCusDialogFromSingleBtn(bundleText(QStringLiteral("lblEnterSessonAlert")), nullptr,
                                   bundleText(QStringLiteral("btnClose")));
        return;
    }
    showSpinner();
    enterSessionServiceURL = QStringLiteral("http://") + K::LUMORA_BOOKING_API_HOST +
                             QStringLiteral("/ReservationService/ViewMaterial");
    enterSessionService->send({{QStringLiteral("clientSn"), member}});
}

void Lumora::refreshEnterSessionBtn(bool)
{
    ensureSignInPages();
    const QString member = loginUser().ClientSn();
    if (member.isEmpty()) {
        SignInUtil::setAlpha(txtStartSession2, 0.1);
        showCusDialogFromSingleBtn(
            bundleText(QStringLiteral("lblEnterSesson1Alert")), [this] { sessionIntroCallBackFunc(); },
            bundleText(QStringLiteral("btnClose")));
        return;
    }
    showSpinner();
    if (K::PRODUCT_MODE != K::PRODUCT_DEMO)
        getEnterSessionBtnURL = QStringLiteral("http://") + K::LUMORA_BOOKING_API_HOST +
                                QStringLiteral("/reservationService/entersession");
    getEnterSessionBtnService->send({{QStringLiteral("clientSn"), member}});
}

void Lumora::sendFreeSessionRequest()
{
    ensureSignInPages();
    showSpinner();
    classroom().integrationMode = true;
    // The free lobby lives on edition two's main web host in every display edition.
    enterFreeSessionService->setUrl(QStringLiteral("http://") +
                                    EditionSettings::Hosts::MESTREL_MAIN_WEB_HOST +
                                    QStringLiteral("/program/free_lobby/mobilegetClassAPI.asp"));
    enterFreeSessionService->send({{QStringLiteral("mail"), memberUsername}});
}

void Lumora::sendDemoLog()
{
    demoLogServiceURL = QStringLiteral("http://") + K::LUMORA_API_HOST +
                        QStringLiteral("/Sondel/app/UpdateClientDemoLog.aspx");
    demoLogService->send({{QStringLiteral("Account"), memberUsername},
                          {QStringLiteral("Password"), memberPassword},
                          {QStringLiteral("WebSite"), siteName}});
}

void Lumora::setEnterSessionData(const QString &replyText)
{
    ensureSignInPages();
    const QJsonObject reply = replyObject(replyText);
    if (K::PRODUCT_MODE == K::PRODUCT_DEMO) {
        classroom().enterSessionObj = reply;
        resetEntryState(*this);
        if (JsonReader::flag(reply, QStringLiteral("IsMeetSession"))) {
            classroom().sessionSn = text(reply, "SessionSn");
            classroom().userSn = JsonReader::flag(reply, QStringLiteral("ClientSn"))
                                     ? text(reply, "ClientSn")
                                     : text(reply, "ConsultantSn");
            classroom().sessionRoomId = text(reply, "AttendRoom");
            classroom().sessionRoomRandStr = text(reply, "ClassRandomString");
            classroom().classType = JsonReader::wholeNumber(reply, QStringLiteral("ClassType"));
            classroom().compStatus = text(reply, "CompStatus");
            classroom().materialPreviewNum = text(reply, "CourseNumber");
            classroom().showName.clear();
            classroom().browser = platformBrowser();
            classroom().launchFromAndroidFlag = true;
            sendDemoLog();
            removeSpinner();
            gotoMobilePage(K::MOBILE_PAGE_KAVANT);
            return;
        }
        removeSpinner();
        return;
    }

    const QJsonObject result = reply.value(QStringLiteral("result")).toObject();
    classroom().enterSessionObj = result;
    resetEntryState(*this);
    if (JsonReader::flag(result, QStringLiteral("canView"))) {
        const QJsonObject info = result.value(QStringLiteral("classInfo")).toObject();
        classroom().showName.clear();
        classroom().materialPreviewNum = text(info, "materialSn");
        AppraisalDetail::instance().description = text(info, "materialDescription");
        classroom().browser = platformBrowser();
        classroom().launchFromAndroidFlag = true;
        // The session page fills the intro card from enterSessionObj as it opens.
        loadSessionInfoFlag = true;
        gotoMobilePage(K::MOBILE_PAGE_SESSION);
    } else {
        classroom().materialPreviewNum.clear();
        showCusDialogFromSingleBtn(bundleText(QStringLiteral("lblEnterSessonAlert")), nullptr,
                                   bundleText(QStringLiteral("btnClose")));
    }
    removeSpinner();
}

void Lumora::setEnterSessionBtnData(const QString &replyText)
{
    ensureSignInPages();
    const QJsonObject r = replyObject(replyText).value(QStringLiteral("result")).toObject();
    if (JsonReader::flag(r, QStringLiteral("canEnter"))) {
        const QJsonObject info = r.value(QStringLiteral("classInfo")).toObject();
        classroom().sessionSn = text(info, "sessionSn");
        classroom().userSn = JsonReader::flag(info, QStringLiteral("clientSn")) ? text(info, "clientSn")
                                                                                : text(info, "consultantSn");
        classroom().sessionRoomId = text(info, "sessionRoomId");
        classroom().sessionRoomRandStr = text(info, "randStr");
        classroom().classType = JsonReader::wholeNumber(info, QStringLiteral("classType"));
        classroom().compStatus = text(info, "compStatus");
        classroom().showName.clear();
        classroom().browser = platformBrowser();
        classroom().materialPreviewNum = text(info, "materialSn");

        AppraisalDetail &rating = AppraisalDetail::instance();
        const QString start = text(info, "startTime");
        rating.saveEnterClassInfo(classroom().sessionSn, classroom().userSn);
        rating.setOnClassTime(start, JsonReader::wholeNumber(info, QStringLiteral("maxMember")));
        rating.lessonName = text(info, "materialTitle");
        rating.conEName = text(info, "consultantName");
        rating.setStartTime(start, JsonReader::wholeNumber(info, QStringLiteral("duration")));
        bool isNumber = false;
        const double recount = JsonReader::number(info, QStringLiteral("ratingRecount"), &isNumber);
        appraisalTips->setTipsTimeSec(isNumber ? recount : std::numeric_limits<double>::quiet_NaN());

        gotoMobilePage(K::MOBILE_PAGE_KAVANT);
    } else {
        SignInUtil::setAlpha(txtStartSession2, 0.1);
        showCusDialogFromSingleBtn(
            bundleText(QStringLiteral("lblEnterSesson1Alert")), [this] { sessionIntroCallBackFunc(); },
            bundleText(QStringLiteral("btnClose")));
    }
    removeSpinner();
}

void Lumora::setEnterFreeSessionData(const QString &replyText)
{
    ensureSignInPages();
    const QJsonObject reply = replyObject(replyText);
    if (JsonReader::flag(reply, QStringLiteral("CanEnter"))) {
        const QJsonObject info = reply.value(QStringLiteral("ClassInfo")).toObject();
        classroom().sessionSn = text(info, "SessionSn");
        if (JsonReader::flag(info, QStringLiteral("ClientSn")))
            classroom().userSn = text(info, "ClientSn");
        classroom().sessionRoomId = text(info, "SessionRoomId");
        classroom().sessionRoomRandStr = text(info, "RandStr");
        classroom().classType = JsonReader::wholeNumber(info, QStringLiteral("ClassType"));
        classroom().compStatus = text(info, "CompStatus");
        classroom().materialPreviewNum = text(info, "MaterialSn");
        classroom().showName.clear();
        classroom().browser = platformBrowser();
        gotoMobilePage(K::MOBILE_PAGE_KAVANT);
    } else {
        SignInUtil::setAlpha(txtStartSession2, 0.1);
        showCusDialogFromSingleBtn(
            bundleText(QStringLiteral("lblEnterSesson1Alert")), [this] { sessionIntroCallBackFunc(); },
            bundleText(QStringLiteral("btnClose")));
    }
    removeSpinner();
}

void Lumora::sessionIntroCallBackFunc()
{
    SignInUtil::setAlpha(txtStartSession2, 1);
}

void Lumora::setSessionIntroData(const QString &replyText)
{
    fillSessionIntroData(replyObject(replyText));
}

void Lumora::fillSessionIntroData(const QJsonObject &record)
{
    ensureSignInPages();
    if (!record.value(QStringLiteral("classInfo")).isObject())
        return;
    const QJsonObject info = record.value(QStringLiteral("classInfo")).toObject();
    txtStartSession1->setText(text(info, "materialTitle"));
    txtStartSession2->setText(text(info, "materialDescription"));
    lblSessionConsultant->setText(text(info, "consultantName"));
    txtStartSession1->show();
    txtStartSession2->show();
    lblSessionConsultant->show();

    classroom().isShortSession = JsonReader::flag(record, QStringLiteral("is10MinutesLobby"));
    classroom().isVideoPreview =
        classroom().isShortSession && !JsonReader::flag(record, QStringLiteral("hasBooked"));
    classroom().sessionType = JsonReader::wholeNumber(record, QStringLiteral("SessionType"));
    classroom().is1ToNSession = classroom().sessionType >= 2 && classroom().sessionType <= 6;
    classroom().isOneToOneSession = classroom().sessionType == 1;

    if (demoForAndroidFlag) {
        consultantPhoto->clear();
        consultantPhotoUrl.clear();
        imgSessionConsultant->setPicture(QStringLiteral("demoConsultant"));
    } else {
        const QJsonValue image = info.value(QStringLiteral("consultImage"));
        if (image.isString() && !image.toString().trimmed().isEmpty())
            loadConsultantPhoto(image.toString().trimmed());
    }

    const QList<QPair<GradeBar *, const char *>> bars = {
        {imgListening, "listening"}, {imgSentance, "sentance"},     {imgReading, "reading"},
        {imgGrammar, "gramar"},      {imgVocabulary, "vocabulary"}, {imgPronunciation, "pronunciation"}};
    for (const auto &[bar, key] : bars)
        addGradeChildren(bar, JsonReader::wholeNumber(info, QString::fromLatin1(key)));

    btnMaterialPreview->show();
    removeSpinner();
}

void Lumora::addGradeChildren(GradeBar *bar, int level)
{
    if (bar)
        bar->setLevel(level);
}

void Lumora::sendFeedbackCallBackFunc(int consultantRating, int materialRating, int overallRating,
                                      const QString &suggestion, const QString &compliment)
{
    ensureSignInPages();
    HttpParams params{{QStringLiteral("sessionSN"), classroom().sessionSn},
                      {QStringLiteral("clientSN"), classroom().userSn},
                      {QStringLiteral("consultantRating"), QString::number(consultantRating)},
                      {QStringLiteral("materialRating"), QString::number(materialRating)},
                      {QStringLiteral("overallRating"), QString::number(overallRating)}};
    if (!suggestion.isEmpty())
        params.append({QStringLiteral("suggestion"), suggestion});
    if (!compliment.isEmpty())
        params.append({QStringLiteral("compliment"), compliment});
    feedbackServiceURL =
        QStringLiteral("http://") + K::LUMORA_BOOKING_API_HOST + QStringLiteral("/Reservation/Evaluation");
    feedbackService->send(params);
    feedbackFilled = true;
    if (logoutBtnClicked) {
        logoutBtnClicked = false;
        // The member logout: the stored sign-in and the credentials go.
        saveUserFile(true);
        memberUsername.clear();
        memberPassword.clear();
        loginSuccessFlag = false;
        demoForAndroidFlag = false;
        tiUsername->clear();
        tiPassword->clear();
    }
    gotoMobilePage(K::MOBILE_PAGE_HOME);
}
