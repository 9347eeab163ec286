// The study plan: the seven days, one day's booked lessons with the cancel rule and their kind,
// and cancelling a booked lesson through the cancel-from-API request.
#include "features/lessons/StudyPlan.h"

#include "core/KavantConstants.h"
#include "core/util/JsonReader.h"
#include "features/lessons/LessonWidgets.h"
#include "features/member/MemberController.h"
#include "widgets/LayoutScale.h"
#include "widgets/LumoraControls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScroller>
#include <QVBoxLayout>

StudyPlan::StudyPlan(LessonRoom &room, QObject *parent) : LessonPiece(room, parent) {}

void StudyPlan::ensureStudyPlanPage()
{
    // The list pointer doubles as the mark that the page is built, so a repeated call makes no
    // second page or label.
    if (lstStudyPlan)
        return;
    buildDayListPage(ui.vboxStudyPlan, QStringLiteral("lstStudyPlanTime"), QStringLiteral("lstStudyPlan"),
                     lstStudyPlanTime, lstStudyPlan);
    // A day without lessons says so, instead of a blank page.
    lblStudyPlanNone = new QLabel(lstStudyPlan);
    lblStudyPlanNone->setObjectName(QStringLiteral("lblStudyPlanNone"));
    lblStudyPlanNone->setAlignment(Qt::AlignCenter);
    lblStudyPlanNone->setWordWrap(true);
    lblStudyPlanNone->setStyleSheet(
        QStringLiteral("color: #848484; font-size: %1px;").arg(qMax(1, qRound(16 * LayoutScale::dpiRate))));
    lblStudyPlanNone->hide();
    // The label enters the list before any row does. showStudyPlanRows inserts each new row just
    // ahead of it, which keeps the rows in list order with the label after them.
    qobject_cast<QVBoxLayout *>(lstStudyPlan->layout())->insertWidget(0, lblStudyPlanNone);
}

void StudyPlan::setStudyPlanDateList()
{
    ensureStudyPlanPage();
    // The day list is stored before the chips are filled, since a chip hands over only an index
    // and getStudyPlan looks the date up in studyPlanDateList.
    studyPlanDateList = buildDayList(now());
    fillDayChips(lstStudyPlanTime, QStringLiteral("lstStudyPlanTime_"), studyPlanDateList, 0,
                 [this](int i) { getStudyPlan(i); });
    getStudyPlan(0);
}

void StudyPlan::getStudyPlan(int dayIndex)
{
    // An index outside the day list is ignored. That covers the initial -1 of
    // curSelectedStudyPlanDay, which setCancelSessionData may hand back, and a call made before
    // setStudyPlanDateList has filled the list and built the page used below.
    if (dayIndex < 0 || dayIndex >= studyPlanDateList.size())
        return;
    m_shell.showSpinner();
    curSelectedStudyPlanDay = dayIndex;
    // Emptying the list and redrawing hides the former day's rows at once, so none of them can be
    // read or cancelled under the newly chosen day while its reply is awaited.
    studyPlanList = {};
    showStudyPlanRows();
    lblStudyPlanNone->hide();
    HttpParams params{
        {QStringLiteral("SearchDate"),
         studyPlanDateList[dayIndex].toObject().value(QStringLiteral("searchDate")).toString()}};
    params += credentials();
    // Each request takes the next number and its reply handler keeps a copy. If day 1 sent number
    // 4 and day 2 then sent number 5, the reply to 4 no longer matches the member and is not
    // shown.
    const quint64 request = ++m_studyPlanRequest;
    sendRequest(m_ctx.requests.studyPlanService, m_ctx.urls.studyPlanServiceURL,
                bookingBase() + QStringLiteral("/GetClassInfo/GetClientAttendInfoByEmail"), params,
                [this, request](const QString &reply) {
                    // A reply for a day no longer selected is dropped.
                    if (request == m_studyPlanRequest)
                        setStudyPlanData(reply);
                    Q_EMIT studyPlanShown();
                });
}

// The returned key has two uses in setStudyPlanData: it looks up the translated text and it picks
// the English fallback. A new key added here gets "Live Broadcast" there unless that choice is
// extended too.
QString StudyPlan::sessionTypeDescKey(const QJsonObject &item)
{
    const int type = JsonReader::wholeNumber(item, QStringLiteral("SessionType"));
    switch (type) {
    case 0: {
        const int record = JsonReader::wholeNumber(item, QStringLiteral("RecordClassType"));
        return record == 9 || record == 13 ? QStringLiteral("lbl1toM") : QStringLiteral("lblSS");
    }
    case KavantConstants::SESSION_TYPE_1TO1:
        return QStringLiteral("lbl1to1");
    case 2:
    case 3:
    case 4:
    case 6:
    case 14:
        return QStringLiteral("lbl1toM");
    default:
        return QStringLiteral("lblSS");
    }
}

void StudyPlan::setStudyPlanData(const QString &reply)
{
    ensureStudyPlanPage();
    studyPlanList = {};
    const qint64 current = now();
    for (const QJsonValue &v : replyArray(reply)) {
        QJsonObject item = v.toObject();
        // When splitStartTime returns false the record is left out, so it gets no row and does not
        // keep the empty-day label away.
        if (!splitStartTime(item, JsonReader::text(item, QStringLiteral("StartTime"))))
            continue;
        const QJsonValue canCancel = item.value(QStringLiteral("CanCancel"));
        // The server's CanCancel wins when it is present. Without it, a lesson can be cancelled
        // only if its start is more than CANCEL_LIMIT_MS ahead; exactly at the limit the answer is
        // no. A missing timeInMills reads as 0 and so counts as long past.
        if (!canCancel.isUndefined() && !canCancel.isNull())
            item.insert(QStringLiteral("cancelClass"), JsonReader::flag(canCancel));
        else
            item.insert(QStringLiteral("cancelClass"),
                        qint64(item.value(QStringLiteral("timeInMills")).toDouble()) - current >
                            CANCEL_LIMIT_MS);
        const QString key = sessionTypeDescKey(item);
        const char *fallback = key == QLatin1String("lbl1to1")   ? "1 to 1"
                               : key == QLatin1String("lbl1toM") ? "1 to N"
                                                                 : "Live Broadcast";
        item.insert(QStringLiteral("sessionTypeDesc"), key);
        item.insert(QStringLiteral("sessionTypeDescText"), text(key.toLatin1().constData(), fallback));
        studyPlanList.append(item);
    }
    showStudyPlanRows();
    lblStudyPlanNone->setText(text("lblStudyPlanNone", "Nothing booked on this day."));
    lblStudyPlanNone->setVisible(studyPlanList.isEmpty());
    m_shell.removeSpinner();
}

// The rows form a pool that only grows: missing ones are added, the first ones take the records in
// order and the rest are hidden. After a day with five lessons, a day with two refills rows 0 and
// 1 and hides rows 2 to 4.
void StudyPlan::showStudyPlanRows()
{
    auto *list = qobject_cast<QVBoxLayout *>(lstStudyPlan->layout());
    while (studyPlanRows.size() < studyPlanList.size()) {
        auto *row = new StudyPlanLabelItemRenderer(lstStudyPlan);
        row->btnCancelOrder->setText(text("lblCancelBooking", "Cancel booking"));
        connect(row, &StudyPlanLabelItemRenderer::cancelClicked, this,
                [this, row](const QJsonObject &record) {
                    sendZestraSessionCancelData(record, row->btnCancelOrder);
                });
        list->insertWidget(list->indexOf(lblStudyPlanNone), row);
        studyPlanRows.append(row);
    }
    for (int i = 0; i < studyPlanRows.size(); ++i) {
        if (i < studyPlanList.size()) {
            studyPlanRows[i]->setData(studyPlanList[i].toObject());
            studyPlanRows[i]->show();
        } else {
            studyPlanRows[i]->hide();
        }
    }
}

// A cancel runs from here, where needed through the first-reservation request, to
// showCancelSessionConfirmDialog, cancelSession and setCancelSessionData. m_cancelButton is kept
// across these steps so that declining, a fault or the reply can switch the button on again.
void StudyPlan::sendZestraSessionCancelData(const QJsonObject &record, QAbstractButton *button)
{
    // The control stays off while its cancel is asked for and in flight.
    m_cancelButton = button;
    setButtonUsable(button, false);
    if (!MemberController::toCheckFirstReserve) {
        showCancelSessionConfirmDialog(record);
        return;
    }
    tempSessionData = record;
    RequestObject *request = m_ctx.requests.checkFirstReserveCancelService;
    // With no request object, or in stand-alone mode, nothing is asked. toCheckFirstReserve stays
    // true, so the confirmation still carries the line about the gift.
    if (!request || KavantConstants::MOBILE_STAND_ALONE_MODE) {
        showCancelSessionConfirmDialog(record);
        return;
    }
    request->setUrl(bookingBase() + QStringLiteral("/ReservationService/FirstReserve"));
    request->send(
        {{QStringLiteral("clientsn"), clientSnText()}},
        [this](const QString &t) { checkFirstReserveCancelServiceResult(t); },
        // Unanswered, the member may still be a first reserver: the confirmation says so, and
        // the cancel stays the member's choice.
        [this](const HttpFault &f) {
            m_shell.handleHttpServiceFault(f);
            showCancelSessionConfirmDialog(tempSessionData);
        });
}

void StudyPlan::checkFirstReserveCancelServiceResult(const QString &reply)
{
    bool ok = false;
    const double value = reply.trimmed().toDouble(&ok);
    // Only a number equal to IS_FIRST_RESERVE keeps the flag up. An empty or non-numeric reply
    // lowers it just as another number does, and later cancels then skip this request for as long
    // as it stays down.
    if (!ok || value != MemberController::IS_FIRST_RESERVE)
        MemberController::toCheckFirstReserve = false;
    showCancelSessionConfirmDialog(tempSessionData);
}

void StudyPlan::showCancelSessionConfirmDialog(const QJsonObject &record)
{
    QString message = text("lblCancelBookingConfirm", "Do you want to cancel this booking?");
    if (MemberController::toCheckFirstReserve)
        message += QLatin1Char('\n') + text("lblCancelBookingFirstReserve",
                                            "Cancelling your first booking ends the first-booking gift.");
    if (toShowSessionPoint(JsonReader::wholeNumber(record, QStringLiteral("SessionType"))))
        message += QLatin1Char('\n') + text("lblCancelBookingPoint", "Credit given back: ") +
                   JsonReader::text(record, QStringLiteral("UsePoints")) + text("lblCredit", "credit");
    // The record is copied into the callback, since the dialog is answered after this method has
    // returned. Confirming leaves the button off until the cancel is answered; declining switches
    // it on here.
    m_shell.showAlertMsg(message, Callback([this, record] { cancelSession(record); }),
                         Callback([this] { setButtonUsable(m_cancelButton, true); }), true);
}

void StudyPlan::cancelSession(const QJsonObject &record)
{
    m_shell.showSpinner();
    // setStudyPlanData puts cancelClass into every record it lists, as true or false, so the
    // presence of the key, not its value, marks a record of the plan.
    m_cancelFromStudyPlan = record.contains(QStringLiteral("cancelClass"));
    // A branded lesson other than a one-to-one one goes back through the reserve list.
    m_cancelThroughReserveList =
        branded() &&
        JsonReader::wholeNumber(record, QStringLiteral("SessionType")) != KavantConstants::SESSION_TYPE_1TO1;
    QString url;
    HttpParams params;
    if (m_cancelThroughReserveList) {
        Q_EMIT brandedCancelSent(record);
        url = bookingBase() + QStringLiteral("/unlimit/ReserveList");
        params = {{QStringLiteral("data"),
                   reserveListRecord(ReserveKind::Cancel,
                                     record.value(QStringLiteral("fullDateTime")).toString())}};
    } else {
        url = bookingBase() + QStringLiteral("/reservation/CancelFromApi");
        params = {{QStringLiteral("c"), clientSnText()},
                  {QStringLiteral("sn"), JsonReader::text(record, QStringLiteral("AttendSn"))},
                  {QStringLiteral("date"), record.value(QStringLiteral("date")).toString()},
                  {QStringLiteral("time"), record.value(QStringLiteral("hour")).toString()},
                  {QStringLiteral("type"), JsonReader::text(record, QStringLiteral("SessionType"))}};
    }
    sendRequest(
        m_ctx.requests.cancelSessionService, m_ctx.urls.cancelSessionServiceURL, url, params,
        [this](const QString &reply) { setCancelSessionData(reply); },
        [this](const HttpFault &) {
            setButtonUsable(m_cancelButton, true);
            Q_EMIT cancelAnswered(false);
        });
}

void StudyPlan::setCancelSessionData(const QString &reply)
{
    // The reply is read as the request that was sent answers, and decides the message.
    const bool ok = m_cancelThroughReserveList
                        ? JsonReader::flag(replyArray(reply).at(0).toObject(), QStringLiteral("IsSuccess"))
                        : isApiSuccessText(reply);
    if (ok && m_cancelThroughReserveList)
        Q_EMIT brandedSlotCancelled();
    m_shell.info(ok ? text("lblCancelBookingOK", "Your booking has been cancelled")
                    : text("lblCancelBookingFail", "Failed to cancel your booking"));
    // The spinner is removed before the reload below, because getStudyPlan shows it again for its
    // own request.
    m_shell.removeSpinner();
    setButtonUsable(m_cancelButton, true);
    // The plan is reloaded after a refused cancel too, so the rows follow the server's answer
    // either way.
    if (m_cancelFromStudyPlan)
        getStudyPlan(curSelectedStudyPlanDay);
    Q_EMIT cancelAnswered(ok);
}
