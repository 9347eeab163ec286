// Booking a live broadcast from its card or from the classroom's preview prompt, and checking a
// live one before watching it. Both requests carry the member's password as form fields, never
// in an address.
#include "features/lessons/ShortSessions.h"

#include "core/KavantConstants.h"
#include "core/util/JsonFactory.h"
#include "core/util/JsonReader.h"
#include "features/classroom/ClassroomController.h"
#include "features/lessons/ContentWidgets.h"
#include "features/member/MemberController.h"

#include <QPushButton>

void ShortSessions::shortSessionCardClicked(ShortSessionDetails *card)
{
    using K = KavantConstants;
    if (!card || !card->btnOrder->isEnabled())
        return;
    const QJsonObject record = card->sss();
    const bool branded = K::PRODUCT_MODE == K::PRODUCT_ZESTRA_SESSION;
    // A live slot is watched; in branded mode the card books its own kind, the live broadcast,
    // whatever product an earlier page left selected.
    if (!branded && JsonReader::flag(selectedSSS, QStringLiteral("IsLive"))) {
        sendShortSessionPreviewData(record, card->btnOrder);
        return;
    }
    QString question = text("lblBookingConfirm", "Do you want to book this session?");
    if (toShowSessionPoint(JsonReader::wholeNumber(record, QStringLiteral("SessionType"))))
        question += QLatin1Char('\n') + text("lblBookingPoint", "This session uses ") +
                    JsonReader::text(record, QStringLiteral("Points")) + text("lblCredit", "credit");
    QPointer<ShortSessionDetails> guarded = card;
    m_shell.showAlertMsg(
        question, Callback([this, record, guarded] { sendBookingShortSessionReq(record, guarded); }), {}, true);
}

void ShortSessions::sendBookingShortSessionReq(const QJsonObject &record, ShortSessionDetails *card)
{
    using K = KavantConstants;
    showSessionSendOrderBtn = card;
    if (record.isEmpty())
        return;
    m_classroom.roomType = JsonReader::wholeNumber(record, QStringLiteral("SessionType")) ==
                                   K::SESSION_TYPE_10MIN_SHORT_SESSION
                               ? K::ROOM_TYPE_10MIN_SHORT_SESSION
                               : K::ROOM_TYPE_20MIN_SHORT_SESSION;
    m_shell.showSpinner();
    if (card)
        card->setLook(ShortSessionDetails::ButtonLook::InFlight);
    HttpService *service = m_ctx.requests.shortSessionOrderService;
    if (service)
        service->setMethod(HttpService::Method::PostForm);
    sendRequest(service, m_ctx.urls.shortSessionOrderServiceURL, bookingBase() + QStringLiteral("/Reservation/Reserve"),
                {{QStringLiteral("email"), m_member.memberUsername},
                 {QStringLiteral("password"), m_member.memberPassword},
                 {QStringLiteral("webSite"), m_ctx.device.siteName},
                 {QStringLiteral("lobbysn"), JsonReader::text(record, QStringLiteral("SpecialId"))}},
                [this](const QString &reply) { setShortSessionOrderData(reply); },
                [this](const HttpFault &f) { handleSSOrderHttpServiceFault(f); });
}

void ShortSessions::setShortSessionOrderData(const QString &reply)
{
    using K = KavantConstants;
    const QJsonValue parsed = JsonFactory::buildObjectFromJson(reply);
    const QJsonObject record = parsed.toObject();
    m_shell.removeSpinner();
    const bool ok = parsed.isObject() && JsonReader::flag(record, QStringLiteral("IsSuccess"));
    if (ok) {
        m_classroom.isVideoPreview = false;
        if (showSessionSendOrderBtn) {
            showSessionSendOrderBtn->setButtonText(text("lblAlreadyBooking", "This session already booked"));
            // Booked stays booked when the card is shown again from the same reply.
            QJsonObject booked = showSessionSendOrderBtn->sss();
            booked.insert(QStringLiteral("HasBooked"), true);
            showSessionSendOrderBtn->setShortSessionData(
                booked, K::PRODUCT_MODE == K::PRODUCT_ZESTRA_SESSION, false,
                {text("lblBooking", "Book this session"), text("lblAlreadyBooking", "This session already booked"),
                 text("lblViewNow", "View NOw")});
            showSessionSendOrderBtn->setLook(ShortSessionDetails::ButtonLook::InFlight);
            showSessionSendOrderBtn->btnOrder->setEnabled(false);
        }
        m_shell.showCusDialogFromSingleBtn(text("lblBookingOK", "Your booking was successful"), nullptr,
                                           text("btnClose", "Close"));
    } else {
        if (showSessionSendOrderBtn)
            showSessionSendOrderBtn->setLook(ShortSessionDetails::ButtonLook::Enabled);
        // Leaving the class directly: a page switch would run the classroom's leave actions
        // again (and log out as a page change rather than as this exit).
        if (m_ctx.nav.curMobilePage == K::MOBILE_PAGE_KAVANT)
            m_shell.exitKavantFromHomeBtnCallBackFunc();
        const QString message = JsonReader::text(record, QStringLiteral("Message"));
        m_shell.showCusDialogFromSingleBtn(
            message.isEmpty() ? text("lblBookingFail", "Your booking was not successful") : message, nullptr,
            text("btnClose", "Close"));
    }
    Q_EMIT shortSessionBookingAnswered(ok);
}

void ShortSessions::handleSSOrderHttpServiceFault(const HttpFault &)
{
    if (showSessionSendOrderBtn)
        showSessionSendOrderBtn->setLook(ShortSessionDetails::ButtonLook::Enabled);
    m_shell.removeSpinner();
    Q_EMIT shortSessionBookingAnswered(false);
}

void ShortSessions::sendShortSessionPreviewData(const QJsonObject &record, QWidget *button)
{
    showSessionLiveViewBtn = button;
    if (record.isEmpty())
        return;
    m_shell.showSpinner();
    if (button)
        button->setEnabled(false);
    selectedSSSDetails = record;
    HttpService *service = m_ctx.requests.shortSessionPreviewService;
    if (service)
        service->setMethod(HttpService::Method::PostForm);
    sendRequest(service, m_ctx.urls.shortSessionPreviewServiceURL, bookingBase() + QStringLiteral("/Reservation/Check"),
                {{QStringLiteral("email"), m_member.memberUsername},
                 {QStringLiteral("password"), m_member.memberPassword},
                 {QStringLiteral("webSite"), m_ctx.device.siteName},
                 {QStringLiteral("lobbysn"), JsonReader::text(record, QStringLiteral("SpecialId"))}},
                [this](const QString &reply) { setShortSessionPreviewData(reply); },
                [this](const HttpFault &f) { handleSSPreviewHttpServiceFault(f); });
}

void ShortSessions::setShortSessionPreviewData(const QString &reply)
{
    using K = KavantConstants;
    m_member.setSessionIntroData(reply);
    // The session page of the broadcast, or the member's refusal dialog.
    m_member.setEnterSessionData(reply);
    const QJsonObject parsed = JsonFactory::buildObjectFromJson(reply).toObject();
    const QJsonValue result = parsed.value(QStringLiteral("result"));
    const bool canView = JsonReader::flag(result.isObject() ? result.toObject() : parsed, QStringLiteral("canView"));
    // Then the class page, with the class entry of the broadcast's own room. A reply that names
    // no room (refused, or the broadcast is not on the air) never opens the classroom, whose
    // login would take an empty or earlier class entry.
    const bool entered = canView && m_member.setWatchEntryData(reply);
    if (showSessionLiveViewBtn)
        showSessionLiveViewBtn->setEnabled(true);
    if (entered)
        m_shell.gotoMobilePage(K::MOBILE_PAGE_KAVANT);
    m_shell.removeSpinner();
    Q_EMIT shortSessionWatchAnswered(canView);
}

void ShortSessions::handleSSPreviewHttpServiceFault(const HttpFault &)
{
    if (showSessionLiveViewBtn)
        showSessionLiveViewBtn->setEnabled(true);
    m_shell.removeSpinner();
    Q_EMIT shortSessionWatchAnswered(false);
}

void ShortSessions::orderSessionCallBackFunc()
{
    sendBookingShortSessionReq(selectedSSSDetails, nullptr);
}
