// Booking a slot of the normal grids: the time limit, the confirmation with its credit points,
// the reserve-from-API request with the reservation code and its reply.
#include "features/lessons/SlotBooking.h"

#include "core/KavantConstants.h"
#include "core/util/JsonReader.h"
#include "features/lessons/LessonWidgets.h"
#include "features/member/MemberController.h"

#include <QPushButton>

void SlotBooking::sendReseveData(const QJsonObject &record, QAbstractButton *button, BookingKind kind)
{
    m_orderButton = button;
    setButtonUsable(button, false);
    const bool slot = kind == BookingKind::Slot;
    // Too close to the start: refused here, nothing is sent; the button stays off until its tile
    // or card is given its record again.
    if (qint64(record.value(QStringLiteral("timeInMills")).toDouble()) - now() <
        (slot ? BOOKING_LIMIT_MS : SPECIAL_BOOKING_LIMIT_MS)) {
        m_shell.info(text("lblBookingFail", "Your booking was not successful"), false, {}, 7);
        return;
    }
    m_bookingKind = kind;
    if (slot)
        cur1ToMSession = record;
    else
        curSpecialSession = record;
    // A special session books as one, whatever product an earlier page left selected.
    const QString sessionType = slot ? reservationSessionType() : QStringLiteral("99");
    QString message = text("lblBookingConfirm", "Book this session?");
    if (toShowSessionPoint(sessionType.toInt()))
        message += QLatin1Char('\n') + text("lblBookingPoint", "This session takes ") +
                   JsonReader::text(record, QStringLiteral("UsePoints")) + text("lblCredit", "credit");
    QPointer<QAbstractButton> guarded = button;
    m_shell.showAlertMsg(message, Callback([this, sessionType] { reserveSession(sessionType); }),
                         Callback([guarded] { setButtonUsable(guarded, true); }), true);
}

void SlotBooking::reserveSession(const QString &sessionType)
{
    m_shell.showSpinner();
    const QJsonObject &record = m_bookingKind == BookingKind::Slot ? cur1ToMSession : curSpecialSession;
    const QString code = sessionType + record.value(QStringLiteral("sn")).toString();
    QPointer<QAbstractButton> button = m_orderButton;
    sendRequest(
        m_ctx.requests.reserveSessionService, m_ctx.urls.reserveSessionServiceURL,
        bookingBase() + QStringLiteral("/reservation/ReserveFromApi"),
        {{QStringLiteral("c"), clientSnText()}, {QStringLiteral("s"), code}},
        [this](const QString &reply) { setReserveSessionServiceData(reply); },
        // A transport fault gives the button back: the member may try again.
        [this, button](const HttpFault &) {
            setButtonUsable(button, true);
            Q_EMIT bookingAnswered(false);
        });
}

void SlotBooking::setReserveSessionServiceData(const QString &reply)
{
    setButtonUsable(m_orderButton, true);
    m_shell.removeSpinner();
    const bool ok = isApiSuccessText(reply);
    if (ok && m_bookingKind == BookingKind::Slot) {
        cur1ToMSession.insert(QStringLiteral("hasBooked"), true);
        if (cur1ToMSessionScreen && cur1ToMSessionScreen->zestraSessionData().value(QStringLiteral("sn")) ==
                                        cur1ToMSession.value(QStringLiteral("sn")))
            cur1ToMSessionScreen->setBooked(true);
    } else if (ok) {
        curSpecialSession.insert(QStringLiteral("HasBooked"), true);
        Q_EMIT specialBooked(curSpecialSession);
    }
    if (ok) {
        m_shell.info(text("lblBookingOK", "Your booking was successful"), false, {}, 7);
    } else {
        m_shell.info(text("lblBookingFail", "Your booking was not successful"), false, {}, 7);
    }
    Q_EMIT bookingAnswered(ok);
}
