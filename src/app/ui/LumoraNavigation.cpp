// Moves between pages that are not a plain switch: the back button with its parent table, the top
// booking bar, the home exit of the classroom and the callbacks of the pages' questions.
#include "ui/Lumora.h"

#include "core/KavantConstants.h"
#include "ui/dialogs/MessagePanel.h"
#include "widgets/PopUpImage.h"

#include <QMouseEvent>

namespace {

// A tap on a plain container (the home topic tiles) as a page request.
class TapToPage : public QObject
{
public:
    // Parented to the application object, so each filter lives as long as m_app and needs no
    // delete of its own.
    TapToPage(Lumora *app, int page, int topic) : QObject(app), m_app(app), m_page(page), m_topic(topic) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *w = static_cast<QWidget *>(watched);
            auto *me = static_cast<QMouseEvent *>(event);
            // The position is local to the tile, so a press that is dragged off and released
            // outside does not count as a tap. A tap that does count is consumed here; all other
            // events go on to the tile.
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

} // namespace

// One step up the page tree, with no side effects. Repeated back steps follow the table: from the
// appraisal detail to the appraisal list, then to the member area, then home through the default.
int Lumora::parentMobilePage(int page) const
{
    using K = KavantConstants;
    switch (page) {
    case K::MOBILE_PAGE_RECORDING:
        // The one parent that depends on state: ambrelFlag picks the thumbnail page, otherwise the
        // recording goes back to the topic page.
        return ambrelFlag ? K::MOBILE_PAGE_RECORDING_VIDEO_THUMBNAIL : K::MOBILE_PAGE_DEMO;
    case K::MOBILE_PAGE_SESSION:
    case K::MOBILE_PAGE_SHORT_SESSION:
    case K::MOBILE_PAGE_ZS_ORDER_1TO1:
    case K::MOBILE_PAGE_ZS_ORDER_1TOM:
    case K::MOBILE_PAGE_ZS_ORDER_SPECIAL_NOW:
    case K::MOBILE_PAGE_ZS_STUDY_PLAN:
    case K::MOBILE_PAGE_APPRAISAL_LIST:
    case K::MOBILE_PAGE_REVIEW_LIST:
        return K::MOBILE_PAGE_MEMBER_AREA;
    case K::MOBILE_PAGE_CONSULTANT_INTRO:
    case K::MOBILE_PAGE_MATERIAL_VIEWER:
    case K::MOBILE_PAGE_VOCAB_VIEWER:
        return K::MOBILE_PAGE_SESSION;
    case K::MOBILE_PAGE_RECORDING_VIDEO_THUMBNAIL_INTRO:
        return K::MOBILE_PAGE_RECORDING_VIDEO_THUMBNAIL;
    case K::MOBILE_PAGE_APPRAISAL_DETAIL:
        return K::MOBILE_PAGE_APPRAISAL_LIST;
    case K::MOBILE_PAGE_REVIEW_VIDEO:
        return K::MOBILE_PAGE_REVIEW_LIST;
    default: // 1, 9, 10, 20, 0, 23, -1 and any other
        return K::MOBILE_PAGE_HOME;
    }
}

// On the classroom page, back never moves at once: it asks at most one question, in the order
// feedback, tips, exit, and returns. Any page change there is left to the answer's callback. Other
// pages go straight to their parent.
void Lumora::backToMobilePage()
{
    using K = KavantConstants;
    glowButton(ui.btnGoBack);

    if (curMobilePage == K::MOBILE_PAGE_KAVANT) {
        if (isFeedbackPending()) {
            if (neighbours.showFeedbackForm)
                neighbours.showFeedbackForm(Callback([this] {
                    // The hook is tested when the form calls back, not when it opens, because it
                    // is a separate hook from the one that shows the form.
                    if (neighbours.sendFeedbackCallBackFunc)
                        neighbours.sendFeedbackCallBackFunc();
                }));
            return;
        }
        // The order of the tests matters: each hook is checked for being set before it is called,
        // and checkIsNeedTipsWrite() runs only when canShowTips() has said yes. The demo product
        // calls neither.
        const bool tipsDue = K::PRODUCT_MODE != K::PRODUCT_DEMO && neighbours.canShowTips &&
                             neighbours.canShowTips() && neighbours.checkIsNeedTipsWrite &&
                             neighbours.checkIsNeedTipsWrite();
        if (tipsDue) {
            // Called before the dialog opens, so it does not depend on which button is chosen.
            if (neighbours.setHaveTips)
                neighbours.setHaveTips();
            showCusDialogFromTwoBtn(
                bundleText(QStringLiteral("lblTipsWriteRating")),
                [this] {
                    if (neighbours.confirmFeedback)
                        neighbours.confirmFeedback();
                },
                [this] {
                    if (neighbours.confirmNotFeedback)
                        neighbours.confirmNotFeedback();
                },
                bundleText(QStringLiteral("lblTipsBtnRightNowWrite")),
                bundleText(QStringLiteral("lblTipsBtnWaitWrite")));
            return;
        }
        // Only OK leaves the classroom. The cancel callback is empty, so declining runs nothing
        // here.
        showAlertMsg(bundleText(QStringLiteral("lblExitSession")),
                     Callback([this] { exitKavantFromBackBtnCallBackFunc(); }), {}, true);
        return;
    }

    // The detail page can refuse to be left. An unset checkIsExit counts as permission.
    if (curMobilePage == K::MOBILE_PAGE_APPRAISAL_DETAIL && neighbours.checkIsExit &&
        !neighbours.checkIsExit())
        return;

    resetAllPages();
    // curMobilePage is read after resetAllPages(), so the parent lookup relies on that call
    // leaving it as it was.
    gotoMobilePage(parentMobilePage(curMobilePage));
}

// The glow is optional, the page switch is not: a page without a case, such as
// MOBILE_PAGE_ORDER_1TOM_WIFI from btnReg1toM, is opened with no glow.
void Lumora::topBarButtonClicked(int page)
{
    using K = KavantConstants;
    QWidget *pressed = nullptr;
    switch (page) {
    case K::MOBILE_PAGE_ORDER_1TO1:
        pressed = pageUi.btnReg1to1;
        break;
    case K::MOBILE_PAGE_ORDER_SPECIAL:
        pressed = pageUi.btnRegSpecial;
        break;
    case K::MOBILE_PAGE_STUDY_PLAN:
        pressed = pageUi.btnRegStudy;
        break;
    case K::MOBILE_PAGE_SHORT_SESSION:
        // Two buttons ask for this page, btnRegShortSession and btnRefreshSSS, and the page number
        // does not tell which was pressed. The glow goes to the short-session bar in both cases.
        pressed = ui.hboxBarSSS;
        break;
    default:
        break;
    }
    if (pressed)
        glowButton(pressed);
    gotoMobilePage(page);
}

// Names its target itself instead of asking parentMobilePage(), which has no entry for the
// classroom and would answer with the home page.
void Lumora::exitKavantFromBackBtnCallBackFunc()
{
    resetAllPages();
    gotoMobilePage(KavantConstants::MOBILE_PAGE_MEMBER_AREA);
}

void Lumora::gotoOrder1ToMNow()
{
    gotoMobilePage(KavantConstants::MOBILE_PAGE_ZS_ORDER_1TOM_NOW);
}

// Asks first; gotoOrder1ToMNow() runs only from the OK callback.
void Lumora::oneOnMNow()
{
    showAlertMsg(bundleText(QStringLiteral("lblOneOnMNow")), Callback([this] { gotoOrder1ToMNow(); }), {},
                 true);
}

void Lumora::closeFirstReserveGiftPopUpForOneOnMNow(QObject *)
{
    // Dropping the stored connection makes this a one-time handler, so a later signal over it
    // cannot bring up the question again.
    disconnect(oneOnMNowGiftClose);
    oneOnMNow();
}

// The page buttons and tiles of the top bar and the home page, each to its page.
void Lumora::wirePageButtons()
{
    using K = KavantConstants;
    // Wiring of the page buttons.
    connect(ui.btnGoBack, &QPushButton::clicked, this, [this] { backToMobilePage(); });
    // The help button belongs to the help room, which opens its help form.
    connect(ui.btnGoTest, &QPushButton::clicked, this, [this] {
        // Tested at each click, so the hook may be set after the wiring is done.
        if (neighbours.mobileTestStart)
            neighbours.mobileTestStart();
    });
    // Several tiles share a page, as imgschedule and imgZSschedule do. The member tile asks for
    // the login page, not for MOBILE_PAGE_MEMBER_AREA. These tiles call gotoMobilePage() directly,
    // without a glow from here.
    const struct
    {
        Picture *tile;
        int page;
    } tiles[] = {
        {ui.imgMemberArea, K::MOBILE_PAGE_MEMBER_LOGIN}, {ui.img1on1, K::MOBILE_PAGE_ORDER_1TO1},
        {ui.img1on61, K::MOBILE_PAGE_ORDER_1TOM_WIFI},   {ui.imgss, K::MOBILE_PAGE_ORDER_SPECIAL},
        {ui.imgschedule, K::MOBILE_PAGE_STUDY_PLAN},     {ui.imgZSschedule, K::MOBILE_PAGE_STUDY_PLAN},
        {ui.imgsss, K::MOBILE_PAGE_SHORT_SESSION},       {ui.imgZS1on1, K::MOBILE_PAGE_ZS_ORDER_1TO1},
        {ui.imgZS1on61, K::MOBILE_PAGE_ZS_ORDER_1TOM},   {ui.imgZSssNow, K::MOBILE_PAGE_ZS_ORDER_SPECIAL_NOW},
        {ui.imgFeedback, K::MOBILE_PAGE_APPRAISAL_LIST}, {ui.imgZSFeedback, K::MOBILE_PAGE_APPRAISAL_LIST},
        {ui.imgReview, K::MOBILE_PAGE_REVIEW_LIST},      {ui.imgZSReview, K::MOBILE_PAGE_REVIEW_LIST},
    };
    // The page number is copied into the lambda because t and the table are gone by the time a
    // tile is clicked.
    for (const auto &t : tiles)
        connect(t.tile, &Picture::clicked, this, [this, page = t.page] { gotoMobilePage(page); });
    // Not in the table because it does not switch pages at once: the neighbour's hook takes the
    // click over when it is set, otherwise the question is asked directly.
    connect(ui.imgZS1on61Now, &Picture::clicked, this, [this] {
        if (neighbours.oneOnMNowFirstReserve)
            neighbours.oneOnMNowFirstReserve();
        else
            oneOnMNow();
    });
    // These go through topBarButtonClicked() rather than straight to the page, so that the pressed
    // control can glow.
    const struct
    {
        QPushButton *button;
        int page;
    } topBar[] = {
        {pageUi.btnReg1to1, K::MOBILE_PAGE_ORDER_1TO1},
        {pageUi.btnReg1toM, K::MOBILE_PAGE_ORDER_1TOM_WIFI},
        {pageUi.btnRegSpecial, K::MOBILE_PAGE_ORDER_SPECIAL},
        {pageUi.btnRegStudy, K::MOBILE_PAGE_STUDY_PLAN},
        {pageUi.btnRegShortSession, K::MOBILE_PAGE_SHORT_SESSION},
        {ui.btnRefreshSSS, K::MOBILE_PAGE_SHORT_SESSION},
    };
    for (const auto &b : topBar)
        connect(b.button, &QPushButton::clicked, this, [this, page = b.page] { topBarButtonClicked(page); });
    for (TapLabel *l : {pageUi.lblSSLiveDate, pageUi.lblSSLiveDatePhone})
        connect(l, &TapLabel::clicked, this,
                [this] { gotoMobilePage(KavantConstants::MOBILE_PAGE_SHORT_SESSION); });
    // The three pages opened from here on all have the session page as their parent in
    // parentMobilePage().
    connect(pageUi.btnConsultantIntro, &QPushButton::clicked, this,
            [this] { gotoMobilePage(KavantConstants::MOBILE_PAGE_CONSULTANT_INTRO); });
    connect(pageUi.btnMaterialPreview, &QPushButton::clicked, this,
            [this] { gotoMobilePage(KavantConstants::MOBILE_PAGE_MATERIAL_VIEWER); });
    connect(pageUi.btnVocabPreview, &QPushButton::clicked, this,
            [this] { gotoMobilePage(KavantConstants::MOBILE_PAGE_VOCAB_VIEWER); });
    // The home topic tiles: each a topic index, all to the topic page.
    int topic = 0;
    // The topic number is the tile's place among the direct child widgets: the first gets 0, the
    // second 1. Adding or reordering children of tileMainMenu therefore shifts the topics. Widgets
    // nested inside a tile are not counted.
    for (QWidget *tile : ui.tileMainMenu->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        tile->installEventFilter(new TapToPage(this, K::MOBILE_PAGE_DEMO, topic++));
}
