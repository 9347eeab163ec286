// Booking a slot of the normal grids: the time limit, the confirmation with its credit points,
// the reserve-from-API request with the reservation code and its reply.
#include "features/lessons/LessonsController.h"

#include "core/KavantConstants.h"
#include "core/util/JsonReader.h"
#include "features/lessons/LessonWidgets.h"
#include "features/member/MemberController.h"

#include <QPushButton>

void LessonsController::sendReseveData(ZestraSession1ToMSession *tile)
{
    using K = KavantConstants;
    m_orderButton = tile->btnOrder;
    setButtonUsable(tile->btnOrder, false);
    const QJsonObject record = tile->zestraSessionData();
    const int product = m_ctx.nav.curSelectedProduct;
    const bool slot = product == K::PRODUCT_ORDER_1TO1 || product == K::PRODUCT_ORDER_1TOM;
    const qint64 limit = slot ? BOOKING_LIMIT_MS : SPECIAL_BOOKING_LIMIT_MS;
    // Too close to the start: refused here, nothing is sent; the button stays off until the tile
    // is given its record again.
    if (qint64(record.value(QStringLiteral("timeInMills")).toDouble()) - now() < limit) {
        m_shell.info(text("lblBookingFail", "Your booking was not successful"), false, {}, 7);
        return;
    }
    cur1ToMSession = record;
    const QString sessionType = reservationSessionType();
    QString message = text("lblBookingConfirm", "Do you want to book this session?");
    if (toShowSessionPoint(sessionType.toInt()))
        message += QLatin1Char('\n') + text("lblBookingPoint", "This session uses ") +
                   JsonReader::text(record, QStringLiteral("UsePoints")) + text("lblCredit", "credit");
    QPointer<QAbstractButton> button = tile->btnOrder;
    m_shell.showAlertMsg(message, Callback([this, sessionType] { reserveSession(sessionType); }),
                         Callback([button] { setButtonUsable(button, true); }), true);
}

void LessonsController::reserveSession(const QString &sessionType)
{
    m_shell.showSpinner();
    const QString code = sessionType + cur1ToMSession.value(QStringLiteral("sn")).toString();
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

void LessonsController::setReserveSessionServiceData(const QString &reply)
{
    setButtonUsable(m_orderButton, true);
    m_shell.removeSpinner();
    const bool ok = isApiSuccessText(reply);
    if (ok) {
        cur1ToMSession.insert(QStringLiteral("hasBooked"), true);
        if (cur1ToMSessionScreen && cur1ToMSessionScreen->zestraSessionData().value(QStringLiteral("sn")) ==
                                        cur1ToMSession.value(QStringLiteral("sn")))
            cur1ToMSessionScreen->setBooked(true);
        m_shell.info(text("lblBookingOK", "Your booking was successful"), false, {}, 7);
    } else {
        m_shell.info(text("lblBookingFail", "Your booking was not successful"), false, {}, 7);
    }
    Q_EMIT bookingAnswered(ok);
}
