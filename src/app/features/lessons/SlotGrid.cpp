// The slot grids of the one-to-one and one-to-many lessons (normal mode): the seven days, one
// day's slots in 24 tiles, and the state of each slot.
#include "features/lessons/LessonsController.h"

#include "core/KavantConstants.h"
#include "core/util/JsonReader.h"
#include "features/lessons/LessonWidgets.h"
#include "features/member/MemberController.h"
#include "widgets/LayoutScale.h"
#include "widgets/LumoraControls.h"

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
    auto *v = qobject_cast<QVBoxLayout *>(page->layout());
    return v ? v : new QVBoxLayout(page);
}

// Inserts before the column's closing stretch, if it has one.
void addToColumn(QVBoxLayout *v, QWidget *w, int stretch)
{
    int at = v->count();
    if (at > 0 && v->itemAt(at - 1)->spacerItem())
        --at;
    v->insertWidget(at, w, stretch);
    w->show();
}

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
    QScroller::grabGesture(s->viewport(), QScroller::LeftMouseButtonGesture);
    return s;
}

} // namespace

void LessonsController::fillDayChips(QWidget *list, const QString &prefix, const QJsonArray &days,
                                     int selected, const std::function<void(int)> &tap,
                                     const QString &labelField)
{
    auto *row = qobject_cast<QBoxLayout *>(list->layout());
    while (QLayoutItem *item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < days.size(); ++i) {
        auto *chip = new QPushButton(days[i].toObject().value(labelField).toString(), list);
        // Each chip by its index, so that a driver can tap one day.
        chip->setObjectName(prefix + QString::number(i));
        chip->setCheckable(true);
        chip->setChecked(i == selected);
        chip->setMinimumHeight(qRound(40 * LayoutScale::dpiRate));
        chip->setStyleSheet(QStringLiteral("QPushButton { background: white; color: #1F2329; border: none;"
                                           " border-radius: %1px; padding: %2px; font-size: %3px; }"
                                           "QPushButton:hover { color: #848484; }"
                                           "QPushButton:checked { background: #AB0303; color: #FFFFFF; }")
                                .arg(qMax(1, qRound(6 * LayoutScale::dpiRate)))
                                .arg(qMax(1, qRound(8 * LayoutScale::dpiRate)))
                                .arg(qMax(1, qRound(15 * LayoutScale::dpiRate))));
        connect(chip, &QPushButton::clicked, this, [list, chip, i, tap] {
            for (QPushButton *c : list->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly))
                c->setChecked(c == chip);
            tap(i);
        });
        row->addWidget(chip);
    }
    row->addStretch(1);
}

void LessonsController::ensureSlotPage()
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
    for (int i = 0; i < SLOT_TILE_COUNT; ++i) {
        auto *tile = new ZestraSession1ToMSession(gridZestra1ToMSession);
        tile->hide();
        connect(tile, &ZestraSession1ToMSession::orderClicked, this, &LessonsController::onTileTapped);
        slotTiles.append(tile);
        grid->addWidget(tile, i / 3, i % 3);
    }
    scroller->setWidget(gridZestra1ToMSession);
    addToColumn(v, scroller, 10);
}

ZestraSession1ToMSession::Texts LessonsController::tileTexts() const
{
    return {text("lblBooking", "Book this session"), text("lblCancelBooking", "Cancel booking"),
            text("lblAlreadyBooking", "This session already booked"),
            text("lblHasBookedOtherSession", "you have booked another session in the same time slot")};
}

bool LessonsController::branded() const
{
    return KavantConstants::PRODUCT_MODE == KavantConstants::PRODUCT_ZESTRA_SESSION;
}

void LessonsController::onTileTapped(ZestraSession1ToMSession *tile)
{
    cur1ToMSessionScreen = tile;
    const bool booked = tile->zestraSessionData().value(QStringLiteral("hasBooked")).toBool();
    if (branded()) {
        if (booked)
            sendZestraSessionCancelData(tile->zestraSessionData(), tile->btnOrder);
        else
            sendZestraSessionReseveData(tile->zestraSessionData(), tile->btnOrder, BookingKind::Slot);
    } else if (!booked) {
        sendReseveData(tile->zestraSessionData(), tile->btnOrder, BookingKind::Slot);
    }
}

void LessonsController::setSession1ToMListData()
{
    ensureSlotPage();
    zestraSession1ToMSessionList = {};
    zestraSession1ToMTimeList = buildDayList(now());
    curSelected1ToMDay = 0;
    fillDayChips(lstZS1ToMTime, QStringLiteral("lstZS1ToMTime_"), zestraSession1ToMTimeList, 0,
                 [this](int i) { get1ToMSessionList(i); });
    get1ToMSessionList(0);
}

void LessonsController::get1ToMSessionList(int dayIndex)
{
    using K = KavantConstants;
    if (dayIndex < 0 || dayIndex >= zestraSession1ToMTimeList.size())
        return;
    curSelected1ToMDay = dayIndex;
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
    const quint64 request = ++m_slotRequest;
    sendRequest(m_ctx.requests.get1ToMSessionListService, m_ctx.urls.get1ToMSessionListServiceURL,
                bookingBase() + QStringLiteral("/GetClassInfo/GetNormalClassInfoByEmail"), params,
                [this, request, product](const QString &reply) {
                    // A reply for a day or product no longer shown is dropped.
                    if (request == m_slotRequest && product == m_ctx.nav.curSelectedProduct)
                        set1ToMSessionListData(reply);
                    Q_EMIT slotsShown();
                });
}

void LessonsController::decideSlotState(QJsonObject &slot, int product, int smallClassSessionType)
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
        booked = ok && value == own;
        bookedOther = !booked;
    } else {
        unavailable = true;
    }
    slot.insert(QStringLiteral("hasBooked"), booked);
    slot.insert(QStringLiteral("hasBookedOtherSession"), bookedOther);
    slot.insert(QStringLiteral("unavailable"), unavailable);
}

void LessonsController::set1ToMSessionListData(const QString &text)
{
    const QJsonArray items = replyArray(text);
    zestraSession1ToMSessionList = {};
    const ZestraSession1ToMSession::Texts texts = tileTexts();
    int shown = 0;
    for (const QJsonValue &v : items) {
        if (shown == SLOT_TILE_COUNT)
            break;
        QJsonObject slot = v.toObject();
        if (!splitStartTime(slot, JsonReader::text(slot, QStringLiteral("StartTime"))))
            continue;
        slot.insert(QStringLiteral("UsePoints"), JsonReader::number(slot, QStringLiteral("UsePoints")));
        decideSlotState(slot, m_ctx.nav.curSelectedProduct, m_member.smallClassSessionType);
        zestraSession1ToMSessionList.append(slot);
        slotTiles[shown]->setZestraSessionData(slot, false, texts);
        slotTiles[shown]->show();
        ++shown;
    }
    for (int i = shown; i < slotTiles.size(); ++i)
        slotTiles[i]->hide();
    m_shell.removeSpinner();
}
