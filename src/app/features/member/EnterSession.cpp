// Entering a lesson: the session-to-enter, enter-session and free-lobby requests, the class
// entry parameters filled from their replies, the intro card and the demonstration log.
#include "features/member/MemberController.h"

#include "core/KavantConstants.h"
#include "core/config/EditionSettings.h"
#include "core/platform/Platform.h"
#include "core/util/JsonFactory.h"
#include "core/util/JsonReader.h"
#include "features/classroom/ClassroomController.h"
#include "widgets/GradeBar.h"
#include "widgets/LumoraControls.h"
#include "widgets/PageControls.h"
#include "widgets/SignInUtil.h"

#include <cmath>

using K = KavantConstants;

namespace {

// The parsed reply as an object; an empty object for a blank or broken reply, which every
// handler treats as a refusal.
QJsonObject replyObject(const QString &text)
{
    // A reply that parses but holds an array or a bare value also comes back as an empty object,
    // so callers can look up keys without testing the result first.
    bool ok = false;
    const QJsonValue v = JsonFactory::buildObjectFromJson(text, &ok);
    return ok && v.isObject() ? v.toObject() : QJsonObject();
}

QString text(const QJsonObject &o, const char *key)
{
    return JsonReader::text(o, QString::fromLatin1(key));
}

} // namespace

static QString platformBrowser()
{
    // The match is case sensitive, so a version text without the exact capitals IOS gets "5".
    return Platform::instance().versionText().contains(QLatin1String("IOS")) ? QStringLiteral("6")
                                                                             : QStringLiteral("5");
}

namespace {

// The reply keys of one kind of enter reply; they name the same class entry three ways.
struct EntryKeys
{
    const char *sessionSn;
    const char *clientSn;
    const char *consultantSn; // nullptr: without a member serial the entry keeps its own
    const char *roomId;
    const char *randStr;
    const char *classType;
    const char *compStatus;
    const char *material;
};

} // namespace

// Fills the class entry from an enter reply's class record.
static void fillClassEntry(ClassEntryData &entry, const QJsonObject &info, const EntryKeys &keys)
{
    entry.sessionSn = text(info, keys.sessionSn);
    // The member serial wins when the reply has one, and the consultant serial stands in for it
    // otherwise. With a nullptr consultantSn, as the free lobby passes, a reply without a member
    // serial leaves userSn empty.
    if (JsonReader::flag(info, QString::fromLatin1(keys.clientSn)))
        entry.userSn = text(info, keys.clientSn);
    else if (keys.consultantSn)
        entry.userSn = text(info, keys.consultantSn);
    else
        entry.userSn.clear(); // never the serial of an earlier class
    entry.sessionRoomId = text(info, keys.roomId);
    entry.sessionRoomRandStr = text(info, keys.randStr);
    entry.classType = JsonReader::wholeNumber(info, QString::fromLatin1(keys.classType));
    entry.compStatus = text(info, keys.compStatus);
    entry.materialPreviewNum = text(info, keys.material);
    // None of the key sets carries a display name, so the field is emptied and not carried over
    // from an earlier entry.
    entry.showName.clear();
    entry.browser = platformBrowser();
}

// Every enter reply starts the class state over (the class left before it first finishes its
// logout), so no class starts from the previous one's serial, name, role or refusals.
void MemberController::resetEntryState()
{
    m_classroom.classLogout().reset();
}

void MemberController::wrapRefreshMemberArea(bool demo)
{
    // The mode is shared state that outlasts this call. refreshMemberArea picks the request by it
    // and setEnterSessionData picks the reply format by it, so it must not change while a request
    // is under way.
    K::PRODUCT_MODE = demo ? K::PRODUCT_DEMO : K::ORG_PRODUCTION_MODE;
    refreshMemberArea();
}

void MemberController::refreshMemberArea(bool)
{
    ensureSignInPages();
    // Both modes send through the same enterSessionService but identify the member differently:
    // the demonstration by account and password, the member area by serial. The spinner raised
    // here comes down in setEnterSessionData, whether entry is granted or refused.
    if (K::PRODUCT_MODE == K::PRODUCT_DEMO) {
        m_shell.showSpinner();
        m_ctx.urls.enterSessionServiceURL = QStringLiteral("http://") + K::LUMORA_API_HOST +
                                            QStringLiteral("/sondel/app/GetClientDemoInfo.aspx");
        m_ctx.requests.enterSessionService->send({{QStringLiteral("account"), memberUsername},
                                                  {QStringLiteral("password"), memberPassword},
                                                  {QStringLiteral("WebSite"), m_ctx.device.siteName}});
        return;
    }
    const QString member = loginUser().ClientSn();
    // This exit comes before the spinner is raised, so it has none to remove.
    if (member.isEmpty()) {
        // A local demonstration account has no member serial to ask with.
        m_classroom.materialPreviewNum.clear();
        m_shell.showCusDialogFromSingleBtn(bundleText(QStringLiteral("lblEnterSessonAlert")), nullptr,
                                           bundleText(QStringLiteral("btnClose")));
        return;
    }
    m_shell.showSpinner();
    m_ctx.urls.enterSessionServiceURL = QStringLiteral("http://") + K::LUMORA_BOOKING_API_HOST +
                                        QStringLiteral("/ReservationService/ViewMaterial");
    m_ctx.requests.enterSessionService->send({{QStringLiteral("clientSn"), member}});
}

void MemberController::refreshEnterSessionBtn(bool)
{
    ensureSignInPages();
    const QString member = loginUser().ClientSn();
    // Without a serial there is nothing to ask with, so the member gets the same refusal as for a
    // negative reply, with no request sent.
    if (member.isEmpty()) {
        refuseEntry();
        return;
    }
    m_shell.showSpinner();
    // In demonstration mode the stored address is left as it stands, and the request still goes
    // out with the member serial.
    if (K::PRODUCT_MODE != K::PRODUCT_DEMO)
        m_ctx.urls.getEnterSessionBtnURL = QStringLiteral("http://") + K::LUMORA_BOOKING_API_HOST +
                                           QStringLiteral("/reservationService/entersession");
    m_ctx.requests.getEnterSessionBtnService->send({{QStringLiteral("clientSn"), member}});
}

void MemberController::getFreeSession()
{
    ensureSignInPages();
    m_shell.showSpinner();
    m_classroom.integrationMode = true;
    // The free lobby lives on edition two's main web host in every display edition.
    m_ctx.requests.enterFreeSessionService->setUrl(
        QStringLiteral("http://") + EditionSettings::Hosts::MESTREL_MAIN_WEB_HOST +
        QStringLiteral("/program/free_lobby/mobilegetClassAPI.asp"));
    // The free lobby identifies the member by the sign-in name, sent as the mail, so no member
    // serial is needed on this path.
    m_ctx.requests.enterFreeSessionService->send({{QStringLiteral("mail"), memberUsername}});
}

void MemberController::sendDemoLog()
{
    m_ctx.urls.demoLogServiceURL = QStringLiteral("http://") + K::LUMORA_API_HOST +
                                   QStringLiteral("/Sondel/app/UpdateClientDemoLog.aspx");
    // Nothing here waits for an answer, so the class entry that triggers the log goes ahead
    // regardless.
    m_ctx.requests.demoLogService->send({{QStringLiteral("Account"), memberUsername},
                                         {QStringLiteral("Password"), memberPassword},
                                         {QStringLiteral("WebSite"), m_ctx.device.siteName}});
}

void MemberController::setEnterSessionData(const QString &replyText)
{
    ensureSignInPages();
    const QJsonObject reply = replyObject(replyText);
    // The demonstration reply is flat, with the class fields at the top level, while the member
    // reply nests them under result and classInfo. The mode therefore has to be settled before any
    // key is read.
    if (K::PRODUCT_MODE == K::PRODUCT_DEMO) {
        m_classroom.enterSessionObj = reply;
        // The reset must come before fillClassEntry, or it would undo the values just taken from
        // the reply.
        resetEntryState();
        if (JsonReader::flag(reply, QStringLiteral("IsMeetSession"))) {
            fillClassEntry(m_classroom, reply,
                           {"SessionSn", "ClientSn", "ConsultantSn", "AttendRoom", "ClassRandomString",
                            "ClassType", "CompStatus", "CourseNumber"});
            m_classroom.launchFromAndroidFlag = true;
            sendDemoLog();
            m_shell.removeSpinner();
            m_shell.gotoMobilePage(K::MOBILE_PAGE_KAVANT);
            return;
        }
        // A refused demonstration shows no dialog; the member simply stays on the current page.
        m_shell.removeSpinner();
        return;
    }

    // A missing or mistyped result becomes an empty object, so a broken reply fails the canView
    // test below and ends in the alert.
    const QJsonObject result = reply.value(QStringLiteral("result")).toObject();
    // The inner object is stored, not the whole reply, because fillSessionIntroData looks for
    // classInfo directly in the record it is given.
    m_classroom.enterSessionObj = result;
    resetEntryState();
    // canView opens the session page with its material, not the class itself. So only the
    // material, its description and the browser are taken here, while the room and serials are
    // left to the reply that setEnterSessionBtnData reads.
    if (JsonReader::flag(result, QStringLiteral("canView"))) {
        const QJsonObject info = result.value(QStringLiteral("classInfo")).toObject();
        m_classroom.showName.clear();
        m_classroom.materialPreviewNum = text(info, "materialSn");
        if (m_ctx.neighbours.setAppraisalDescription)
            m_ctx.neighbours.setAppraisalDescription(text(info, "materialDescription"));
        m_classroom.browser = platformBrowser();
        m_classroom.launchFromAndroidFlag = true;
        // The session page fills the intro card from enterSessionObj as it opens.
        m_ctx.nav.loadSessionInfoFlag = true;
        m_shell.gotoMobilePage(K::MOBILE_PAGE_SESSION);
    } else {
        m_classroom.materialPreviewNum.clear();
        m_shell.showCusDialogFromSingleBtn(bundleText(QStringLiteral("lblEnterSessonAlert")), nullptr,
                                           bundleText(QStringLiteral("btnClose")));
    }
    m_shell.removeSpinner();
}

void MemberController::setEnterSessionBtnData(const QString &replyText)
{
    ensureSignInPages();
    const QJsonObject r = replyObject(replyText).value(QStringLiteral("result")).toObject();
    // A blank reply, one without result and an explicit refusal all land in the else branch,
    // because each lacks a set canEnter.
    if (JsonReader::flag(r, QStringLiteral("canEnter"))) {
        const QJsonObject info = r.value(QStringLiteral("classInfo")).toObject();
        fillClassEntry(m_classroom, info,
                       {"sessionSn", "clientSn", "consultantSn", "sessionRoomId", "randStr", "classType",
                        "compStatus", "materialSn"});

        // This has to follow fillClassEntry, since it passes on the session and user serials that
        // were just filled. The user serial may be the consultant's when the reply had no member
        // serial.
        if (m_ctx.neighbours.captureClassEntry)
            m_ctx.neighbours.captureClassEntry(info, m_classroom.sessionSn, m_classroom.userSn);

        m_shell.gotoMobilePage(K::MOBILE_PAGE_KAVANT);
    } else {
        refuseEntry();
    }
    m_shell.removeSpinner();
}

void MemberController::setEnterFreeSessionData(const QString &replyText)
{
    ensureSignInPages();
    const QJsonObject reply = replyObject(replyText);
    // Unlike the booking replies, this one has no result wrapper and its keys start with capitals.
    // Reading it with the other key set would make each entry look refused.
    if (JsonReader::flag(reply, QStringLiteral("CanEnter"))) {
        const QJsonObject info = reply.value(QStringLiteral("ClassInfo")).toObject();
        fillClassEntry(m_classroom, info,
                       {"SessionSn", "ClientSn", nullptr, "SessionRoomId", "RandStr", "ClassType",
                        "CompStatus", "MaterialSn"});
        m_shell.gotoMobilePage(K::MOBILE_PAGE_KAVANT);
    } else {
        refuseEntry();
    }
    m_shell.removeSpinner();
}

bool MemberController::setWatchEntryData(const QString &replyText)
{
    const QJsonObject reply = replyObject(replyText);
    const QJsonValue result = reply.value(QStringLiteral("result"));
    // The record may come wrapped in result or bare. For example, {"result":{"canView":...}} and
    // {"canView":...} are both read the same way from here on.
    const QJsonObject r = result.isObject() ? result.toObject() : reply;
    const QJsonObject info = r.value(QStringLiteral("classInfo")).toObject();
    // Permission alone is not enough: without a session serial and a room there is nothing to
    // join. The test runs before the fill, so a false return leaves the class entry untouched, and
    // the caller handles the page and any message.
    if (!JsonReader::flag(r, QStringLiteral("canView")) || text(info, "sessionSn").isEmpty() ||
        text(info, "sessionRoomId").isEmpty())
        return false;
    fillClassEntry(m_classroom, info,
                   {"sessionSn", "clientSn", "consultantSn", "sessionRoomId", "randStr", "classType", "compStatus",
                    "materialSn"});
    return true;
}

// No class to enter now: the card's text dims while the dialog says so.
void MemberController::refuseEntry()
{
    // This method does not call ensureSignInPages itself; the methods here that refuse an entry do
    // so first, and a new caller must too. The dimming lasts until the dialog's callback sets the
    // alpha back to 1.
    SignInUtil::setAlpha(txtStartSession2, 0.1);
    m_shell.showCusDialogFromSingleBtn(
        bundleText(QStringLiteral("lblEnterSesson1Alert")), [this] { sessionIntroCallBackFunc(); },
        bundleText(QStringLiteral("btnClose")));
}

void MemberController::sessionIntroCallBackFunc()
{
    SignInUtil::setAlpha(txtStartSession2, 1);
}

void MemberController::setSessionIntroData(const QString &replyText)
{
    fillSessionIntroData(replyObject(replyText));
}

void MemberController::fillSessionIntroData(const QJsonObject &record)
{
    ensureSignInPages();
    // Checked before anything is written, so a record without a classInfo object leaves the card
    // and the session flags as they were.
    if (!record.value(QStringLiteral("classInfo")).isObject())
        return;
    const QJsonObject info = record.value(QStringLiteral("classInfo")).toObject();
    txtStartSession1->setText(text(info, "materialTitle"));
    txtStartSession2->setText(text(info, "materialDescription"));
    lblSessionConsultant->setText(text(info, "consultantName"));
    txtStartSession1->show();
    txtStartSession2->show();
    lblSessionConsultant->show();

    m_classroom.isShortSession = JsonReader::flag(record, QStringLiteral("is10MinutesLobby"));
    // A preview is a short session that has not been booked. With is10MinutesLobby and hasBooked
    // both set, the session is short but no preview; without is10MinutesLobby it is neither.
    m_classroom.isVideoPreview =
        m_classroom.isShortSession && !JsonReader::flag(record, QStringLiteral("hasBooked"));
    m_classroom.sessionType = JsonReader::wholeNumber(record, QStringLiteral("SessionType"));
    // Types 2 to 6 count as one-to-many and type 1 as one-to-one. Any other value, such as 0 or 7,
    // leaves both flags false, so one flag must not be read as the opposite of the other.
    m_classroom.is1ToNSession = m_classroom.sessionType >= 2 && m_classroom.sessionType <= 6;
    m_classroom.isOneToOneSession = m_classroom.sessionType == 1;

    // The demonstration uses a built-in picture, so the loaded photo and its address are both
    // cleared to keep an earlier consultant from showing.
    if (demoForAndroidFlag) {
        consultantPhoto->clear();
        consultantPhotoUrl.clear();
        ui.imgSessionConsultant->setPicture(QStringLiteral("demoConsultant"));
    } else {
        const QJsonValue image = info.value(QStringLiteral("consultImage"));
        // A missing, non-text or blank image address starts no load.
        if (image.isString() && !image.toString().trimmed().isEmpty())
            loadConsultantPhoto(image.toString().trimmed());
    }

    // The keys are looked up in the reply exactly as written, including "sentance" and "gramar".
    // Changing a spelling here changes which field is read.
    const QList<QPair<GradeBar *, const char *>> bars = {
        {imgListening, "listening"}, {imgSentance, "sentance"},     {imgReading, "reading"},
        {imgGrammar, "gramar"},      {imgVocabulary, "vocabulary"}, {imgPronunciation, "pronunciation"}};
    for (const auto &[bar, key] : bars)
        addGradeChildren(bar, JsonReader::wholeNumber(info, QString::fromLatin1(key)));

    pageUi.btnMaterialPreview->show();
    m_shell.removeSpinner();
}

void MemberController::addGradeChildren(GradeBar *bar, int level)
{
    // A bar that does not exist is skipped, so the remaining grades are still filled.
    if (bar)
        bar->setLevel(level);
}

void MemberController::sendFeedbackCallBackFunc(int consultantRating, int materialRating, int overallRating,
                                                const QString &suggestion, const QString &compliment)
{
    ensureSignInPages();
    // The serials come from the class entry last filled, so the parameters are built before the
    // logout further down can touch that state.
    HttpParams params{{QStringLiteral("sessionSN"), m_classroom.sessionSn},
                      {QStringLiteral("clientSN"), m_classroom.userSn},
                      {QStringLiteral("consultantRating"), QString::number(consultantRating)},
                      {QStringLiteral("materialRating"), QString::number(materialRating)},
                      {QStringLiteral("overallRating"), QString::number(overallRating)}};
    // The ratings are sent each time, but an empty text is left out of the request altogether.
    if (!suggestion.isEmpty())
        params.append({QStringLiteral("suggestion"), suggestion});
    if (!compliment.isEmpty())
        params.append({QStringLiteral("compliment"), compliment});
    m_ctx.urls.feedbackServiceURL =
        QStringLiteral("http://") + K::LUMORA_BOOKING_API_HOST + QStringLiteral("/Reservation/Evaluation");
    m_ctx.requests.feedbackService->send(params);
    // Set as soon as the request is sent, without waiting for the answer. logoutCallBackFunc reads
    // it to decide whether the form is still due, so a form once sent does not hold up the next
    // logout.
    m_ctx.nav.feedbackFilled = true;
    // A logout started from the class page may have been put on hold for this form. It is finished
    // here, and the flag is cleared first so that it runs once.
    if (m_ctx.nav.logoutBtnClicked) {
        m_ctx.nav.logoutBtnClicked = false;
        m_logout.logoutLoginSession();
    }
    m_shell.gotoMobilePage(K::MOBILE_PAGE_HOME);
}
