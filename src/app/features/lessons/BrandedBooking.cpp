// The branded line's booking: a slot of its one-to-many grid or a special session through the
// reserve-list request and its outcome table.
#include "features/lessons/SlotBooking.h"

#include "core/KavantConstants.h"
#include "core/util/JsonFactory.h"
#include "core/util/JsonReader.h"
#include "features/member/MemberController.h"
#include "widgets/LumoraControls.h"
#include "widgets/PageControls.h"

#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// The first element of a JSON array reply, or an empty object.
QJsonObject firstRecord(const QString &text)
{
    // QJsonArray::at gives an undefined value when out of range, and toObject turns that into an
    // empty object, so an empty array needs no check of its own.
    return SlotBooking::replyArray(text).at(0).toObject();
}

} // namespace

// Prepares the request and asks the member first; nothing is sent until the first callback runs.
// The reply then goes to setZestraSessionReserveData and a failed request to
// handleZSOrderHttpServiceFault. Both rely on the members set here, since the reply is matched to
// its booking only through them.
void SlotBooking::sendZestraSessionReseveData(const QJsonObject &record, QAbstractButton *button,
                                              BookingKind kind)
{
    using K = KavantConstants;
    m_orderButton = button;
    // The button is blocked from before the question until the answer, so a second tap on it
    // cannot start the same booking twice. Refusing the question, a reply and a fault each release
    // it.
    setButtonUsable(button, false);
    // Read again when the reply arrives, to decide which of the two current records is marked as
    // booked.
    m_bookingKind = kind;
    // Each kind books with its own record, whatever product an earlier page left selected.
    HttpParams params;
    // A slot is identified by its fullDateTime alone, a special session by its StartTime together
    // with its LobbySn. Only the slot branch changes the selected product.
    if (kind == BookingKind::Slot) {
        m_ctx.nav.curSelectedProduct = K::PRODUCT_ZESTRA_SESSION_ORDER_1TOM;
        curZS1ToMSession = record;
        params = {{QStringLiteral("data"),
                   reserveListRecord(ReserveKind::Book1ToM,
                                     record.value(QStringLiteral("fullDateTime")).toString())}};
    } else {
        curSpecialSession = record;
        params = {{QStringLiteral("data"),
                   reserveListRecord(ReserveKind::BookSpecial,
                                     JsonReader::text(record, QStringLiteral("StartTime")),
                                     qint64(JsonReader::number(record, QStringLiteral("LobbySn"))))}};
    }
    QString message = text("lblBookingConfirm", "Book this session?");
    if (toShowSessionPoint(JsonReader::wholeNumber(record, QStringLiteral("SessionType"))))
        message += QLatin1Char('\n') + text("lblBookingPoint", "This session takes ") +
                   JsonReader::text(record, QStringLiteral("UsePoints")) + text("lblCredit", "credit");
    // The button can be destroyed while the question is open, so the refusal callback holds a
    // guarded pointer to it.
    QPointer<QAbstractButton> guarded = button;
    // The parameters are captured by value, so the request carries the record chosen when the
    // question was opened, even if the current record changes meanwhile.
    m_shell.showAlertMsg(message, Callback([this, params] {
                             m_shell.showSpinner();
                             sendRequest(
                                 m_ctx.requests.zestraSessionReserveService,
                                 m_ctx.urls.zestraSessionReserveServiceURL,
                                 bookingBase() + QStringLiteral("/unlimit/ReserveList"), params,
                                 [this](const QString &reply) { setZestraSessionReserveData(reply); },
                                 [this](const HttpFault &f) { handleZSOrderHttpServiceFault(f); });
                         }),
                         Callback([guarded] { setButtonUsable(guarded, true); }), true);
}

void SlotBooking::setZestraSessionReserveData(const QString &reply)
{
    // The button is released whatever the outcome, a refusal included.
    setButtonUsable(m_orderButton, true);
    const QJsonObject result = firstRecord(reply);
    const bool ok = JsonReader::flag(result, QStringLiteral("IsSuccess"));
    const int error = JsonReader::wholeNumber(result, QStringLiteral("ErrorCode"));
    if (ok && m_bookingKind == BookingKind::Special) {
        // The mark is set before the signal, so receivers get the record already booked. This
        // record spells its key HasBooked, while the slots use hasBooked.
        curSpecialSession.insert(QStringLiteral("HasBooked"), true);
        Q_EMIT specialBooked(curSpecialSession);
        m_shell.info(text("lblBookingOK", "Your booking was successful"));
    } else if (ok) {
        markBrandedSlotBooked(true);
        m_shell.info(text("lblBookingOK", "Your booking was successful"));
    } else {
        m_shell.info(refusalText(error, QString()));
    }
    // The signal comes last, when the button is usable again and the spinner has been taken down.
    m_shell.removeSpinner();
    Q_EMIT bookingAnswered(ok);
}

// Sets or clears the booked mark in three places: the current slot, the grid's list and the open
// slot screen. JSON objects are copied by value, so changing one of them does not reach the
// others.
void SlotBooking::markBrandedSlotBooked(bool booked)
{
    curZS1ToMSession.insert(QStringLiteral("hasBooked"), booked);
    const QJsonValue start = curZS1ToMSession.value(QStringLiteral("fullDateTime"));
    // The grid's own list too: a day switch redraws the tiles from it.
    for (qsizetype i = 0; i < zestraSession1ToMSessionList.size(); ++i) {
        QJsonObject slot = zestraSession1ToMSessionList.at(i).toObject();
        // The start time serves as the key. The loop does not stop at the first match, so every
        // entry with the same start is marked.
        if (slot.value(QStringLiteral("fullDateTime")) != start)
            continue;
        slot.insert(QStringLiteral("hasBooked"), booked);
        // The slot above is a copy, so the change has to be written back into the list.
        zestraSession1ToMSessionList.replace(i, slot);
    }
    // The open screen may show a different slot by now, so it changes only when its start time
    // matches.
    if (cur1ToMSessionScreen &&
        cur1ToMSessionScreen->zestraSessionData().value(QStringLiteral("fullDateTime")) == start)
        cur1ToMSessionScreen->setBooked(booked);
}

// Code 2 means a clash with another booking, code 3 that no session is available, and any other
// code gives the general failure text. The prefix is used for code 2 only: with "19:00 " the clash
// text begins with that time, while the other two drop it.
QString SlotBooking::refusalText(int errorCode, const QString &startPrefix) const
{
    if (errorCode == 2)
        return startPrefix +
               text("lblHasBookedOtherSession", "you have booked another session in the same time slot");
    if (errorCode == 3)
        return text("lblNoSessionNow", "No session available");
    return text("lblBookingFail", "Your booking was not successful");
}

// No message is shown here; the waiting state is undone and listeners are told that the booking
// did not succeed. The records keep their marks as they were.
void SlotBooking::handleZSOrderHttpServiceFault(const HttpFault &)
{
    setButtonUsable(m_orderButton, true);
    m_shell.removeSpinner();
    Q_EMIT bookingAnswered(false);
}

// Books without a question and without naming a slot; the start time is learned from the reply. It
// keeps its control in m_orderImage, apart from m_orderButton, so the two bookings do not release
// each other's control.
void SlotBooking::sendZestraSessionReseveDataForImage()
{
    m_shell.showSpinner();
    m_orderImage = ui.imgZS1on61Now;
    setButtonUsable(m_orderImage, false);
    const HttpParams params{{QStringLiteral("clientSn"), clientSnText()},
                            {QStringLiteral("webSite"), m_ctx.device.siteName},
                            {QStringLiteral("contractId"),
                             JsonReader::text(m_member.loginUserObj, QStringLiteral("ContractId"))}};
    sendRequest(
        m_ctx.requests.zestraSessionReserveService2, m_ctx.urls.zestraSessionReserveServiceURL2,
        bookingBase() + QStringLiteral("/unlimit/ReserveZestraSessionNow"), params,
        [this](const QString &reply) { setZestraSessionReserveData2(reply); },
        [this](const HttpFault &) {
            setButtonUsable(m_orderImage, true);
            m_shell.removeSpinner();
            Q_EMIT nowBookingAnswered(false);
        });
}

void SlotBooking::setZestraSessionReserveData2(const QString &reply)
{
    setButtonUsable(m_orderImage, true);
    const QJsonValue parsed = JsonFactory::buildObjectFromJson(reply);
    // This service answers with a single object, not an array as the reserve list does. Anything
    // else becomes an empty object, whose missing fields are then read like those of any other
    // reply.
    const QJsonObject result = parsed.isObject() ? parsed.toObject() : QJsonObject();
    const bool ok = JsonReader::flag(result, QStringLiteral("IsSuccess"));
    const int error = JsonReader::wholeNumber(result, QStringLiteral("ErrorCode"));
    const QString start = JsonReader::text(result, QStringLiteral("StartTime"));
    // Success moves on to the member area and names the start time that was booked; a refusal
    // leaves the member on the current page.
    if (ok) {
        m_shell.gotoMobilePage(KavantConstants::MOBILE_PAGE_MEMBER_AREA);
        m_shell.info(start + QLatin1Char(' ') + text("lblBookingOK", "Your booking was successful"));
    } else {
        m_shell.info(refusalText(error, start + QLatin1Char(' ')));
    }
    m_shell.removeSpinner();
    Q_EMIT nowBookingAnswered(ok);
}
