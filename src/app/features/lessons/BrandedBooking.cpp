// The branded line's one-to-many grid: every offered slot from one reply, the day chips by date,
// booking and cancelling through the reserve-list request and its outcome table.
#include "features/lessons/LessonsController.h"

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

// One JSON value as its text (strings quoted and escaped by the writer).
QByteArray scalarText(const QJsonValue &v)
{
    const QByteArray a = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return a.mid(1, a.size() - 2);
}

// The first element of a JSON array reply, or an empty object.
QJsonObject firstRecord(const QString &text)
{
    return LessonsController::replyArray(text).at(0).toObject();
}

} // namespace

QString LessonsController::orderedJsonObject(const QList<QPair<QString, QJsonValue>> &members)
{
    QByteArray out = "{";
    for (const auto &[name, value] : members) {
        if (out.size() > 1)
            out += ',';
        out += scalarText(name) + ':' + scalarText(value);
    }
    return QString::fromUtf8(out + '}');
}

QString LessonsController::reserveListRecord(ReserveKind kind, const QString &startTime, qint64 lobbySn) const
{
    const bool cancel = kind == ReserveKind::Cancel;
    const bool special = kind == ReserveKind::BookSpecial;
    const QJsonObject &user = m_member.loginUserObj;
    return QLatin1Char('[') +
           orderedJsonObject(
               {{QStringLiteral("ClientSn"), clientSnText()},
                {QStringLiteral("WebSite"), m_ctx.device.siteName},
                {QStringLiteral("FromIP"), QString()},
                {QStringLiteral("StartTime"), startTime},
                {QStringLiteral("ContractId"), JsonReader::text(user, QStringLiteral("ContractId"))},
                {QStringLiteral("ClassStatus"), cancel ? QStringLiteral("1") : QStringLiteral("2")},
                {QStringLiteral("ClassType"), special ? QStringLiteral("10") : QStringLiteral("13")},
                {QStringLiteral("ClassInterval"), QStringLiteral("1")},
                {QStringLiteral("DCGSType"), QStringLiteral("0")},
                {cancel ? QStringLiteral("LobbySession") : QStringLiteral("LobbySn"),
                 special ? QJsonValue(double(lobbySn)) : QJsonValue(QString())},
                {QStringLiteral("BrandId"), special ? QStringLiteral("2") : QStringLiteral("4")}}) +
           QLatin1Char(']');
}

void LessonsController::setZestraSession1ToMListData(const QString &text)
{
    ensureSlotPage();
    zestraSession1ToMTimeList = {};
    zestraSession1ToMSessionList = {};
    QString lastDate;
    for (const QJsonValue &v : replyArray(text)) {
        QJsonObject slot = v.toObject();
        if (!splitStartTime(slot, JsonReader::text(slot, QStringLiteral("StartTime"))))
            continue;
        const bool other = JsonReader::flag(slot, QStringLiteral("AttendSn")) ||
                           JsonReader::flag(slot, QStringLiteral("LobbySn"));
        slot.insert(QStringLiteral("hasBookedOtherSession"), other);
        slot.insert(QStringLiteral("hasBooked"),
                    !other && JsonReader::flag(slot, QStringLiteral("ClassRecordId")));
        slot.insert(QStringLiteral("unavailable"), false);
        const QString date = slot.value(QStringLiteral("date")).toString();
        if (zestraSession1ToMSessionList.isEmpty() || date != lastDate)
            zestraSession1ToMTimeList.append(slot);
        lastDate = date;
        zestraSession1ToMSessionList.append(slot);
    }
    fillDayChips(lstZS1ToMTime, QStringLiteral("lstZS1ToMTime_"), zestraSession1ToMTimeList, 0,
                 [this](int i) { getZS1ToMSessionList(i); });
    if (zestraSession1ToMTimeList.isEmpty()) {
        curSelected1ToMDay = -1;
        for (ZestraSession1ToMSession *t : slotTiles)
            t->hide();
    } else {
        getZS1ToMSessionList(0);
    }
    m_shell.removeSpinner();
    Q_EMIT slotsShown();
}

void LessonsController::getZS1ToMSessionList(int dayIndex)
{
    if (dayIndex < 0 || dayIndex >= zestraSession1ToMTimeList.size())
        return;
    m_shell.showSpinner();
    curSelected1ToMDay = dayIndex;
    const QJsonObject day = zestraSession1ToMTimeList[dayIndex].toObject();
    pageUi.lblSelZS1ToMDate->setText(day.value(QStringLiteral("monthDay")).toString());
    scroller->verticalScrollBar()->setValue(0);
    const QString date = day.value(QStringLiteral("date")).toString();
    const ZestraSession1ToMSession::Texts texts = tileTexts();
    int shown = 0;
    for (const QJsonValue &v : std::as_const(zestraSession1ToMSessionList)) {
        if (shown == SLOT_TILE_COUNT)
            break;
        const QJsonObject slot = v.toObject();
        if (slot.value(QStringLiteral("date")).toString() != date)
            continue;
        slotTiles[shown]->setZestraSessionData(slot, true, texts);
        slotTiles[shown]->show();
        ++shown;
    }
    for (int i = shown; i < slotTiles.size(); ++i)
        slotTiles[i]->hide();
    m_shell.removeSpinner();
}

void LessonsController::sendZestraSessionReseveData(const QJsonObject &record, QAbstractButton *button,
                                                    BookingKind kind)
{
    using K = KavantConstants;
    m_orderButton = button;
    setButtonUsable(button, false);
    m_bookingKind = kind;
    // Each kind books with its own record, whatever product an earlier page left selected.
    HttpParams params;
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
    QPointer<QAbstractButton> guarded = button;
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

void LessonsController::setZestraSessionReserveData(const QString &reply)
{
    setButtonUsable(m_orderButton, true);
    const QJsonObject result = firstRecord(reply);
    const bool ok = JsonReader::flag(result, QStringLiteral("IsSuccess"));
    const int error = JsonReader::wholeNumber(result, QStringLiteral("ErrorCode"));
    if (ok && m_bookingKind == BookingKind::Special) {
        markSpecialBooked(curSpecialSession);
        m_shell.info(text("lblBookingOK", "Your booking was successful"));
    } else if (ok) {
        markBrandedSlotBooked(true);
        m_shell.info(text("lblBookingOK", "Your booking was successful"));
    } else {
        m_shell.info(refusalText(error, QString()));
    }
    m_shell.removeSpinner();
    Q_EMIT bookingAnswered(ok);
}

void LessonsController::markBrandedSlotBooked(bool booked)
{
    curZS1ToMSession.insert(QStringLiteral("hasBooked"), booked);
    const QJsonValue start = curZS1ToMSession.value(QStringLiteral("fullDateTime"));
    // The grid's own list too: a day switch redraws the tiles from it.
    for (qsizetype i = 0; i < zestraSession1ToMSessionList.size(); ++i) {
        QJsonObject slot = zestraSession1ToMSessionList.at(i).toObject();
        if (slot.value(QStringLiteral("fullDateTime")) != start)
            continue;
        slot.insert(QStringLiteral("hasBooked"), booked);
        zestraSession1ToMSessionList.replace(i, slot);
    }
    if (cur1ToMSessionScreen &&
        cur1ToMSessionScreen->zestraSessionData().value(QStringLiteral("fullDateTime")) == start)
        cur1ToMSessionScreen->setBooked(booked);
}

QString LessonsController::refusalText(int errorCode, const QString &startPrefix) const
{
    if (errorCode == 2)
        return startPrefix +
               text("lblHasBookedOtherSession", "you have booked another session in the same time slot");
    if (errorCode == 3)
        return text("lblNoSessionNow", "No session available");
    return text("lblBookingFail", "Your booking was not successful");
}

void LessonsController::handleZSOrderHttpServiceFault(const HttpFault &)
{
    setButtonUsable(m_orderButton, true);
    m_shell.removeSpinner();
    Q_EMIT bookingAnswered(false);
}

void LessonsController::sendZestraSessionReseveDataForImage()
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

void LessonsController::setZestraSessionReserveData2(const QString &reply)
{
    setButtonUsable(m_orderImage, true);
    const QJsonValue parsed = JsonFactory::buildObjectFromJson(reply);
    const QJsonObject result = parsed.isObject() ? parsed.toObject() : QJsonObject();
    const bool ok = JsonReader::flag(result, QStringLiteral("IsSuccess"));
    const int error = JsonReader::wholeNumber(result, QStringLiteral("ErrorCode"));
    const QString start = JsonReader::text(result, QStringLiteral("StartTime"));
    if (ok) {
        m_shell.gotoMobilePage(KavantConstants::MOBILE_PAGE_MEMBER_AREA);
        m_shell.info(start + QLatin1Char(' ') + text("lblBookingOK", "Your booking was successful"));
    } else {
        m_shell.info(refusalText(error, start + QLatin1Char(' ')));
    }
    m_shell.removeSpinner();
    Q_EMIT nowBookingAnswered(ok);
}
