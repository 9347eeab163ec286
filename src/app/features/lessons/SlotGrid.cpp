// The slot grids of the one-to-one and one-to-many lessons (normal mode): the seven days, one
// day's slots in 24 tiles, and the state of each slot; and the branded line's one-to-many grid:
// every offered slot from one reply, the day chips by date.
#include "features/lessons/SlotBooking.h"

#include "core/KavantConstants.h"
#include "core/util/JsonReader.h"
#include "features/lessons/LessonWidgets.h"
#include "features/lessons/StudyPlan.h"
#include "features/member/MemberController.h"
#include "widgets/LayoutScale.h"
#include "widgets/LumoraControls.h"
#include "widgets/PageControls.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QVBoxLayout>

namespace {

// The page's column, created when the shell left the container without one.
QVBoxLayout *column(QWidget *page)
{
    // The cast gives null both for a page without a layout and for one with another kind of
    // layout. The new column installs itself only on a page that has none, so the page must come
    // with a vertical layout or no layout.
    auto *v = qobject_cast<QVBoxLayout *>(page->layout());
    return v ? v : new QVBoxLayout(page);
}

// Inserts before the column's closing stretch, if it has one.
void addToColumn(QVBoxLayout *v, QWidget *w, int stretch)
{
    // A column of two widgets and a closing stretch counts 3, so the new widget goes in at index 2
    // and the stretch stays last. A second call lands behind the first one's widget, still ahead
    // of the stretch.
    int at = v->count();
    if (at > 0 && v->itemAt(at - 1)->spacerItem())
        --at;
    v->insertWidget(at, w, stretch);
    // Qt keeps a child hidden when it joins a parent that is already visible, so it is shown
    // explicitly.
    w->show();
}

// A frameless, transparent scroll area moved by dragging. The horizontal one shows no bars at all,
// while the vertical one keeps its vertical bar when the content needs it.
QScrollArea *touchScroller(QWidget *parent, const QString &name, Qt::Orientation orientation)
{
    auto *s = new QScrollArea(parent);
    s->setObjectName(name);
    s->setWidgetResizable(true);
    s->setFrameShape(QFrame::NoFrame);
    s->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    if (orientation == Qt::Horizontal) {
        s->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        s->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        s->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // The gesture is grabbed on the viewport, which receives the mouse events over the content;
    // with the left button gesture a plain mouse drag scrolls as well.
    QScroller::grabGesture(s->viewport(), QScroller::LeftMouseButtonGesture);
    return s;
}

} // namespace

SlotBooking::SlotBooking(LessonRoom &room, StudyPlan &studyPlan, QObject *parent)
    : LessonPiece(room, parent), m_studyPlan(studyPlan)
{
    // The page switch sends the branded grid's request itself; its reply comes here.
    if (HttpService *list = m_ctx.requests.zestraSession1ToMListService) {
        // The product is checked when the reply arrives, not when the request leaves: if the
        // member has moved to another product meanwhile, the reply is ignored and slotsShown is
        // not emitted for it.
        connect(list, &RequestObject::result, this, [this](const QString &text, quint64) {
            if (m_ctx.nav.curSelectedProduct == KavantConstants::PRODUCT_ZESTRA_SESSION_ORDER_1TOM)
                setZestraSession1ToMListData(text);
        });
        connect(list, &RequestObject::fault, this,
                [this](const HttpFault &f, quint64) { m_shell.handleHttpServiceFault(f); });
    }
}

// Builds the day row and the tile grid on the first call; later calls return at once because the
// grid pointer doubles as the built mark. Both list setters call this first, since the day loaders
// use scroller and slotTiles without a null check.
void SlotBooking::ensureSlotPage()
{
    if (gridZestra1ToMSession)
        return;
    QWidget *page = ui.vboxZestra1ToMSession;
    QVBoxLayout *v = column(page);
    auto *days = touchScroller(page, QStringLiteral("lstZS1ToMTimeScroller"), Qt::Horizontal);
    lstZS1ToMTime = new QWidget;
    lstZS1ToMTime->setObjectName(QStringLiteral("lstZS1ToMTime"));
    auto *row = new QHBoxLayout(lstZS1ToMTime);
    row->setContentsMargins(0, 0, 0, 0);
    days->setWidget(lstZS1ToMTime);
    days->setFixedHeight(qRound(56 * LayoutScale::dpiRate));
    addToColumn(v, days, 0);

    scroller = touchScroller(page, QStringLiteral("scroller"), Qt::Vertical);
    gridZestra1ToMSession = new QWidget;
    gridZestra1ToMSession->setObjectName(QStringLiteral("gridZestra1ToMSession"));
    auto *grid = new QGridLayout(gridZestra1ToMSession);
    grid->setSpacing(qRound(10 * LayoutScale::dpiRate));
    grid->setAlignment(Qt::AlignTop);
    // The tiles are a fixed pool, created hidden and reused for each day. The loops that fill them
    // stop at SLOT_TILE_COUNT, so the pool must keep exactly that size or the index runs past
    // slotTiles.
    for (int i = 0; i < SLOT_TILE_COUNT; ++i) {
        auto *tile = new ZestraSession1ToMSession(gridZestra1ToMSession);
        tile->hide();
        connect(tile, &ZestraSession1ToMSession::orderClicked, this, &SlotBooking::onTileTapped);
        slotTiles.append(tile);
        // Three tiles to a row: tile 7 goes to row 2, column 1, both counted from zero.
        grid->addWidget(tile, i / 3, i % 3);
    }
    scroller->setWidget(gridZestra1ToMSession);
    // The day row has stretch 0 and a fixed height, so the grid's scroller takes the spare height.
    addToColumn(v, scroller, 10);
}

ZestraSession1ToMSession::Texts SlotBooking::tileTexts() const
{
    // The texts are matched by position, so their order has to follow the members of Texts.
    return {text("lblBooking", "Book this session"), text("lblCancelBooking", "Cancel booking"),
            text("lblAlreadyBooking", "This session already booked"),
            text("lblHasBookedOtherSession", "you have booked another session in the same time slot")};
}

void SlotBooking::onTileTapped(ZestraSession1ToMSession *tile)
{
    // Remembered before any request goes out: the booking reply compares this tile's sn with the
    // booked slot's and marks the tile only if they still agree, as the tile may show another slot
    // by then.
    cur1ToMSessionScreen = tile;
    const bool booked = tile->zestraSessionData().value(QStringLiteral("hasBooked")).toBool();
    if (branded()) {
        // Only the branded line cancels from the tile; in normal mode a tap on a booked tile does
        // nothing.
        if (booked)
            m_studyPlan.sendZestraSessionCancelData(tile->zestraSessionData(), tile->btnOrder);
        else
            sendZestraSessionReseveData(tile->zestraSessionData(), tile->btnOrder, BookingKind::Slot);
    } else if (!booked) {
        sendReseveData(tile->zestraSessionData(), tile->btnOrder, BookingKind::Slot);
    }
}

// Starts the normal grid: the day list is worked out locally from the current time, then the first
// day is requested. The old slots are cleared first so that none outlive the switch.
void SlotBooking::setSession1ToMListData()
{
    ensureSlotPage();
    zestraSession1ToMSessionList = {};
    zestraSession1ToMTimeList = buildDayList(now());
    curSelected1ToMDay = 0;
    fillDayChips(lstZS1ToMTime, QStringLiteral("lstZS1ToMTime_"), zestraSession1ToMTimeList, 0,
                 [this](int i) { get1ToMSessionList(i); });
    get1ToMSessionList(0);
}

void SlotBooking::get1ToMSessionList(int dayIndex)
{
    using K = KavantConstants;
    if (dayIndex < 0 || dayIndex >= zestraSession1ToMTimeList.size())
        return;
    curSelected1ToMDay = dayIndex;
    // The tiles are shared by all days, so without this a new day would open at the old day's
    // scroll position.
    scroller->verticalScrollBar()->setValue(0);
    const int product = m_ctx.nav.curSelectedProduct;
    const QString type = product == K::PRODUCT_ORDER_1TO1 ? QStringLiteral("07")
                                                          : QString::number(m_member.smallClassSessionType);
    HttpParams params{
        {QStringLiteral("SessionType"), type},
        {QStringLiteral("SearchDate"),
         zestraSession1ToMTimeList[dayIndex].toObject().value(QStringLiteral("searchDate")).toString()}};
    params += credentials();
    m_shell.showSpinner();
    // Each request takes the next number and its reply counts only while that number is still the
    // latest. If day 1 asks as request 5 and day 2 as request 6, a late reply to 5 no longer
    // matches and cannot overwrite day 2.
    const quint64 request = ++m_slotRequest;
    sendRequest(m_ctx.requests.get1ToMSessionListService, m_ctx.urls.get1ToMSessionListServiceURL,
                bookingBase() + QStringLiteral("/GetClassInfo/GetNormalClassInfoByEmail"), params,
                [this, request, product](const QString &reply) {
                    // A reply for a day or product no longer shown is dropped.
                    if (request == m_slotRequest && product == m_ctx.nav.curSelectedProduct)
                        set1ToMSessionListData(reply);
                    // Emitted for a dropped reply too, so whoever waits on the signal is released
                    // either way.
                    Q_EMIT slotsShown();
                });
}

// Sets three flags of which at most one is true; all three false means the slot is free.
// CanReserve alone does not make it free: OtherAttend must also be missing or null, so a
// reservable slot with OtherAttend "0" ends up unavailable.
void SlotBooking::decideSlotState(QJsonObject &slot, int product, int smallClassSessionType)
{
    const QJsonValue other = slot.value(QStringLiteral("OtherAttend"));
    const bool otherSet = JsonReader::flag(other) && JsonReader::text(other) != QLatin1String("0");
    bool booked = false, bookedOther = false, unavailable = false;
    if (JsonReader::flag(slot, QStringLiteral("CanReserve")) && (other.isUndefined() || other.isNull())) {
        // free
    } else if (otherSet) {
        // By numeric value: "07", "7" and 7 name the same session type.
        const int own = product == KavantConstants::PRODUCT_ORDER_1TO1 ? KavantConstants::SESSION_TYPE_1TO1
                                                                       : smallClassSessionType;
        bool ok = false;
        const double value = JsonReader::number(other, &ok);
        // An OtherAttend that does not parse as a number leaves ok false and so counts as a
        // booking of another session, never as this one.
        booked = ok && value == own;
        bookedOther = !booked;
    } else {
        unavailable = true;
    }
    slot.insert(QStringLiteral("hasBooked"), booked);
    slot.insert(QStringLiteral("hasBookedOtherSession"), bookedOther);
    slot.insert(QStringLiteral("unavailable"), unavailable);
}

void SlotBooking::set1ToMSessionListData(const QString &text)
{
    const QJsonArray items = replyArray(text);
    zestraSession1ToMSessionList = {};
    const ZestraSession1ToMSession::Texts texts = tileTexts();
    int shown = 0;
    for (const QJsonValue &v : items) {
        // Slots beyond the last tile are neither shown nor stored. Items without a usable start
        // time are skipped below before they take up a tile.
        if (shown == SLOT_TILE_COUNT)
            break;
        QJsonObject slot = v.toObject();
        if (!splitStartTime(slot, JsonReader::text(slot, QStringLiteral("StartTime"))))
            continue;
        // Stored back as a number whatever form the reply used; the booking confirmation later
        // reads the credit points from this record.
        slot.insert(QStringLiteral("UsePoints"), JsonReader::number(slot, QStringLiteral("UsePoints")));
        decideSlotState(slot, m_ctx.nav.curSelectedProduct, m_member.smallClassSessionType);
        zestraSession1ToMSessionList.append(slot);
        slotTiles[shown]->setZestraSessionData(slot, false, texts);
        slotTiles[shown]->show();
        ++shown;
    }
    // Hides tiles left over from a fuller day: after 24 slots, a day with 5 leaves tiles 5 to 23
    // to hide.
    for (int i = shown; i < slotTiles.size(); ++i)
        slotTiles[i]->hide();
    m_shell.removeSpinner();
}

// One reply carries the slots of all days. They are kept whole in the session list, and the day
// list gets the first slot of each run of equal dates; picking a day then only filters the stored
// slots, with no further request.
void SlotBooking::setZestraSession1ToMListData(const QString &text)
{
    ensureSlotPage();
    zestraSession1ToMTimeList = {};
    zestraSession1ToMSessionList = {};
    QString lastDate;
    for (const QJsonValue &v : replyArray(text)) {
        QJsonObject slot = v.toObject();
        if (!splitStartTime(slot, JsonReader::text(slot, QStringLiteral("StartTime"))))
            continue;
        // Either mark means the time is taken by another session, and it wins over ClassRecordId,
        // so a slot is never flagged as both booked here and booked elsewhere.
        const bool other = JsonReader::flag(slot, QStringLiteral("AttendSn")) ||
                           JsonReader::flag(slot, QStringLiteral("LobbySn"));
        slot.insert(QStringLiteral("hasBookedOtherSession"), other);
        slot.insert(QStringLiteral("hasBooked"),
                    !other && JsonReader::flag(slot, QStringLiteral("ClassRecordId")));
        slot.insert(QStringLiteral("unavailable"), false);
        const QString date = slot.value(QStringLiteral("date")).toString();
        // Only neighbouring dates are compared, so the reply has to be grouped by date: A, A, B
        // gives chips A and B, but A, B, A would give A twice, each showing the same slots. The
        // empty check lets the first slot open a day even if its date is blank.
        if (zestraSession1ToMSessionList.isEmpty() || date != lastDate)
            zestraSession1ToMTimeList.append(slot);
        lastDate = date;
        zestraSession1ToMSessionList.append(slot);
    }
    fillDayChips(lstZS1ToMTime, QStringLiteral("lstZS1ToMTime_"), zestraSession1ToMTimeList, 0,
                 [this](int i) { getZS1ToMSessionList(i); });
    if (zestraSession1ToMTimeList.isEmpty()) {
        // Day 0 does not exist here and getZS1ToMSessionList would return before touching the
        // tiles, so the old ones are hidden directly.
        curSelected1ToMDay = -1;
        for (ZestraSession1ToMSession *t : slotTiles)
            t->hide();
    } else {
        getZS1ToMSessionList(0);
    }
    m_shell.removeSpinner();
    Q_EMIT slotsShown();
}

void SlotBooking::getZS1ToMSessionList(int dayIndex)
{
    if (dayIndex < 0 || dayIndex >= zestraSession1ToMTimeList.size())
        return;
    m_shell.showSpinner();
    curSelected1ToMDay = dayIndex;
    // The day entry is a full slot record, the first of its date, so its date and monthDay serve
    // the whole day.
    const QJsonObject day = zestraSession1ToMTimeList[dayIndex].toObject();
    pageUi.lblSelZS1ToMDate->setText(day.value(QStringLiteral("monthDay")).toString());
    scroller->verticalScrollBar()->setValue(0);
    const QString date = day.value(QStringLiteral("date")).toString();
    const ZestraSession1ToMSession::Texts texts = tileTexts();
    int shown = 0;
    for (const QJsonValue &v : std::as_const(zestraSession1ToMSessionList)) {
        // The tile limit applies to the chosen day only; the stored list holds every day's slots
        // and may be longer.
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
