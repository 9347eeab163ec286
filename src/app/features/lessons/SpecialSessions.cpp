// The special (lobby) sessions of one day: the seven days, the day's sessions as cards, their
// booked state, and keeping a booked session booked in the list.
#include "features/lessons/SpecialSessions.h"

#include "core/KavantConstants.h"
#include "core/util/JsonReader.h"
#include "features/lessons/SlotBooking.h"
#include "features/member/MemberController.h"
#include "widgets/LayoutScale.h"
#include "widgets/LumoraControls.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScroller>
#include <QVBoxLayout>

SpecialSessions::SpecialSessions(LessonRoom &room, SlotBooking &booking, QObject *parent)
    : LessonPiece(room, parent), m_booking(booking)
{
}

void SpecialSessions::ensureSpecialPage()
{
    // The list pointer marks the page as built; buildDayListPage is handed both pointers to fill,
    // so later calls do nothing.
    if (!lstZSSSession)
        buildDayListPage(ui.vboxZestraSession, QStringLiteral("lstZSSTime"), QStringLiteral("lstZSSSession"),
                         lstZSSTime, lstZSSSession);
}

ZestraSessionSSSLabelItemRenderer::Texts SpecialSessions::cardTexts() const
{
    return {text("lblBooking", "Book this session"), text("lblSessionNow", "Session Now"),
            text("lblAlreadyBooking", "This session already booked"),
            text("lblHasBookedOtherSession", "you have booked another session in the same time slot")};
}

// Builds the day chips from the current time and loads the first day itself. The page must exist
// first, because the chips go into lstZSSTime.
void SpecialSessions::setSessionSpecialDateListData()
{
    ensureSpecialPage();
    zestraSessionSSTimeList = buildDayList(now());
    fillDayChips(lstZSSTime, QStringLiteral("lstZSSTime_"), zestraSessionSSTimeList, 0,
                 [this](int i) { getSpecialSessionDetailsByDate(i); });
    getSpecialSessionDetailsByDate(0);
}

void SpecialSessions::getSpecialSessionDetailsByDate(int dayIndex)
{
    m_shell.showSpinner();
    // The spinner is already up at this point, so a bad index has to take it down again before
    // returning.
    if (dayIndex < 0 || dayIndex >= zestraSessionSSTimeList.size()) {
        m_shell.removeSpinner();
        return;
    }
    // Set before the request, because the reply handler uses it to decide which card gets the
    // session-now button.
    selectedZSSSDay = dayIndex;
    HttpParams params{
        {QStringLiteral("SessionType"), QStringLiteral("99")},
        {QStringLiteral("SearchDate"),
         zestraSessionSSTimeList[dayIndex].toObject().value(QStringLiteral("searchDate")).toString()}};
    params += credentials();
    // Numbers the request so that only the latest one fills the list: with days 1 and 2 tapped
    // quickly, the reply for day 1 carries the older number and is dropped, though
    // specialSessionsShown is still emitted.
    const quint64 request = ++m_specialRequest;
    sendRequest(m_ctx.requests.specialSessionDetailsService, m_ctx.urls.specialSessionDetailsServiceURL,
                bookingBase() + QStringLiteral("/GetClassInfo/GetLobbySessionByEmail"), params,
                [this, request](const QString &reply) {
                    // A reply for a day no longer selected is dropped.
                    if (request == m_specialRequest)
                        setSpecialSessionDetailsService(reply);
                    Q_EMIT specialSessionsShown();
                });
}

// Without OtherAttend the session is unbooked, even if the reply said HasBooked. With it, equal
// LobbySn and AttendLobbySn mean this very session is booked; different ones mean another session
// holds the time, and HasBooked keeps the reply's own value as a plain bool.
void SpecialSessions::decideSpecialState(QJsonObject &session)
{
    const bool other = JsonReader::flag(session, QStringLiteral("OtherAttend"));
    const bool same = JsonReader::text(session, QStringLiteral("LobbySn")) ==
                      JsonReader::text(session, QStringLiteral("AttendLobbySn"));
    if (!other)
        session.insert(QStringLiteral("HasBooked"), false);
    else if (same)
        session.insert(QStringLiteral("HasBooked"), true);
    else
        session.insert(QStringLiteral("HasBooked"), JsonReader::flag(session, QStringLiteral("HasBooked")));
    session.insert(QStringLiteral("hasBookedOtherSession"), other && !same);
}

void SpecialSessions::setSpecialSessionDetailsService(const QString &reply)
{
    zestraSessionSSSList = {};
    for (const QJsonValue &v : replyArray(reply)) {
        QJsonObject session = v.toObject();
        if (!splitStartTime(session, JsonReader::text(session, QStringLiteral("StartTime"))))
            continue;
        // The lobby number becomes part of sn, which reserveSession sends behind the session type:
        // sn "A" with LobbySn "12" turns into "A12" and is reserved as "99A12".
        session.insert(QStringLiteral("sn"), QString(session.value(QStringLiteral("sn")).toString() +
                                                     JsonReader::text(session, QStringLiteral("LobbySn"))));
        decideSpecialState(session);
        // Only the first session kept for the first day gets the button. The list is still empty
        // at that moment, so entries skipped for their start time do not use up the place.
        session.insert(QStringLiteral("nowSessionBtn"),
                       zestraSessionSSSList.isEmpty() && selectedZSSSDay <= 0);
        zestraSessionSSSList.append(session);
    }
    showSpecialCards();
    m_shell.removeSpinner();
}

void SpecialSessions::showSpecialCards()
{
    auto *list = qobject_cast<QVBoxLayout *>(lstZSSSession->layout());
    // Cards are added only when the list outgrows them and are never deleted; surplus ones are
    // hidden below and reused for a later, longer day.
    while (specialCards.size() < zestraSessionSSSList.size()) {
        auto *card = new ZestraSessionSSSLabelItemRenderer(lstZSSSession);
        connect(card, &ZestraSessionSSSLabelItemRenderer::orderClicked, this,
                [this](ZestraSessionSSSLabelItemRenderer *c) {
                    // The handler reads the record from the card at the time of the tap, so a
                    // reused card books the session it shows now. The card is remembered for
                    // markSpecialBooked.
                    curSpecialSessionScreen = c;
                    if (branded())
                        m_booking.sendZestraSessionReseveData(c->data(), c->btnOrder,
                                                              SlotBooking::BookingKind::Special);
                    else
                        m_booking.sendReseveData(c->data(), c->btnOrder, SlotBooking::BookingKind::Special);
                });
        // Inserting at the current card count keeps the cards in list order, ahead of anything
        // else that follows in the layout.
        list->insertWidget(specialCards.size(), card);
        specialCards.append(card);
    }
    const ZestraSessionSSSLabelItemRenderer::Texts texts = cardTexts();
    for (int i = 0; i < specialCards.size(); ++i) {
        if (i < zestraSessionSSSList.size()) {
            const QJsonObject session = zestraSessionSSSList[i].toObject();
            specialCards[i]->setData(session, branded(), texts);
            loadPicture(specialCards[i]->imgMat, JsonReader::text(session, QStringLiteral("MaterialImage")),
                        120, 80);
            loadPicture(specialCards[i]->imgCon, JsonReader::text(session, QStringLiteral("ConsultantImage")),
                        60, 60);
            specialCards[i]->show();
        } else {
            specialCards[i]->hide();
        }
    }
}

// Keeps a booked session booked both in the stored list and on the card last tapped. Sessions are
// matched by LobbySn, and each match is marked, not just the first.
void SpecialSessions::markSpecialBooked(const QJsonObject &session)
{
    const QString lobby = JsonReader::text(session, QStringLiteral("LobbySn"));
    for (qsizetype i = 0; i < zestraSessionSSSList.size(); ++i) {
        QJsonObject s = zestraSessionSSSList[i].toObject();
        if (JsonReader::text(s, QStringLiteral("LobbySn")) == lobby) {
            s.insert(QStringLiteral("HasBooked"), true);
            // The array hands out a copy of the object, so the change is lost unless it is written
            // back.
            zestraSessionSSSList[i] = s;
        }
    }
    // The card may have been refilled for another day since the tap, so it is repainted only if it
    // still shows the same lobby session.
    if (curSpecialSessionScreen &&
        JsonReader::text(curSpecialSessionScreen->data(), QStringLiteral("LobbySn")) == lobby)
        curSpecialSessionScreen->setData(session, branded(), cardTexts());
}
