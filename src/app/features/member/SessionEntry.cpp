// Entering a lesson: the session-to-enter, enter-session and free-lobby requests, the class
// entry parameters filled from their replies, the demonstration log and the feedback.
#include "features/member/SessionEntry.h"

#include "core/KavantConstants.h"
#include "core/config/EditionSettings.h"
#include "core/data/CertifyAccountData.h"
#include "core/net/RequestObject.h"
#include "core/platform/Platform.h"
#include "core/util/JsonFactory.h"
#include "core/state/MemberSignInState.h"
#include "core/util/JsonReader.h"
#include "features/AppContext.h"
#include "features/AppShell.h"
#include "features/classroom/ClassroomController.h"
#include "features/member/MemberLogout.h"
#include "features/member/SignInPages.h"

#include <cmath>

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

QString entryText(const QJsonObject &o, const char *key)
{
    return JsonReader::text(o, QString::fromLatin1(key));
}

} // namespace

static QString platformBrowser()
{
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
    entry.sessionSn = entryText(info, keys.sessionSn);
    if (JsonReader::flag(info, QString::fromLatin1(keys.clientSn)))
        entry.userSn = entryText(info, keys.clientSn);
    else if (keys.consultantSn)
        entry.userSn = entryText(info, keys.consultantSn);
    else
        entry.userSn.clear(); // never the serial of an earlier class
    entry.sessionRoomId = entryText(info, keys.roomId);
    entry.sessionRoomRandStr = entryText(info, keys.randStr);
    entry.classType = JsonReader::wholeNumber(info, QString::fromLatin1(keys.classType));
    entry.compStatus = entryText(info, keys.compStatus);
    entry.materialPreviewNum = entryText(info, keys.material);
    entry.showName.clear();
    entry.browser = platformBrowser();
}

SessionEntry::SessionEntry(AppContext &context, AppShell &shell, ClassroomController &classroom,
                           const MemberSignInState &account, SignInPages &pages, MemberLogout &logout)
    : m_ctx(context), m_shell(shell), m_classroom(classroom), m_account(account), m_pages(pages), m_logout(logout)
{
}

// Every enter reply starts the class state over (the class left before it first finishes its
// logout), so no class starts from the previous one's serial, name, role or refusals.
void SessionEntry::resetEntryState()
{
    m_classroom.classLogout().reset();
}

void SessionEntry::wrapRefreshMemberArea(bool demo)
{
    K::PRODUCT_MODE = demo ? K::PRODUCT_DEMO : K::ORG_PRODUCTION_MODE;
    refreshMemberArea();
}

void SessionEntry::refreshMemberArea(bool)
{
    m_pages.ensureSignInPages();
    if (K::PRODUCT_MODE == K::PRODUCT_DEMO) {
        m_shell.showSpinner();
        m_ctx.urls.enterSessionServiceURL = QStringLiteral("http://") + K::LUMORA_API_HOST +
                                            QStringLiteral("/sondel/app/GetClientDemoInfo.aspx");
        m_ctx.requests.enterSessionService->send({{QStringLiteral("account"), m_account.memberUsername},
                                                  {QStringLiteral("password"), m_account.memberPassword},
                                                  {QStringLiteral("WebSite"), m_ctx.device.siteName}});
        return;
    }
    const QString member = CertifyAccountData(m_account.loginUserObj).ClientSn();
    if (member.isEmpty()) {
        // A local demonstration account has no member serial to ask with.
        m_classroom.materialPreviewNum.clear();
        m_shell.showCusDialogFromSingleBtn(m_shell.bundleText(QStringLiteral("lblEnterSessonAlert")), nullptr,
                                           m_shell.bundleText(QStringLiteral("btnClose")));
        return;
    }
    m_shell.showSpinner();
    m_ctx.urls.enterSessionServiceURL = QStringLiteral("http://") + K::LUMORA_BOOKING_API_HOST +
                                        QStringLiteral("/ReservationService/ViewMaterial");
    m_ctx.requests.enterSessionService->send({{QStringLiteral("clientSn"), member}});
}

void SessionEntry::refreshEnterSessionBtn(bool)
{
    m_pages.ensureSignInPages();
    const QString member = CertifyAccountData(m_account.loginUserObj).ClientSn();
    if (member.isEmpty()) {
        m_pages.intro().refuseEntry();
        return;
    }
    m_shell.showSpinner();
    if (K::PRODUCT_MODE != K::PRODUCT_DEMO)
        m_ctx.urls.getEnterSessionBtnURL = QStringLiteral("http://") + K::LUMORA_BOOKING_API_HOST +
                                           QStringLiteral("/reservationService/entersession");
    m_ctx.requests.getEnterSessionBtnService->send({{QStringLiteral("clientSn"), member}});
}

void SessionEntry::getFreeSession()
{
    m_pages.ensureSignInPages();
    m_shell.showSpinner();
    m_classroom.integrationMode = true;
    // The free lobby lives on edition two's main web host in every display edition.
    m_ctx.requests.enterFreeSessionService->setUrl(
        QStringLiteral("http://") + EditionSettings::Hosts::MESTREL_MAIN_WEB_HOST +
        QStringLiteral("/program/free_lobby/mobilegetClassAPI.asp"));
    m_ctx.requests.enterFreeSessionService->send({{QStringLiteral("mail"), m_account.memberUsername}});
}

void SessionEntry::sendDemoLog()
{
    m_ctx.urls.demoLogServiceURL = QStringLiteral("http://") + K::LUMORA_API_HOST +
                                   QStringLiteral("/Sondel/app/UpdateClientDemoLog.aspx");
    m_ctx.requests.demoLogService->send({{QStringLiteral("Account"), m_account.memberUsername},
                                         {QStringLiteral("Password"), m_account.memberPassword},
                                         {QStringLiteral("WebSite"), m_ctx.device.siteName}});
}

void SessionEntry::setEnterSessionData(const QString &replyText)
{
    m_pages.ensureSignInPages();
    const QJsonObject reply = replyObject(replyText);
    if (K::PRODUCT_MODE == K::PRODUCT_DEMO) {
        m_classroom.enterSessionObj = reply;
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
        m_shell.removeSpinner();
        return;
    }

    const QJsonObject result = reply.value(QStringLiteral("result")).toObject();
    m_classroom.enterSessionObj = result;
    resetEntryState();
    if (JsonReader::flag(result, QStringLiteral("canView"))) {
        const QJsonObject info = result.value(QStringLiteral("classInfo")).toObject();
        m_classroom.showName.clear();
        m_classroom.materialPreviewNum = entryText(info, "materialSn");
        if (m_ctx.neighbours.setAppraisalDescription)
            m_ctx.neighbours.setAppraisalDescription(entryText(info, "materialDescription"));
        m_classroom.browser = platformBrowser();
        m_classroom.launchFromAndroidFlag = true;
        // The session page fills the intro card from enterSessionObj as it opens.
        m_ctx.nav.loadSessionInfoFlag = true;
        m_shell.gotoMobilePage(K::MOBILE_PAGE_SESSION);
    } else {
        m_classroom.materialPreviewNum.clear();
        m_shell.showCusDialogFromSingleBtn(m_shell.bundleText(QStringLiteral("lblEnterSessonAlert")), nullptr,
                                           m_shell.bundleText(QStringLiteral("btnClose")));
    }
    m_shell.removeSpinner();
}

void SessionEntry::setEnterSessionBtnData(const QString &replyText)
{
    m_pages.ensureSignInPages();
    const QJsonObject r = replyObject(replyText).value(QStringLiteral("result")).toObject();
    if (JsonReader::flag(r, QStringLiteral("canEnter"))) {
        const QJsonObject info = r.value(QStringLiteral("classInfo")).toObject();
        fillClassEntry(m_classroom, info,
                       {"sessionSn", "clientSn", "consultantSn", "sessionRoomId", "randStr", "classType",
                        "compStatus", "materialSn"});

        if (m_ctx.neighbours.captureClassEntry)
            m_ctx.neighbours.captureClassEntry(info, m_classroom.sessionSn, m_classroom.userSn);

        m_shell.gotoMobilePage(K::MOBILE_PAGE_KAVANT);
    } else {
        m_pages.intro().refuseEntry();
    }
    m_shell.removeSpinner();
}

void SessionEntry::setEnterFreeSessionData(const QString &replyText)
{
    m_pages.ensureSignInPages();
    const QJsonObject reply = replyObject(replyText);
    if (JsonReader::flag(reply, QStringLiteral("CanEnter"))) {
        const QJsonObject info = reply.value(QStringLiteral("ClassInfo")).toObject();
        fillClassEntry(m_classroom, info,
                       {"SessionSn", "ClientSn", nullptr, "SessionRoomId", "RandStr", "ClassType",
                        "CompStatus", "MaterialSn"});
        m_shell.gotoMobilePage(K::MOBILE_PAGE_KAVANT);
    } else {
        m_pages.intro().refuseEntry();
    }
    m_shell.removeSpinner();
}

bool SessionEntry::setWatchEntryData(const QString &replyText)
{
    const QJsonObject reply = replyObject(replyText);
    const QJsonValue result = reply.value(QStringLiteral("result"));
    const QJsonObject r = result.isObject() ? result.toObject() : reply;
    const QJsonObject info = r.value(QStringLiteral("classInfo")).toObject();
    if (!JsonReader::flag(r, QStringLiteral("canView")) || entryText(info, "sessionSn").isEmpty() ||
        entryText(info, "sessionRoomId").isEmpty())
        return false;
    fillClassEntry(m_classroom, info,
                   {"sessionSn", "clientSn", "consultantSn", "sessionRoomId", "randStr", "classType", "compStatus",
                    "materialSn"});
    return true;
}

void SessionEntry::sendFeedbackCallBackFunc(int consultantRating, int materialRating, int overallRating,
                                                const QString &suggestion, const QString &compliment)
{
    m_pages.ensureSignInPages();
    HttpParams params{{QStringLiteral("sessionSN"), m_classroom.sessionSn},
                      {QStringLiteral("clientSN"), m_classroom.userSn},
                      {QStringLiteral("consultantRating"), QString::number(consultantRating)},
                      {QStringLiteral("materialRating"), QString::number(materialRating)},
                      {QStringLiteral("overallRating"), QString::number(overallRating)}};
    if (!suggestion.isEmpty())
        params.append({QStringLiteral("suggestion"), suggestion});
    if (!compliment.isEmpty())
        params.append({QStringLiteral("compliment"), compliment});
    m_ctx.urls.feedbackServiceURL =
        QStringLiteral("http://") + K::LUMORA_BOOKING_API_HOST + QStringLiteral("/Reservation/Evaluation");
    m_ctx.requests.feedbackService->send(params);
    m_ctx.nav.feedbackFilled = true;
    if (m_ctx.nav.logoutBtnClicked) {
        m_ctx.nav.logoutBtnClicked = false;
        m_logout.logoutLoginSession();
    }
    m_shell.gotoMobilePage(K::MOBILE_PAGE_HOME);
}
