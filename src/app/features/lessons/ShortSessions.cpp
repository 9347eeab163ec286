// The live-broadcast schedule: the start times of the schedule reply as chips, the header of the
// broadcast on the air, and the details of the chosen start time as one live panel or up to six
// cards. Only the newest schedule and details replies are shown.
#include "features/lessons/ShortSessions.h"

#include "core/KavantConstants.h"
#include "core/util/JsonReader.h"
#include "features/classroom/ClassroomController.h"
#include "features/lessons/ContentWidgets.h"
#include "features/lessons/RemoteMedia.h"
#include "features/member/MemberController.h"
#include "widgets/LayoutScale.h"
#include "widgets/LumoraControls.h"
#include "widgets/PageControls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScroller>
#include <QVBoxLayout>

namespace {

// Scales a design length to device pixels and never returns less than 1: at a rate of 1.5, px(6)
// is 9, while px(0) is still 1.
int px(double v)
{
    return qMax(1, qRound(v * LayoutScale::dpiRate));
}

QLabel *plain(QWidget *parent, const char *name, const QString &style = {})
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    // Many of these labels show text from server replies; as plain text, markup in it is displayed
    // literally and not interpreted.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    if (!style.isEmpty())
        l->setStyleSheet(style);
    return l;
}

// Collapsed: invisible and of no height; shown again at its natural height.
void collapse(QWidget *w, bool shown, int height = -1)
{
    w->setVisible(shown);
    if (!shown)
        w->setFixedHeight(0);
    else if (height >= 0)
        w->setFixedHeight(height);
    else {
        // setFixedHeight sets both the minimum and the maximum, so both have to be released before
        // the layout can size the widget again.
        w->setMinimumHeight(0);
        w->setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

} // namespace

// Only connects the services; the widgets are built later by ensureShortSessionPage, when the
// first reply or request needs them.
ShortSessions::ShortSessions(LessonRoom &room, QObject *parent) : LessonPiece(room, parent)
{
    // The shell sends the schedule when page 15 opens; only its newest reply is shown.
    if (HttpService *schedule = m_ctx.requests.shortSessionListService) {
        connect(schedule, &RequestObject::result, this, [this, schedule](const QString &text, quint64 token) {
            // The token equals the send count only for the latest request. An older reply is not
            // shown, yet shortSessionsShown is still emitted for it.
            if (token == quint64(schedule->sendCount()))
                setShortSessionListData(text);
            Q_EMIT shortSessionsShown();
        });
        connect(schedule, &RequestObject::fault, this, [this](const HttpFault &f, quint64) {
            m_shell.handleHttpServiceFault(f);
            Q_EMIT shortSessionsShown();
        });
    }
    // Details, booking and watching carry the password: as form fields, never in an address.
    for (HttpService *form :
         {m_ctx.requests.shortSessionDetailsService, m_ctx.requests.shortSessionOrderService,
          m_ctx.requests.shortSessionPreviewService})
        if (form)
            form->setMethod(HttpService::Method::PostForm);
}

// Builds the page once, inside the shell's own container. The methods that fill the page call it
// first, so they may run in any order; lstSSSTime doubles as the mark that the page exists, and
// everything after that test runs a single time.
void ShortSessions::ensureShortSessionPage()
{
    wireShellControls();
    if (lstSSSTime)
        return;
    QWidget *page = ui.vboxShortSession;
    auto *v = qobject_cast<QVBoxLayout *>(page->layout());
    if (!v)
        v = new QVBoxLayout(page);
    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("vboxShortSessionScroller"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    QScroller::grabGesture(scroll->viewport(), QScroller::LeftMouseButtonGesture);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("vboxShortSessionBody"));
    auto *col = new QVBoxLayout(body);
    col->setSpacing(px(6));
    scroll->setWidget(body);
    // The scroller goes in front of a trailing spacer if the page has one: with three items, the
    // last a spacer, it is inserted at index 2. Behind the spacer it would share the free height
    // from below the gap.
    int at = v->count();
    if (at > 0 && v->itemAt(at - 1)->spacerItem())
        --at;
    v->insertWidget(at, scroll, 10);
    scroll->show();

    const QString title = QStringLiteral("font-size: %1px; font-weight: 600; color: #1F2329;").arg(px(17));
    hBoxSSLive = new QWidget(body);
    hBoxSSLive->setObjectName(QStringLiteral("hBoxSSLive"));
    auto *live = new QHBoxLayout(hBoxSSLive);
    live->setContentsMargins(0, 0, 0, 0);
    lblSSLive = plain(hBoxSSLive, "lblSSLive", QStringLiteral("color: #AB0303; font-weight: 600; font-size: %1px;").arg(px(16)));
    lblSSLive->setText(text("lblSSLive", "On the air now"));
    live->addWidget(lblSSLive);
    // The tap label of the phone layout shows the live time here and reopens the page.
    pageUi.lblSSLiveDatePhone->setParent(hBoxSSLive);
    live->addWidget(pageUi.lblSSLiveDatePhone, 1);
    // Changing a widget's parent hides it, so the label has to be shown again.
    pageUi.lblSSLiveDatePhone->show();
    col->addWidget(hBoxSSLive);
    // Stays collapsed until a schedule reply whose first item is live opens it.
    collapse(hBoxSSLive, false);

    lblOpenSoon = plain(body, "lblOpenSoon", title);
    lblOpenSoon->setText(text("lblOpenSoon", "Future Sessions"));
    lblOpenSoon->hide();
    col->addWidget(lblOpenSoon);
    // The chips wrap into rows, so that every start time of the day stays on screen.
    lstSSSTime = new QWidget(body);
    lstSSSTime->setObjectName(QStringLiteral("lstSSSTime"));
    auto *chipGrid = new QGridLayout(lstSSSTime);
    chipGrid->setContentsMargins(0, 0, 0, 0);
    chipGrid->setSpacing(px(6));
    col->addWidget(lstSSSTime);

    auto *current = new QWidget(body);
    auto *cur = new QHBoxLayout(current);
    cur->setContentsMargins(0, 0, 0, 0);
    lblCurSSSDate = plain(current, "lblCurSSSDate", title);
    imgSSSDot = plain(current, "imgSSSDot", QStringLiteral("color: #E02020; font-size: %1px;").arg(px(16)));
    imgSSSDot->setText(QStringLiteral("\u25CF"));
    lblSSSLive1 = plain(current, "lblSSSLive1", QStringLiteral("color: #E02020; font-weight: 600;"));
    lblSSSLive1->setText(text("lblSSSLive1", "LIVE"));
    cur->addWidget(lblCurSSSDate);
    cur->addWidget(imgSSSDot);
    cur->addWidget(lblSSSLive1);
    cur->addStretch(1);
    imgSSSDot->hide();
    lblSSSLive1->hide();
    col->addWidget(current);

    const QString dark = QStringLiteral("color: #1F2329; font-size: %1px;").arg(px(14));
    vboxSSSLivePanel1 = new QWidget(body);
    vboxSSSLivePanel1->setObjectName(QStringLiteral("vboxSSSLivePanel1"));
    auto *p1 = new QVBoxLayout(vboxSSSLivePanel1);
    p1->setContentsMargins(0, 0, 0, 0);
    auto *pics = new QHBoxLayout;
    imgSSSLiveMat = plain(vboxSSSLivePanel1, "imgSSSLiveMat");
    // The fixed size matters beyond the layout: setShortSessionDetailsData passes this label's
    // size() as the size to scale the picture to.
    imgSSSLiveMat->setFixedSize(px(320), px(200));
    imgSSSLiveMat->setStyleSheet(QStringLiteral("background: #E3E6EA;"));
    imgSSSLiveCon = plain(vboxSSSLivePanel1, "imgSSSLiveCon");
    imgSSSLiveCon->setFixedSize(px(90), px(90));
    pics->addWidget(imgSSSLiveMat);
    pics->addWidget(imgSSSLiveCon, 0, Qt::AlignBottom);
    pics->addStretch(1);
    p1->addLayout(pics);
    lblSSSLiveTopic = plain(vboxSSSLivePanel1, "lblSSSLiveTopic", title);
    lblSSSLiveCategory = plain(vboxSSSLivePanel1, "lblSSSLiveCategory", dark);
    lblSSSLiveCon = plain(vboxSSSLivePanel1, "lblSSSLiveCon", dark);
    txtSSSLiveIntro = plain(vboxSSSLivePanel1, "txtSSSLiveIntro", dark);
    for (QLabel *l : {lblSSSLiveTopic, lblSSSLiveCategory, lblSSSLiveCon, txtSSSLiveIntro})
        p1->addWidget(l);
    btnSSSWatch = new QPushButton(vboxSSSLivePanel1);
    btnSSSWatch->setObjectName(QStringLiteral("btnSSSWatch"));
    btnSSSWatch->setText(text("lblViewNow", "View NOw"));
    btnSSSWatch->setMinimumHeight(px(40));
    btnSSSWatch->setStyleSheet(QStringLiteral("QPushButton { background: #FF6600; color: white; border: none;"
                                              " border-radius: %1px; font-size: %2px; }"
                                              "QPushButton:disabled { background: #FFFFFF; color: #000000; }")
                                   .arg(px(6))
                                   .arg(px(18)));
    btnSSSWatch->hide();
    // The record is read at the time of the click, so the button follows whichever broadcast the
    // last details reply put into curSSSLiveDetails.
    connect(btnSSSWatch, &QPushButton::clicked, this,
            [this] { sendShortSessionPreviewData(curSSSLiveDetails, btnSSSWatch); });
    p1->addWidget(btnSSSWatch, 0, Qt::AlignLeft);
    auto *liveRow = new QHBoxLayout;
    ShortSessionDetails::Texts none;
    // These cards take the broadcasts after the first one, which fills the panel itself:
    // liveCards[0] shows item 1 and liveCards[2] shows item 3.
    for (int i = 1; i <= 3; ++i) {
        auto *card = new ShortSessionDetails(vboxSSSLivePanel1);
        card->setObjectName(QStringLiteral("cntrSSSD%1").arg(i));
        card->hide();
        connect(card, &ShortSessionDetails::btnClicked, this, &ShortSessions::shortSessionCardClicked);
        liveRow->addWidget(card);
        liveCards.append(card);
    }
    liveRow->addStretch(1);
    p1->addLayout(liveRow);
    col->addWidget(vboxSSSLivePanel1);
    collapse(vboxSSSLivePanel1, false);

    vboxSSSLivePanel2 = new QWidget(body);
    vboxSSSLivePanel2->setObjectName(QStringLiteral("vboxSSSLivePanel2"));
    auto *p2 = new QVBoxLayout(vboxSSSLivePanel2);
    p2->setContentsMargins(0, 0, 0, 0);
    // Cards are appended row by row, so the index in slotCards is the index of the item in the
    // reply. The second card of the second row is named cntrSSSD25 and sits at slotCards[4].
    for (int r = 0; r < 2; ++r) {
        auto *row = new QWidget(vboxSSSLivePanel2);
        row->setObjectName(r == 0 ? QStringLiteral("hboxcntrSSSD2123") : QStringLiteral("hboxcntrSSSD2456"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        for (int i = 1; i <= 3; ++i) {
            auto *card = new ShortSessionDetails(row);
            card->setObjectName(QStringLiteral("cntrSSSD2%1").arg(r * 3 + i));
            card->hide();
            connect(card, &ShortSessionDetails::btnClicked, this, &ShortSessions::shortSessionCardClicked);
            h->addWidget(card);
            slotCards.append(card);
        }
        h->addStretch(1);
        p2->addWidget(row);
        // Each row is collapsed by itself, so that a reply with three items or fewer leaves no gap
        // where the second row would be.
        collapse(row, false);
        (r == 0 ? hboxcntrSSSD2123 : hboxcntrSSSD2456) = row;
    }
    col->addWidget(vboxSSSLivePanel2);
    collapse(vboxSSSLivePanel2, false);
    col->addStretch(1);
}

// Turns a schedule reply into the live header and the start time chips, then requests the details
// of the first item. All state of the previous schedule is reset before the loop, so an empty
// reply leaves no chips and no chosen slot.
void ShortSessions::setShortSessionListData(const QString &reply)
{
    ensureShortSessionPage();
    const QJsonArray items = replyArray(reply);
    lblOpenSoon->show();
    selectedSSS = {};
    curSSSLive = {};
    shortSessionTimeList = {};
    bool nextDayUnmarked = true;
    for (int i = 0; i < items.size(); ++i) {
        QJsonObject item = items[i].toObject();
        const QString sessionTime = JsonReader::text(item, QStringLiteral("SessionTime")).trimmed();
        // The time is what follows the first blank: "Y/M/D 19:30" gives "19:30". A text without a
        // blank is kept whole.
        const int blank = sessionTime.indexOf(QLatin1Char(' '));
        const QString time = blank < 0 ? sessionTime : sessionTime.mid(blank + 1);
        // Only the first item can be the broadcast on the air. If it is live it goes into the
        // header and gets no chip; otherwise the header is emptied and the item continues below as
        // an ordinary start time.
        if (i == 0) {
            curSSSLive = item;
            const bool live = JsonReader::flag(item, QStringLiteral("IsLive"));
            pageUi.lblSSLiveDate->setText(live ? time : QString());
            pageUi.lblSSLiveDatePhone->setText(live ? time : QString());
            collapse(hBoxSSLive, live, px(50));
            collapse(lblSSLive, live, px(30));
            if (live)
                continue;
        }
        // Only the first chip with range "1" carries the next-day word, marking where the
        // following day begins; later ones show the bare time. A live first item has already left
        // the loop body and does not use up the mark.
        if (nextDayUnmarked && JsonReader::text(item, QStringLiteral("Range")) == QLatin1String("1")) {
            item.insert(QStringLiteral("time"), QString(text("lblNextDay", "Tomorrow") + time));
            nextDayUnmarked = false;
        } else {
            item.insert(QStringLiteral("time"), time);
        }
        shortSessionTimeList.append(item);
    }
    auto *grid = qobject_cast<QGridLayout *>(lstSSSTime->layout());
    // takeAt hands the layout item to the caller but does not delete its widget, so both are
    // deleted here. Otherwise old chips would stay visible under the new ones.
    while (QLayoutItem *item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const int chipWidth = px(120);
    // At a scale of 1 and a width of 800 this is (800 - 40) / (120 + 6), or 6 columns. The lower
    // bound of 1 keeps a very narrow window from causing a division by zero below.
    const int columns = qMax(1, (m_ctx.root.width() - px(40)) / (chipWidth + px(6)));
    for (int i = 0; i < shortSessionTimeList.size(); ++i) {
        auto *chip = new QPushButton(shortSessionTimeList[i].toObject().value(QStringLiteral("time")).toString(),
                                     lstSSSTime);
        chip->setObjectName(QStringLiteral("lstSSSTime_%1").arg(i));
        chip->setFixedWidth(chipWidth);
        chip->setMinimumHeight(px(40));
        chip->setStyleSheet(QStringLiteral("QPushButton { background: #000000; color: #FFFFFF; border: none;"
                                           " border-radius: %1px; padding: %2px; font-size: %3px; }")
                                .arg(px(6))
                                .arg(px(6))
                                .arg(px(15)));
        // The chip keeps an index, not a record. That holds because the chips and
        // shortSessionTimeList are replaced together in this method; changing the list alone would
        // make chips open the wrong slot.
        connect(chip, &QPushButton::clicked, this,
                [this, i] { getShortSessionDetailsByDate(shortSessionTimeList.at(i).toObject()); });
        // With 6 columns, chip 7 lands in row 1, column 1.
        grid->addWidget(chip, i / columns, i % columns, Qt::AlignLeft);
    }
    // The empty column after the last chip takes the surplus width, which keeps the chips packed
    // to the left.
    grid->setColumnStretch(columns, 1);
    // The first item is opened whether or not it is live. The spinner is then left to the details
    // request; with no items nothing else would end it, so it is removed here.
    if (!items.isEmpty())
        getShortSessionDetailsByDate(curSSSLive);
    else
        m_shell.removeSpinner();
}

// Makes the slot the chosen one, updates the heading and requests its details. It serves both the
// chips and the automatic opening after a schedule reply.
void ShortSessions::getShortSessionDetailsByDate(const QJsonObject &slot)
{
    ensureShortSessionPage();
    m_shell.showSpinner();
    // An empty record is turned away before selectedSSS changes, so the earlier choice and its
    // heading stay as they were.
    if (slot.isEmpty()) {
        m_shell.removeSpinner();
        return;
    }
    selectedSSS = slot;
    const QString sessionTime = JsonReader::text(slot, QStringLiteral("SessionTime")).trimmed();
    // "Y/M/D 19:30" becomes the path /reservation/info/Y-M-D/19/30. Repeated blanks are skipped,
    // and value() yields an empty string for a missing piece, where an index past the end would be
    // invalid.
    const QStringList dateTime = sessionTime.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList ymd = dateTime.value(0).split(QLatin1Char('/'));
    const QStringList hm = dateTime.value(1).split(QLatin1Char(':'));
    lblCurSSSDate->setText(sessionTime);
    const bool live = JsonReader::flag(slot, QStringLiteral("IsLive"));
    imgSSSDot->setVisible(live);
    lblSSSLive1->setVisible(live);
    // Each piece of the path percent-encoded: the reply's text never changes the path's shape.
    auto seg = [](const QString &s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); };
    const QString path = QStringLiteral("/reservation/info/") + seg(ymd.value(0)) + QLatin1Char('-') +
                         seg(ymd.value(1)) + QLatin1Char('-') + seg(ymd.value(2)) + QLatin1Char('/') +
                         seg(hm.value(0)) + QLatin1Char('/') + seg(hm.value(1));
    HttpParams params{{QStringLiteral("email"), m_member.memberUsername},
                      {QStringLiteral("password"), m_member.memberPassword},
                      {QStringLiteral("webSite"), m_ctx.device.siteName}};
    // The reply handler keeps its own copy of this number. If a second slot is chosen while the
    // first is loading, the counter moves from 1 to 2 and the reply to request 1 no longer
    // matches.
    const quint64 request = ++m_shortDetailsRequest;
    sendRequest(m_ctx.requests.shortSessionDetailsService, m_ctx.urls.shortSessionDetailsServiceURL,
                bookingBase() + path, params, [this, request](const QString &reply) {
                    // Details of a start time no longer chosen are dropped.
                    if (request == m_shortDetailsRequest)
                        setShortSessionDetailsData(reply);
                    Q_EMIT shortSessionsShown();
                }, [this](const HttpFault &) { Q_EMIT shortSessionsShown(); });
}

// Fills one card for either panel. Cards are reused between replies, and loading a picture
// withdraws the one the card was still waiting for, so a slow older picture cannot land on the new
// record.
void ShortSessions::showShortSessionCard(ShortSessionDetails *card, const QJsonObject &record)
{
    const bool branded = KavantConstants::PRODUCT_MODE == KavantConstants::PRODUCT_ZESTRA_SESSION;
    card->setShortSessionData(record, branded, JsonReader::flag(selectedSSS, QStringLiteral("IsLive")),
                              {text("lblBooking", "Book this session"),
                               text("lblAlreadyBooking", "This session already booked"),
                               text("lblViewNow", "View NOw")});
    const QString mat = JsonReader::text(record, QStringLiteral("MaterialImage"));
    // The consultant's picture comes under a different field name in branded mode.
    const QString con = JsonReader::text(record, branded ? QStringLiteral("ConsultantImage") : QStringLiteral("ConsultImage"));
    m_room.pictures->load(card->imgMat, mat, QSize(px(230), px(181)));
    m_room.pictures->load(card->imgCon, con, QSize(px(60), px(60)));
    // Three cards share a row: narrower cards on a narrow screen.
    card->setFixedWidth(qMin(px(294), (m_ctx.root.width() - px(48)) / 3));
    card->show();
}

// Shows the details of the chosen slot in one of two panels. Which one depends on selectedSSS and
// not on the reply, so it must run only for the latest request, as the check in
// getShortSessionDetailsByDate ensures.
void ShortSessions::setShortSessionDetailsData(const QString &reply)
{
    ensureShortSessionPage();
    const QJsonArray items = replyArray(reply);
    // Hidden first and shown again only when a live item arrives, so a reply without items offers
    // nothing to watch.
    btnSSSWatch->hide();
    const bool live = JsonReader::flag(selectedSSS, QStringLiteral("IsLive"));
    if (live) {
        // Cleared before the items are read, so the watch button cannot send the record of an
        // earlier broadcast.
        curSSSLiveDetails = {};
        collapse(vboxSSSLivePanel1, true);
        collapse(vboxSSSLivePanel2, false);
        for (ShortSessionDetails *c : liveCards)
            c->hide();
    } else {
        collapse(vboxSSSLivePanel1, false);
        collapse(vboxSSSLivePanel2, true);
        // All cards are hidden first because the loop shows only as many as there are items; a
        // shorter reply would otherwise leave cards of the last slot standing.
        for (ShortSessionDetails *c : slotCards)
            c->hide();
        collapse(hboxcntrSSSD2123, false);
        collapse(hboxcntrSSSD2456, false);
    }
    // The row's height is not scaled; a card drawn larger at the layout scale still fits.
    const int rowHeight = qMax(KavantConstants::SHORT_SESSION_PANEL_HEIGHT, slotCards[0]->height());
    for (int i = 0; i < items.size(); ++i) {
        QJsonObject item = items[i].toObject();
        QString topic = JsonReader::text(item, QStringLiteral("Topic"));
        const int br = topic.indexOf(QLatin1String("<br>"));
        // Only the first "<br>" is cut out, with nothing put in its place: "One<br>Two" becomes
        // "OneTwo". The shortened topic is written back so that the cards show the same text as
        // the panel.
        if (br >= 0)
            topic.remove(br, 4);
        item.insert(QStringLiteral("Topic"), topic);
        if (live) {
            btnSSSWatch->show();
            btnSSSWatch->setEnabled(true);
            // Item 0 fills the large panel and is the one the watch button sends; items 1 to 3 go
            // to the small cards, and later ones are not shown.
            if (i == 0) {
                curSSSLiveDetails = item;
                m_room.pictures->load(imgSSSLiveMat, JsonReader::text(item, QStringLiteral("MaterialImage")),
                                      imgSSSLiveMat->size());
                m_room.pictures->load(imgSSSLiveCon, JsonReader::text(item, QStringLiteral("ConsultImage")),
                                      imgSSSLiveCon->size());
                txtSSSLiveIntro->setText(JsonReader::text(item, QStringLiteral("Intro")));
                lblSSSLiveTopic->setText(topic);
                lblSSSLiveCategory->setText(JsonReader::text(item, QStringLiteral("Category")));
                lblSSSLiveCon->setText(JsonReader::text(item, QStringLiteral("Level")) + QLatin1Char(' ') +
                                       JsonReader::text(item, QStringLiteral("Consultant")));
            } else if (i <= 3) {
                showShortSessionCard(liveCards[i - 1], item);
            }
        } else if (i < 6) {
            showShortSessionCard(slotCards[i], item);
            // Item 0 opens the first row and item 3 the second, so two items show one row and four
            // items show both.
            if (i == 0)
                collapse(hboxcntrSSSD2123, true, rowHeight);
            if (i == 3)
                collapse(hboxcntrSSSD2456, true, rowHeight);
        }
    }
    // Ends the spinner started in getShortSessionDetailsByDate, also when the reply held no items.
    m_shell.removeSpinner();
}
