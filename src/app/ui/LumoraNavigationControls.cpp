// The page model's own controls: made with the application object, placed into their pages on
// the first page operation, and wired to the page switch.
#include "ui/Lumora.h"

#include "core/KavantConstants.h"
#include "ui/dialogs/MessagePanel.h"
#include "ui/pages/PageIcons.h"
#include "widgets/LumoraStyle.h"
#include "widgets/PopUpImage.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScroller>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The core layout gives every bar the full top strip on each resize; a bar that lives inside a
// page's layout is handed back to that layout afterwards.
class KeepInLayout : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            auto *w = static_cast<QWidget *>(watched);
            if (QWidget *p = w->parentWidget(); p && p->layout())
                p->layout()->update();
        }
        return false;
    }
};

// A tap on a plain container (the home topic tiles) as a page request.
class TapToPage : public QObject
{
public:
    TapToPage(Lumora *app, int page, int topic) : QObject(app), m_app(app), m_page(page), m_topic(topic) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *w = static_cast<QWidget *>(watched);
            auto *me = static_cast<QMouseEvent *>(event);
            if (w->rect().contains(me->position().toPoint())) {
                m_app->gotoMobilePage(m_page, m_topic);
                return true;
            }
        }
        return false;
    }

private:
    Lumora *m_app;
    int m_page;
    int m_topic;
};

QPushButton *squareButton(QPushButton *b, double side, const QString &icon)
{
    b->setFixedSize(qRound(side), qRound(side));
    b->setIcon(PageIcons::icon(icon));
    b->setIconSize(QSize(qRound(side * 0.55), qRound(side * 0.55)));
    b->setFlat(true);
    b->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"
                                    "QPushButton:pressed { background: rgba(0,0,0,40); }"));
    return b;
}

QVBoxLayout *pageColumn(QWidget *page)
{
    if (auto *existing = qobject_cast<QVBoxLayout *>(page->layout()))
        return existing;
    if (page->layout())
        return nullptr;
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(16, 12, 16, 12);
    v->setSpacing(10);
    return v;
}

} // namespace

void Lumora::makePageControls()
{
#define LUMORA_MAKE_PAGE_CONTROL(T, name)                                                                    \
    name = new T(nullptr);                                                                                   \
    name->setParent(this);                                                                                   \
    name->setObjectName(QStringLiteral(#name));                                                              \
    name->hide();
    LUMORA_PAGE_MODEL_CONTROLS(LUMORA_MAKE_PAGE_CONTROL)
#undef LUMORA_MAKE_PAGE_CONTROL
}

void Lumora::raiseOverlays()
{
    pnlSpinner->raise();
    pnlAlertMsg->raise();
    firstReserveGiftPopUp->raise();
}

void Lumora::placePageControls()
{
    using K = KavantConstants;
    if (pageControlsPlaced || !hboxMenuBar)
        return;
    pageControlsPlaced = true;
    const double phone = dpiRate * boardRatePhone;
    const double square = 40 * phone;
    auto *keep = new KeepInLayout(this);

    // Top bar: back on the left, the session bar and the page's buttons on the right.
    if (auto *bar = qobject_cast<QHBoxLayout *>(hboxMenuBar->layout())) {
        btnGoBack->setParent(hboxMenuBar);
        squareButton(btnGoBack, square, QStringLiteral("back"));
        bar->insertWidget(0, btnGoBack);
        lblPageNumDisplay->setParent(hboxMenuBar);
        lblPageNumDisplay->setProperty("role", QStringLiteral("onbar"));
        bar->addWidget(lblPageNumDisplay);
        hboxBarSession->setParent(hboxMenuBar);
        hboxBarSession->setAttribute(Qt::WA_StyledBackground, false);
        hboxBarSession->installEventFilter(keep);
        bar->addWidget(hboxBarSession);
        // The class view's own buttons stay in the top bar: playback shows them without the
        // class bar.
        for (QWidget *w :
             {static_cast<QWidget *>(imgFullScreen), static_cast<QWidget *>(imgRsestScreen),
              static_cast<QWidget *>(btnPhoneWBFullScreen), static_cast<QWidget *>(btnPhoneWBChat),
              static_cast<QWidget *>(btnMuteMic), static_cast<QWidget *>(btnGoRefresh),
              static_cast<QWidget *>(btnHelp), static_cast<QWidget *>(btnGoTest)}) {
            w->setParent(hboxMenuBar);
            bar->addWidget(w);
        }
        for (Picture *p : {imgFullScreen, imgRsestScreen})
            p->setFixedSize(qRound(square), qRound(square));
        squareButton(btnPhoneWBFullScreen, square, QStringLiteral("fullScreen"));
        squareButton(btnPhoneWBChat, square, QStringLiteral("chat"));
        squareButton(btnGoTest, square, QStringLiteral("headphone"));
        squareButton(btnGoRefresh, square, QStringLiteral("back"));
        btnHelp->setFlat(true);
    }
    auto *session = new QHBoxLayout(hboxBarSession);
    session->setContentsMargins(0, 0, 0, 0);
    session->addStretch(1);
    btnLogout->setParent(hboxBarSession);
    squareButton(btnLogout, square, QStringLiteral("logout"));
    session->addWidget(btnLogout);

    // Class view: the class bar above the video column and the whiteboard.
    for (QWidget *w : {static_cast<QWidget *>(rbEveryOne), static_cast<QWidget *>(rbEveryIT),
                       static_cast<QWidget *>(btnVideo), pnChatMessage, vboxLeftSide, wbCntrForm})
        w->setParent(vboxKavant);
    if (!vboxKavant->layout()) {
        auto *v = new QVBoxLayout(vboxKavant);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        hboxBarClass->setAttribute(Qt::WA_StyledBackground);
        hboxBarClass->setProperty("role", QStringLiteral("topbar"));
        hboxBarClass->setFixedHeight(qRound(square));
        auto *classBar = new QHBoxLayout(hboxBarClass);
        classBar->setContentsMargins(8, 0, 8, 0);
        wifiStatus->setParent(hboxBarClass);
        wifiStatus->setFixedSize(qRound(square * 0.7), qRound(square * 0.7));
        classBar->addWidget(wifiStatus);
        classBar->addStretch(1);
        v->addWidget(hboxBarClass);
        auto *body = new QHBoxLayout;
        body->setSpacing(0);
        vboxLeftSide->setFixedWidth(qRound(280 * dpiRate));
        body->addWidget(vboxLeftSide);
        body->addWidget(whiteboard, 1);
        v->addLayout(body, 1);
    }

    // Session page: its three page buttons in a row of their own along the bottom, above the
    // intro card that the enter-session feature lays out.
    auto *sessionButtons = new QWidget(vboxSession);
    sessionButtons->setObjectName(QStringLiteral("hboxSessionPageButtons"));
    auto *sb = new QHBoxLayout(sessionButtons);
    sb->setContentsMargins(16, 8, 16, 16);
    for (QPushButton *b : {btnConsultantIntro, btnMaterialPreview, btnVocabPreview}) {
        b->setParent(sessionButtons);
        b->setProperty("role", QStringLiteral("primary"));
        b->setMinimumHeight(qRound(square));
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        b->show();
        sb->addWidget(b);
    }
    btnConsultantIntro->setProperty("bundleKey", QStringLiteral("btnConsultantIntro"));
    btnReg1to1->setProperty("bundleKey", QStringLiteral("lbl1to1"));
    btnReg1toM->setProperty("bundleKey", QStringLiteral("lbl1toM"));
    btnRegSpecial->setProperty("bundleKey", QStringLiteral("btnRegSpecial"));
    btnRegStudy->setProperty("bundleKey", QStringLiteral("btnRegStudy"));
    btnRegShortSession->setProperty("bundleKey", QStringLiteral("btnRegShortSession"));
    btnMaterialPreview->setProperty("bundleKey", QStringLiteral("btnMaterialPreview"));
    btnVocabPreview->setProperty("bundleKey", QStringLiteral("btnVocabPreview"));
    sessionButtons->show();
    class BottomRow : public QObject
    {
    public:
        BottomRow(QWidget *row, QObject *parent) : QObject(parent), m_row(row) {}
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
                auto *page = static_cast<QWidget *>(watched);
                const int h = m_row->sizeHint().height();
                m_row->setGeometry(0, qMax(0, page->height() - h), page->width(), h);
                m_row->raise();
            }
            return false;
        }

    private:
        QWidget *m_row;
    };
    vboxSession->installEventFilter(new BottomRow(sessionButtons, this));

    // Booking lists, by date and by slot.
    if (QVBoxLayout *v = pageColumn(vboxZestra1ToMSession)) {
        for (QLabel *l : {lblZestraSession1ToM, lblSelZS1ToMDate}) {
            l->setParent(vboxZestra1ToMSession);
            l->setWordWrap(true);
            v->addWidget(l);
        }
        lblZestraSession1ToM->setProperty("role", QStringLiteral("title"));
        lblZestraSession1ToM->show();
        v->addStretch(1);
    }
    if (QVBoxLayout *v = pageColumn(vboxShortSession)) {
        v->setContentsMargins(0, 0, 0, 0);
        hboxBarSSS->setParent(vboxShortSession);
        hboxBarSSS->installEventFilter(keep);
        auto *sss = new QHBoxLayout(hboxBarSSS);
        sss->setContentsMargins(12, 0, 12, 0);
        lblSSLiveDate->setParent(hboxBarSSS);
        lblSSLiveDate->setProperty("role", QStringLiteral("onbar"));
        lblSSLiveDate->show();
        sss->addWidget(lblSSLiveDate, 1);
        btnRefreshSSS->setParent(hboxBarSSS);
        squareButton(btnRefreshSSS, square, QStringLiteral("back"));
        btnRefreshSSS->show();
        sss->addWidget(btnRefreshSSS);
        v->addWidget(hboxBarSSS);
        vboxShortSessionPhone->setParent(vboxShortSession);
        auto *phoneCol = new QVBoxLayout(vboxShortSessionPhone);
        lblSSLiveDatePhone->setParent(vboxShortSessionPhone);
        lblSSLiveDatePhone->show();
        phoneCol->addWidget(lblSSLiveDatePhone);
        v->addWidget(vboxShortSessionPhone);
        v->addStretch(1);
    }

    // Library: thumbnails with the page-dot row, and one video's intro.
    if (QVBoxLayout *v = pageColumn(grpRecordingList)) {
        ipRecordingList->setParent(grpRecordingList);
        v->addWidget(ipRecordingList, 1);
        piWhiteboard->setParent(grpRecordingList);
        piWhiteboard->setFixedHeight(qRound(12 * phone));
        v->addWidget(piWhiteboard);
    }
    if (QVBoxLayout *v = pageColumn(vboxVideoThumbNailIntro)) {
        imgVideoThumbNailTitle->setParent(vboxVideoThumbNailIntro);
        imgVideoThumbNailTitle->setMinimumHeight(qRound(180 * dpiRate));
        imgVideoThumbNailTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        imgVideoThumbNailTitle->setStyleSheet(QStringLiteral("background: #E3E6EA;"));
        txtSessionTitle->setProperty("role", QStringLiteral("title"));
        for (QLabel *l :
             {imgVideoThumbNailTitle, txtSessionTitle, lblSessionConsultantName, txtSessionInfo}) {
            l->setParent(vboxVideoThumbNailIntro);
            l->setWordWrap(true);
            if (l != imgVideoThumbNailTitle)
                l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            l->show();
            v->addWidget(l);
        }
        v->addStretch(1);
        imgVideoThumbNailBtnPlay->setParent(vboxVideoThumbNailIntro);
        v->addWidget(imgVideoThumbNailBtnPlay, 0, Qt::AlignHCenter);
    }

    // The top booking bar (tablet layout; on phones the bar has no width).
    auto *reg = new QHBoxLayout(hboxBarReg);
    reg->setContentsMargins(0, 0, 0, 0);
    for (QPushButton *b : {btnReg1to1, btnReg1toM, btnRegSpecial, btnRegStudy, btnRegShortSession}) {
        b->setParent(hboxBarReg);
        b->show();
        reg->addWidget(b);
    }

    for (QWidget *list : {vboxZestraSession, vboxStudyPlan, vboxClassReview, ipRecordingList})
        QScroller::grabGesture(list, QScroller::LeftMouseButtonGesture);

    // Roles were given after the style sheet first saw these controls.
    for (QWidget *w : findChildren<QWidget *>()) {
        if (w->property("role").isValid()) {
            w->style()->unpolish(w);
            w->style()->polish(w);
        }
    }

    // Wiring of the page buttons.
    connect(btnGoBack, &QPushButton::clicked, this, [this] { backToMobilePage(); });
    const struct
    {
        Picture *tile;
        int page;
    } tiles[] = {
        {imgMemberArea, K::MOBILE_PAGE_MEMBER_LOGIN}, {img1on1, K::MOBILE_PAGE_ORDER_1TO1},
        {img1on61, K::MOBILE_PAGE_ORDER_1TOM_WIFI},   {imgss, K::MOBILE_PAGE_ORDER_SPECIAL},
        {imgschedule, K::MOBILE_PAGE_STUDY_PLAN},     {imgZSschedule, K::MOBILE_PAGE_STUDY_PLAN},
        {imgsss, K::MOBILE_PAGE_SHORT_SESSION},       {imgZS1on1, K::MOBILE_PAGE_ZS_ORDER_1TO1},
        {imgZS1on61, K::MOBILE_PAGE_ZS_ORDER_1TOM},   {imgZSssNow, K::MOBILE_PAGE_ZS_ORDER_SPECIAL_NOW},
        {imgFeedback, K::MOBILE_PAGE_APPRAISAL_LIST}, {imgZSFeedback, K::MOBILE_PAGE_APPRAISAL_LIST},
        {imgReview, K::MOBILE_PAGE_REVIEW_LIST},      {imgZSReview, K::MOBILE_PAGE_REVIEW_LIST},
    };
    for (const auto &t : tiles)
        connect(t.tile, &Picture::clicked, this, [this, page = t.page] { gotoMobilePage(page); });
    connect(imgZS1on61Now, &Picture::clicked, this, [this] {
        if (neighbours.oneOnMNowFirstReserve)
            neighbours.oneOnMNowFirstReserve();
        else
            oneOnMNow();
    });
    const struct
    {
        QPushButton *button;
        int page;
    } topBar[] = {
        {btnReg1to1, K::MOBILE_PAGE_ORDER_1TO1},
        {btnReg1toM, K::MOBILE_PAGE_ORDER_1TOM_WIFI},
        {btnRegSpecial, K::MOBILE_PAGE_ORDER_SPECIAL},
        {btnRegStudy, K::MOBILE_PAGE_STUDY_PLAN},
        {btnRegShortSession, K::MOBILE_PAGE_SHORT_SESSION},
        {btnRefreshSSS, K::MOBILE_PAGE_SHORT_SESSION},
    };
    for (const auto &b : topBar)
        connect(b.button, &QPushButton::clicked, this, [this, page = b.page] { topBarButtonClicked(page); });
    for (TapLabel *l : {lblSSLiveDate, lblSSLiveDatePhone})
        connect(l, &TapLabel::clicked, this,
                [this] { gotoMobilePage(KavantConstants::MOBILE_PAGE_SHORT_SESSION); });
    connect(btnConsultantIntro, &QPushButton::clicked, this,
            [this] { gotoMobilePage(KavantConstants::MOBILE_PAGE_CONSULTANT_INTRO); });
    connect(btnMaterialPreview, &QPushButton::clicked, this,
            [this] { gotoMobilePage(KavantConstants::MOBILE_PAGE_MATERIAL_VIEWER); });
    connect(btnVocabPreview, &QPushButton::clicked, this,
            [this] { gotoMobilePage(KavantConstants::MOBILE_PAGE_VOCAB_VIEWER); });
    // The home topic tiles: each a topic index, all to the topic page.
    int topic = 0;
    for (QWidget *tile : tileMainMenu->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        tile->installEventFilter(new TapToPage(this, K::MOBILE_PAGE_DEMO, topic++));
    // Until the lesson lists read these replies, a reply ends the wait.
    for (HttpService *list : {shortSessionListService, zestraSession1ToMListService})
        connect(list, &RequestObject::result, this, [this](const QString &, quint64) { removeSpinner(); });
    for (HttpService *list : {shortSessionListService, zestraSession1ToMListService})
        connect(list, &RequestObject::fault, this,
                [this](const HttpFault &f, quint64) { handleHttpServiceFault(f); });
}
