// Construction: the layout with its named controls, the request objects, the front controller
// and the service locator.
#include "ui/Lumora.h"

#include "core/KavantConstants.h"
#include "core/store/LocalStores.h"
#include "ui/Spinner.h"
#include "ui/dialogs/AlertForm.h"
#include "ui/dialogs/MessagePanel.h"
#include "ui/dialogs/TapGlow.h"
#include "widgets/LumoraStyle.h"
#include "widgets/PopUpImage.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Marks a bundle key kept in a table, so the bundle check finds it.
constexpr const char *bundleKey(const char *key)
{
    return key;
}
} // namespace

// The packed files live in a static library; make sure they are registered.
static void initPackedFiles()
{
    Q_INIT_RESOURCE(lumora);
}

namespace {

template <typename T> T *make(QWidget *parent, const char *name)
{
    auto *w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A top bar in the brand colour.
void styleBar(QWidget *bar)
{
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setProperty("role", QStringLiteral("topbar"));
}

} // namespace

Lumora::Lumora(QWidget *parent) : QWidget(parent)
{
    initPackedFiles();
    // The page model's own controls exist before the layout builder runs; they are placed into
    // their pages on the first page operation.
    makePageControls();
    setObjectName(QStringLiteral("Lumora"));
    setAttribute(Qt::WA_StyledBackground);
    createRequestObjects(this, *this);
    // The features: a lower one first, an upper one takes it by reference.
    m_classroom = new ClassroomController(m_context, *this);
    m_member = new MemberController(m_context, *this, *m_classroom, *this, *this, *sharedStores());
    m_services = new Services(this);
    m_controller = new KavantController(m_services, this);
    m_stores = sharedStores();
    buildLayout();
    connect(m_controller, &KavantController::readFailed, this, [this](const QString &type, const QString &) {
        // A packed bundle that cannot be read is dropped; the bootstrap halts start-up.
        if (type == EVENT_LOAD_CONFIG)
            showStartupFault(QStringLiteral("lblBootstrapFail"));
    });
    connect(m_controller, &KavantController::parseFailed, this, [this](const QString &type, const QString &) {
        if (type == EVENT_LOAD_CONFIG)
            showStartupFault(QStringLiteral("lblBootstrapFail"));
    });
    connect(airConfigService, &RequestObject::result, this,
            [this](const QString &text, quint64) { setAirConfigData(text); });
    connect(airConfigService, &RequestObject::fault, this,
            [this](const HttpFault &f, quint64) { handleHttpServiceFault(f); });
    // The local demonstration accounts are off until a deployment's bootstrap names their
    // password; the packed bootstrap never does.
    connect(this, &Lumora::bootstrapApplied, this, [this] {
        const QJsonValue pw = model->config.toObject().value(QStringLiteral("LOCAL_DEMO_PASSWORD"));
        if (pw.isString() && !pw.toString().isEmpty())
            KavantConstants::LOCAL_DEMO_PASSWORD = pw.toString();
    });
}

Lumora::~Lumora() = default;

void Lumora::buildLayout()
{
    // The style sheet comes with the phone layout, once the scale is known.

#define LUMORA_MAKE_CONTROL(T, name) name = make<T>(this, #name);
    LUMORA_PAGE_CONTAINERS(LUMORA_MAKE_CONTROL)
    LUMORA_PANELS(LUMORA_MAKE_CONTROL)
    LUMORA_CONTROLS(LUMORA_MAKE_CONTROL)
#undef LUMORA_MAKE_CONTROL

    // Every control starts hidden; the builders below show what belongs on screen.
#define LUMORA_HIDE(T, name) name->hide();
    LUMORA_PAGE_CONTAINERS(LUMORA_HIDE)
    LUMORA_PANELS(LUMORA_HIDE)
    LUMORA_CONTROLS(LUMORA_HIDE)
#undef LUMORA_HIDE

    imgBg->setPicture(QStringLiteral("pageBackground"));
    imgBg->lower();
    imgBg->show();

    for (QWidget *bar : {hboxBarSSS, hboxMenuBar, hboxBarSession, labelArea})
        styleBar(bar);
    auto *menuBar = new QHBoxLayout(hboxMenuBar);
    menuBar->setContentsMargins(12, 0, 12, 0);
    imgLogoMain->setParent(hboxMenuBar);
    menuBar->addWidget(imgLogoMain);
    menuBar->addStretch(1);
    lblLoginUsername->setParent(hboxMenuBar);
    lblLoginUsername->setProperty("role", QStringLiteral("onbar"));
    menuBar->addWidget(lblLoginUsername);
    hboxMenuBar->show();

    buildHomePage();
    buildLoginForm();

    // The other page containers get their content with their features; their logos and tiles
    // exist now so that the edition pictures have a place.
    auto place = [](QWidget *page, std::initializer_list<QWidget *> children) {
        for (QWidget *c : children)
            c->setParent(page);
    };
    place(vboxMemberArea, {imgLogoMemberArea, imgMemberArea, gridMemberArea, lblVersionMember});
    place(gridMemberArea,
          {img1on1, img1on61, imgss, imgsss, imgschedule, imgFeedback, imgReview, imgEnterSessionRoom,
           imgZSschedule, imgZSFeedback, imgZSReview, imgZS1on1, imgZS1on61, imgZS1on61Now, imgZSssNow});
    place(vboxSession, {imgLogoSession, vboxSessionGrade, imgSessionConsultant, imgStartSession});
    place(vboxKavant, {hboxBarClass, pnlMainVideo, pnlWebConf, pnlChat, pnlMic, pnlPlayback, cvsOuterVideo,
                       whiteboard, imgEnterKavant, mainVideoTitle, hboxMainVideoUsername, lblSendTo,
                       gridOnline, btnPhoneWBChat, btnMuteMic});
    place(pnlWebConf, {tileWebconf});
    place(whiteboard, {btnPointer, btnMouse, btnHighlighter, btnFreehand, btnLine, btnRect, btnCircle,
                       btnTriangle, btnText, btnRemoveShapes, btnClearShapes, btnUndo});
    place(vboxMaterialViewer, {imgMaterialViewerLogo});
    place(vboxVocabViewer, {vocabSpeaker, vocabulary, richTxt});
    place(vboxRecordingIntro, {imgBtnPlay, imgTitleMore, imgMoreContent});
    place(vboxVideoThumbNailIntro, {imgLogoVideoThumbNail, imgVideoThumbNailBtnPlay});
    place(grpRecordingList, {imgLogoGallery});
    place(vboxWeeklySpecial, {imgLogoWeekly});
    place(hboxContactForm, {imgLogoContact, btnSubmitContactInfo, lblCity, btnLocation});
    place(pnlCustSupHelp, {csHelpForm});
    place(pnlToast, {toastMsg});
    place(hboxBarSession, {btnGoBack, btnGoRefresh, btnGoTest, btnHelp, lblPageNumDisplay});
    place(hboxBarSSS, {btnRefreshSSS});
    place(labelArea, {btnTalkToConsultant, btnTalkToCustSup, TalkToConsultantTriangle, TalkToCustSupTriangle,
                      labelAreaSpacing1, labelAreaSpacing2});
    place(hboxMain, {hboxBarReg});

    buildSpinnerPanel();
    buildMessagePanel();
    firstReserveGiftPopUp = new PopUpImage(this);

    // The modal cover of the loading skin state: swallows input over every page.
    m_busyOverlay = new QWidget(this);
    m_busyOverlay->setObjectName(QStringLiteral("busyOverlay"));
    m_busyOverlay->setAttribute(Qt::WA_StyledBackground);
    m_busyOverlay->hide();
}

void Lumora::buildHomePage()
{
    auto *home = new QVBoxLayout(hboxMainMenu);
    home->setContentsMargins(0, 0, 0, 0);
    home->setSpacing(0);
    imgBanner->setParent(hboxMainMenu);
    imgBanner->setPicture(QStringLiteral("homeBanner"));
    imgBanner->show();
    imgBanner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    home->addWidget(imgBanner, 4);

    lblHomeTitle->setParent(hboxMainMenu);
    lblHomeTitle->setProperty("role", QStringLiteral("title"));
    lblHomeTitle->setProperty("bundleKey", QStringLiteral("lblHomeTitle"));
    lblHomeTitle->setAlignment(Qt::AlignCenter);
    lblHomeTitle->setWordWrap(true);
    lblHomeTitle->show();
    home->addWidget(lblHomeTitle);

    vgMenu->setParent(hboxMainMenu);
    auto *menu = new QVBoxLayout(vgMenu);
    menu->setContentsMargins(16, 8, 16, 16);
    tileMainMenu->setParent(vgMenu);
    auto *tiles = new QGridLayout(tileMainMenu);
    tiles->setContentsMargins(0, 0, 0, 0);
    const struct
    {
        const char *name;
        const char *picture;
        const char *key;
    } topics[] = {
        {"tileTopicBook", "topicBook", bundleKey("lblMenuBook")},
        {"tileTopicClass", "topicClass", bundleKey("lblMenuClass")},
        {"tileTopicRecording", "topicRecording", bundleKey("lblMenuRecording")},
        {"tileTopicReview", "topicReview", bundleKey("lblMenuReview")},
    };
    int i = 0;
    for (const auto &t : topics) {
        auto *tile = new QWidget(tileMainMenu);
        tile->setObjectName(QString::fromLatin1(t.name));
        tile->setAttribute(Qt::WA_StyledBackground);
        tile->setProperty("role", QStringLiteral("tile"));
        auto *v = new QVBoxLayout(tile);
        auto *pic = new Picture(tile);
        pic->setPicture(QString::fromLatin1(t.picture));
        pic->setScale(0.6);
        v->addWidget(pic, 1);
        auto *cap = new QLabel(tile);
        cap->setObjectName(QString::fromLatin1(t.name) + QStringLiteral("Caption"));
        cap->setProperty("bundleKey", QString::fromLatin1(t.key));
        cap->setAlignment(Qt::AlignCenter);
        v->addWidget(cap);
        tiles->addWidget(tile, i / 2, i % 2);
        ++i;
    }
    tileMainMenu->show();
    menu->addWidget(tileMainMenu);

    grpMainRecording->setParent(vgMenu);
    auto *rec = new QHBoxLayout(grpMainRecording);
    for (QWidget *w : {static_cast<QWidget *>(imgCategoryPrevPage), tileMainRecording,
                       static_cast<QWidget *>(imgCategoryNextPage)}) {
        w->setParent(grpMainRecording);
        rec->addWidget(w);
    }
    imgVideoThumbVideoPrevPage->setParent(grpRecordingList);
    imgVideoThumbVideoNextPage->setParent(grpRecordingList);
    menu->addWidget(grpMainRecording);
    vgMenu->show();
    home->addWidget(vgMenu, 6);

    auto *signIn = new QPushButton(hboxMainMenu);
    signIn->setObjectName(QStringLiteral("btnMainLogin"));
    signIn->setProperty("role", QStringLiteral("primary"));
    signIn->setProperty("bundleKey", QStringLiteral("btnLogin"));
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(16, 0, 16, 16);
    bar->addWidget(signIn);
    home->addLayout(bar);
    connect(signIn, &QPushButton::clicked, this,
            [this] { gotoMobilePage(KavantConstants::MOBILE_PAGE_MEMBER_LOGIN); });
}

void Lumora::buildLoginForm()
{
    auto *form = new QVBoxLayout(hboxMemberLoginForm);
    form->setContentsMargins(24, 24, 24, 24);
    form->setSpacing(12);
    // The edition logo is drawn for the brand colour, so it sits on a card of that colour.
    auto *brandCard = new QWidget(hboxMemberLoginForm);
    brandCard->setObjectName(QStringLiteral("loginBrandCard"));
    brandCard->setAttribute(Qt::WA_StyledBackground);
    brandCard->setProperty("role", QStringLiteral("brandcard"));
    auto *card = new QVBoxLayout(brandCard);
    card->setContentsMargins(24, 24, 24, 24);
    imgLogoLogin->setParent(brandCard);
    imgLogoLogin->show();
    card->addWidget(imgLogoLogin);
    form->addWidget(brandCard, 2);
    imgMemberLogin->setParent(hboxMemberLoginForm);
    tiUsername->setParent(hboxMemberLoginForm);
    tiUsername->setProperty("bundlePlaceholder", QStringLiteral("lblUsername"));
    tiPassword->setParent(hboxMemberLoginForm);
    tiPassword->setEchoMode(QLineEdit::Password);
    tiPassword->setProperty("bundlePlaceholder", QStringLiteral("lblPwd"));
    btnLogin->setParent(hboxMemberLoginForm);
    btnLogin->setProperty("role", QStringLiteral("primary"));
    btnLogin->setProperty("bundleKey", QStringLiteral("btnLogin"));
    lblLoginFail->setParent(hboxMemberLoginForm);
    lblLoginFail->setProperty("bundleKey", QStringLiteral("lblLoginFail"));
    lblSignup->setParent(hboxMemberLoginForm);
    lblSignup->setProperty("bundleKey", QStringLiteral("lblSignUp"));
    lblVersionLogin->setParent(hboxMemberLoginForm);
    for (QWidget *w : {static_cast<QWidget *>(tiUsername), static_cast<QWidget *>(tiPassword),
                       static_cast<QWidget *>(btnLogin)}) {
        w->show();
        form->addWidget(w);
    }
    form->addWidget(lblLoginFail);
    form->addWidget(lblSignup);
    form->addStretch(3);
    lblVersionLogin->show();
    form->addWidget(lblVersionLogin);
}

void Lumora::buildSpinnerPanel()
{
    pnlSpinner->setAttribute(Qt::WA_StyledBackground);
    auto *v = new QVBoxLayout(pnlSpinner);
    biSpinner = new Spinner(pnlSpinner);
    biSpinner->setObjectName(QStringLiteral("biSpinner"));
    biSpinner->setFixedSize(64, 64);
    biSpinner->hide();
    v->addWidget(biSpinner, 0, Qt::AlignCenter);
}

void Lumora::buildMessagePanel()
{
    pnlAlertMsg = new MessagePanel(this);
    pnlAlertMsg->setObjectName(QStringLiteral("pnlAlertMsg"));
    pnlAlertMsg->hide();
    alertMsgForm = pnlAlertMsg->alertMsgForm();
    unglowMain = new TapGlow(this);
}

void Lumora::layoutPages()
{
    const int w = width();
    const int h = height();
    const double barScale = dpiRate * boardRatePhone;
    const int barH = qRound(42 * barScale);
    for (QWidget *bar : {hboxBarSSS, hboxMenuBar, hboxBarSession, labelArea})
        bar->setGeometry(0, 0, w, barH);
    imgBg->setGeometry(0, barH, w, qMax(0, h - barH));
    auto placePage = [&](QWidget *page) {
        const int top = qRound(m_pageTop.value(page, 0));
        page->setGeometry(0, top, w, qMax(0, h - top));
    };
#define LUMORA_PLACE(T, name) placePage(name);
    LUMORA_PAGE_CONTAINERS(LUMORA_PLACE)
    LUMORA_PANELS(LUMORA_PLACE)
#undef LUMORA_PLACE
    placePage(pnlAlertMsg);
    m_busyOverlay->setGeometry(rect());
    m_busyOverlay->raise();
    pnlSpinner->raise();
    pnlAlertMsg->raise();
    firstReserveGiftPopUp->raise();
}

void Lumora::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    layoutPages();
}
