// The page model's own controls: made with the application object, placed into their pages on
// the first page operation, and wired to the page switch.
#include "ui/Lumora.h"

#include "ui/ClassViewToggles.h"

#include "core/KavantConstants.h"
#include "ui/dialogs/MessagePanel.h"
#include "ui/pages/PageIcons.h"
#include "widgets/ButtonSkins.h"
#include "widgets/LumoraStyle.h"
#include "widgets/PopUpImage.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScroller>
#include <QStyle>
#include <QVBoxLayout>

#include <type_traits>

namespace {

// Marks a bundle key kept in a table, so the bundle check finds it.
constexpr const char *bundleKey(const char *key)
{
    return key;
}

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

// A page container shown by other means than the page switch gets the pages' controls first.
class PlaceOnShow : public QObject
{
public:
    explicit PlaceOnShow(Lumora *app) : QObject(app), m_app(app) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            m_app->placePageControls();
        return false;
    }

private:
    Lumora *m_app;
};

QPushButton *squareButton(QPushButton *b, double side, const QString &icon)
{
    b->setFixedSize(qRound(side), qRound(side));
    b->setIcon(PageIcons::icon(icon));
    b->setIconSize(QSize(qRound(side * 0.55), qRound(side * 0.55)));
    b->setFlat(true);
    b->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
    if (!b->findChild<ImageButtonSkin *>(QString(), Qt::FindDirectChildrenOnly))
        new ImageButtonSkin(b);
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

// The top bar's own and the page buttons; the others come with the pages.
void Lumora::makePageControls()
{
    makePageModelControls(true);
}

namespace {

// Named lines show bundle texts and texts from replies and peers: as text, never as markup.
template <typename T> void plainIfLabel(T *w)
{
    if constexpr (std::is_base_of_v<QLabel, T>)
        w->setTextFormat(Qt::PlainText);
}

} // namespace

void Lumora::makePageModelControls(bool home)
{
#define LUMORA_MAKE_PAGE_CONTROL(T, name, ...)                                                               \
    if (LUMORA_IS_HOME(__VA_ARGS__) == home) {                                                               \
        pageUi.name = new T(nullptr);                                                                        \
        pageUi.name->setParent(this);                                                                        \
        pageUi.name->setObjectName(QStringLiteral(#name));                                                   \
        plainIfLabel(builtControl(pageUi.name));                                                             \
        pageUi.name->hide();                                                                                 \
    }
    LUMORA_PAGE_MODEL_CONTROLS(LUMORA_MAKE_PAGE_CONTROL)
#undef LUMORA_MAKE_PAGE_CONTROL
}

// The top bar and the wiring of every page button: what the home page needs.
void Lumora::placeTopBarControls()
{
    if (m_topBarPlaced || !ui.hboxMenuBar)
        return;
    m_topBarPlaced = true;
    const double phone = dpiRate * boardRatePhone;
    const double square = 40 * phone;
    auto *keep = new KeepInLayout(this);

    // Top bar: back on the left, the session bar and the page's buttons on the right.
    if (auto *bar = qobject_cast<QHBoxLayout *>(ui.hboxMenuBar->layout())) {
        ui.btnGoBack->setParent(ui.hboxMenuBar);
        squareButton(ui.btnGoBack, square, QStringLiteral("back"));
        bar->insertWidget(0, ui.btnGoBack);
        ui.lblPageNumDisplay->setParent(ui.hboxMenuBar);
        ui.lblPageNumDisplay->setProperty("role", QStringLiteral("onbar"));
        bar->addWidget(ui.lblPageNumDisplay);
        ui.hboxBarSession->setParent(ui.hboxMenuBar);
        ui.hboxBarSession->setAttribute(Qt::WA_StyledBackground, false);
        ui.hboxBarSession->installEventFilter(keep);
        bar->addWidget(ui.hboxBarSession);
        // The class view's own buttons stay in the top bar: playback shows them without the
        // class bar.
        for (QWidget *w :
             {static_cast<QWidget *>(pageUi.imgFullScreen), static_cast<QWidget *>(pageUi.imgRsestScreen),
              static_cast<QWidget *>(pageUi.btnPhoneWBFullScreen), static_cast<QWidget *>(ui.btnPhoneWBChat),
              static_cast<QWidget *>(ui.btnMuteMic), static_cast<QWidget *>(ui.btnGoRefresh),
              static_cast<QWidget *>(ui.btnHelp), static_cast<QWidget *>(ui.btnGoTest)}) {
            w->setParent(ui.hboxMenuBar);
            bar->addWidget(w);
        }
        for (Picture *p : {pageUi.imgFullScreen, pageUi.imgRsestScreen})
            p->setFixedSize(qRound(square), qRound(square));
        squareButton(pageUi.btnPhoneWBFullScreen, square, QStringLiteral("fullScreen"));
        squareButton(ui.btnPhoneWBChat, square, QStringLiteral("chat"));
        squareButton(ui.btnMuteMic, square, QStringLiteral("iconMicOn"));
        squareButton(ui.btnGoTest, square, QStringLiteral("headphone"));
        squareButton(ui.btnGoRefresh, square, QStringLiteral("back"));
        squareButton(ui.btnHelp, square, QStringLiteral("iconBtnHelp2x"));
        for (QPushButton *b : {ui.btnTalkToConsultant, ui.btnTalkToCustSup})
            new TransparentBackgroundLinkButtonSkin(b);
    }
    // Each picture button says what it does.
    const struct
    {
        QWidget *control;
        const char *key;
    } tips[] = {
        {ui.btnGoBack, bundleKey("lblTipBack")},
        {ui.btnGoTest, bundleKey("lblTipSelfTest")},
        {ui.btnPhoneWBChat, bundleKey("lblTipChatVideo")},
        {pageUi.btnPhoneWBFullScreen, bundleKey("lblTipFullScreen")},
        {pageUi.imgFullScreen, bundleKey("lblTipFullScreen")},
        {pageUi.imgRsestScreen, bundleKey("lblTipResetBoard")},
        {ui.btnMuteMic, bundleKey("lblTipMute")},
        {ui.btnGoRefresh, bundleKey("lblTipRefresh")},
        {ui.btnHelp, bundleKey("lblTipHelp")},
        {pageUi.btnLogout, bundleKey("lblTipLogout")},
        {ui.btnRefreshSSS, bundleKey("lblTipRefresh")},
    };
    for (const auto &t : tips)
        setBundleToolTip(t.control, QString::fromLatin1(t.key));
    auto *session = new QHBoxLayout(ui.hboxBarSession);
    session->setContentsMargins(0, 0, 0, 0);
    session->addStretch(1);
    pageUi.btnLogout->setParent(ui.hboxBarSession);
    squareButton(pageUi.btnLogout, square, QStringLiteral("logout"));
    session->addWidget(pageUi.btnLogout);

    // The one role given here came after the style sheet first saw the control; the others
    // were given when the controls were made, before any polish.
    ui.lblPageNumDisplay->style()->unpolish(ui.lblPageNumDisplay);
    ui.lblPageNumDisplay->style()->polish(ui.lblPageNumDisplay);

    // The navigation wires the page buttons now that they are there.
    Q_EMIT pageButtonsMade();
    // The pages' containers, when built, place the pages' controls on their first show.
    if (ui.pages.isBuilt())
        installPlaceOnShow();
    // The short-session schedule and the branded grid's list belong to the lessons feature, which
    // takes their replies and faults.
}

// Once both the top bar and the pages are there: a page shown by other means than the page
// switch gets the pages' controls first.
void Lumora::installPlaceOnShow()
{
    if (!pageControlsPlaced) {
        m_placeOnShow = new PlaceOnShow(this);
        for (QWidget *page : deferredPages())
            page->installEventFilter(m_placeOnShow);
    }
}

// The containers whose controls the first page other than home brings.
QList<QWidget *> Lumora::deferredPages() const
{
    return {ui.vboxKavant,       ui.vboxSession,    ui.vboxZestra1ToMSession,   ui.vboxShortSession,
            ui.grpRecordingList, ui.hboxBarReg,     ui.vboxVideoThumbNailIntro, ui.vboxZestraSession,
            ui.vboxStudyPlan,    ui.vboxClassReview};
}

// The other pages' controls, placed before the first page other than home is shown.
void Lumora::placePageControls()
{
    if (pageControlsPlaced || !ui.hboxMenuBar)
        return;
    placeTopBarControls();
    pageControlsPlaced = true;
    delete m_placeOnShow;
    m_placeOnShow = nullptr;
    const double phone = dpiRate * boardRatePhone;
    const double square = 40 * phone;
    auto *keep = new KeepInLayout(this);

    // Class view: the class bar above the video column and the whiteboard.
    for (QWidget *w : std::initializer_list<QWidget *>{
             static_cast<QWidget *>(pageUi.rbEveryOne), static_cast<QWidget *>(pageUi.rbEveryIT),
             static_cast<QWidget *>(pageUi.btnVideo), pageUi.pnChatMessage, pageUi.vboxLeftSide,
             pageUi.wbCntrForm})
        w->setParent(ui.vboxKavant);
    if (!ui.vboxKavant->layout()) {
        auto *v = new QVBoxLayout(ui.vboxKavant);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        ui.hboxBarClass->setAttribute(Qt::WA_StyledBackground);
        ui.hboxBarClass->setProperty("role", QStringLiteral("topbar"));
        ui.hboxBarClass->setFixedHeight(qRound(square));
        auto *classBar = new QHBoxLayout(ui.hboxBarClass);
        classBar->setContentsMargins(8, 0, 8, 0);
        pageUi.wifiStatus->setParent(ui.hboxBarClass);
        pageUi.wifiStatus->setFixedSize(qRound(square * 0.7), qRound(square * 0.7));
        setBundleToolTip(pageUi.wifiStatus, QStringLiteral("lblTipNetwork"));
        classBar->addWidget(pageUi.wifiStatus);
        classBar->addStretch(1);
        v->addWidget(ui.hboxBarClass);
        auto *body = new QHBoxLayout;
        body->setSpacing(0);
        pageUi.vboxLeftSide->setFixedWidth(qRound(280 * dpiRate));
        if (!pageUi.vboxLeftSide->layout()) {
            auto *left = new QVBoxLayout(pageUi.vboxLeftSide);
            left->setContentsMargins(0, 0, 0, 0);
            QWidget *participants = classroom().participants().participantPanel();
            participants->setParent(pageUi.vboxLeftSide);
            left->addWidget(participants, 1);
            participants->show();
        }
        body->addWidget(pageUi.vboxLeftSide);
        body->addWidget(ui.whiteboard, 1);
        v->addLayout(body, 1);
        m_toggles->placeShellToggles();
    }

    // Session page: its three page buttons in a row of their own along the bottom, above the
    // intro card that the enter-session feature lays out.
    auto *sessionButtons = new QWidget(ui.vboxSession);
    sessionButtons->setObjectName(QStringLiteral("hboxSessionPageButtons"));
    auto *sb = new QHBoxLayout(sessionButtons);
    sb->setContentsMargins(16, 8, 16, 16);
    for (QPushButton *b : {pageUi.btnConsultantIntro, pageUi.btnMaterialPreview, pageUi.btnVocabPreview}) {
        b->setParent(sessionButtons);
        b->setProperty("role", QStringLiteral("primary"));
        b->setMinimumHeight(qRound(square));
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        b->show();
        sb->addWidget(b);
    }
    pageUi.btnConsultantIntro->setProperty("bundleKey", QStringLiteral("btnConsultantIntro"));
    pageUi.btnReg1to1->setProperty("bundleKey", QStringLiteral("lbl1to1"));
    pageUi.btnReg1toM->setProperty("bundleKey", QStringLiteral("lbl1toM"));
    pageUi.btnRegSpecial->setProperty("bundleKey", QStringLiteral("btnRegSpecial"));
    pageUi.btnRegStudy->setProperty("bundleKey", QStringLiteral("btnRegStudy"));
    pageUi.btnRegShortSession->setProperty("bundleKey", QStringLiteral("btnRegShortSession"));
    pageUi.btnMaterialPreview->setProperty("bundleKey", QStringLiteral("btnMaterialPreview"));
    pageUi.btnVocabPreview->setProperty("bundleKey", QStringLiteral("btnVocabPreview"));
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
    ui.vboxSession->installEventFilter(new BottomRow(sessionButtons, this));

    // Booking lists, by date and by slot.
    if (QVBoxLayout *v = pageColumn(ui.vboxZestra1ToMSession)) {
        for (QLabel *l : {pageUi.lblZestraSession1ToM, pageUi.lblSelZS1ToMDate}) {
            l->setParent(ui.vboxZestra1ToMSession);
            l->setWordWrap(true);
            v->addWidget(l);
        }
        pageUi.lblZestraSession1ToM->setProperty("role", QStringLiteral("title"));
        pageUi.lblZestraSession1ToM->show();
        v->addStretch(1);
    }
    if (QVBoxLayout *v = pageColumn(ui.vboxShortSession)) {
        v->setContentsMargins(0, 0, 0, 0);
        ui.hboxBarSSS->setParent(ui.vboxShortSession);
        ui.hboxBarSSS->installEventFilter(keep);
        auto *sss = new QHBoxLayout(ui.hboxBarSSS);
        sss->setContentsMargins(12, 0, 12, 0);
        pageUi.lblSSLiveDate->setParent(ui.hboxBarSSS);
        pageUi.lblSSLiveDate->setProperty("role", QStringLiteral("onbar"));
        pageUi.lblSSLiveDate->show();
        sss->addWidget(pageUi.lblSSLiveDate, 1);
        ui.btnRefreshSSS->setParent(ui.hboxBarSSS);
        squareButton(ui.btnRefreshSSS, square, QStringLiteral("back"));
        ui.btnRefreshSSS->show();
        sss->addWidget(ui.btnRefreshSSS);
        v->addWidget(ui.hboxBarSSS);
        pageUi.vboxShortSessionPhone->setParent(ui.vboxShortSession);
        auto *phoneCol = new QVBoxLayout(pageUi.vboxShortSessionPhone);
        pageUi.lblSSLiveDatePhone->setParent(pageUi.vboxShortSessionPhone);
        pageUi.lblSSLiveDatePhone->show();
        phoneCol->addWidget(pageUi.lblSSLiveDatePhone);
        v->addWidget(pageUi.vboxShortSessionPhone);
        v->addStretch(1);
    }

    // Library: thumbnails with the page-dot row, and one video's intro.
    if (QVBoxLayout *v = pageColumn(ui.grpRecordingList)) {
        pageUi.ipRecordingList->setParent(ui.grpRecordingList);
        v->addWidget(pageUi.ipRecordingList, 1);
        pageUi.piWhiteboard->setParent(ui.grpRecordingList);
        pageUi.piWhiteboard->setFixedHeight(qRound(12 * phone));
        v->addWidget(pageUi.piWhiteboard);
    }
    if (QVBoxLayout *v = pageColumn(ui.vboxVideoThumbNailIntro)) {
        pageUi.imgVideoThumbNailTitle->setParent(ui.vboxVideoThumbNailIntro);
        pageUi.imgVideoThumbNailTitle->setMinimumHeight(qRound(180 * dpiRate));
        pageUi.imgVideoThumbNailTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        pageUi.imgVideoThumbNailTitle->setStyleSheet(QStringLiteral("background: #E3E6EA;"));
        pageUi.txtSessionTitle->setProperty("role", QStringLiteral("title"));
        for (QLabel *l : {pageUi.imgVideoThumbNailTitle, pageUi.txtSessionTitle,
                          pageUi.lblSessionConsultantName, pageUi.txtSessionInfo}) {
            l->setParent(ui.vboxVideoThumbNailIntro);
            l->setWordWrap(true);
            if (l != pageUi.imgVideoThumbNailTitle)
                l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            l->show();
            v->addWidget(l);
        }
        v->addStretch(1);
        ui.imgVideoThumbNailBtnPlay->setParent(ui.vboxVideoThumbNailIntro);
        v->addWidget(ui.imgVideoThumbNailBtnPlay, 0, Qt::AlignHCenter);
        // A new parent hides it; the play button starts the library video, and stays a touch
        // target while its picture is missing.
        ui.imgVideoThumbNailBtnPlay->setMinimumSize(qRound(64 * dpiRate), qRound(64 * dpiRate));
        ui.imgVideoThumbNailBtnPlay->show();
    }

    // The top booking bar (tablet layout; on phones the bar has no width).
    auto *reg = new QHBoxLayout(ui.hboxBarReg);
    reg->setContentsMargins(0, 0, 0, 0);
    for (QPushButton *b : {pageUi.btnReg1to1, pageUi.btnReg1toM, pageUi.btnRegSpecial, pageUi.btnRegStudy,
                           pageUi.btnRegShortSession}) {
        b->setParent(ui.hboxBarReg);
        b->show();
        reg->addWidget(b);
    }

    for (QWidget *list : {ui.vboxZestraSession, ui.vboxStudyPlan, ui.vboxClassReview, pageUi.ipRecordingList})
        QScroller::grabGesture(list, QScroller::LeftMouseButtonGesture);

    // Roles given here come after the style sheet first saw these controls.
    for (QWidget *page : deferredPages()) {
        for (QWidget *w : page->findChildren<QWidget *>()) {
            if (w->property("role").isValid()) {
                w->style()->unpolish(w);
                w->style()->polish(w);
            }
        }
    }
}
