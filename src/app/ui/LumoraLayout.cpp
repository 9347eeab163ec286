// Construction: the layout with its named controls, the request objects, the front controller
// and the service locator.
#include "ui/Lumora.h"

#include "core/KavantConstants.h"
#include "core/store/LocalStores.h"
#include "features/help/FeedbackForm.h"
#include "features/help/QuickRequests.h"
#include "features/help/SelfTest.h"
#include "features/playback/BoardReplay.h"
#include "features/playback/PlaybackPlayer.h"
#include "features/playback/RoomReplay.h"
#include "ui/ClassViewToggles.h"
#include "ui/ShellGestures.h"
#include "ui/Spinner.h"
#include "ui/dialogs/AlertForm.h"
#include "ui/dialogs/MessagePanel.h"
#include "ui/dialogs/TapGlow.h"
#include "ui/pages/PageIcons.h"
#include "widgets/ApplicationSkin.h"
#include "widgets/LumoraStyle.h"
#include "widgets/PopUpImage.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QSlider>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <type_traits>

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
    // Named lines show bundle texts and texts from replies and peers: as text, never as markup.
    if constexpr (std::is_base_of_v<QLabel, T>)
        w->setTextFormat(Qt::PlainText);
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
    connect(this, &Lumora::pageButtonsMade, this, &Lumora::wirePageButtons);
    // Every control takes its parent's font when it is made, and under the style sheet a later
    // font is not handed down: the shell takes the application's font before the first control.
    applyApplicationFont();
    setFont(QApplication::font());
    // The pages other than home are built on the first use of one of their controls.
    ui.pages.setBuilder([this] { buildPages(); });
#define LUMORA_GROUP(T, name, ...) setControlGroup(ui.name, &ui.pages);
    LUMORA_PAGE_CONTAINERS(LUMORA_GROUP)
    LUMORA_PANELS(LUMORA_GROUP)
    LUMORA_CONTROLS(LUMORA_GROUP)
#undef LUMORA_GROUP
#define LUMORA_PAGE_GROUP(T, name, ...) setControlGroup(pageUi.name, &ui.pages);
    LUMORA_PAGE_MODEL_CONTROLS(LUMORA_PAGE_GROUP)
#undef LUMORA_PAGE_GROUP
    // Before the controls exist, so that none is told of a palette change.
    LumoraStyle::applyTextColour();
    // The page model's own controls exist before the layout builder runs; they are placed into
    // their pages on the first page operation.
    makePageControls();
    makeShellToggles();
    setObjectName(QStringLiteral("Lumora"));
    setAttribute(Qt::WA_StyledBackground);
    createRequestObjects(this, *this);
    wireShellServices();
    // The features: a lower one first, an upper one takes it by reference.
    m_classroom = new ClassroomController(m_context, m_shell);
    m_member = new MemberController(m_context, m_shell, *m_classroom, ui, pageUi, *sharedStores());
    m_lessons = new LessonsController(m_context, m_shell, *m_member, *m_classroom, ui, pageUi);
    m_ratings = new RatingsController(m_context, m_shell, *m_member, ui);
    m_playback = new PlaybackController(m_context, m_shell, *m_classroom);
    m_media = new MediaController(m_context, m_shell, *m_classroom);         // media
    m_help = new HelpController(m_context, m_shell, *m_classroom, *m_media, ui, pageUi); // help
    m_chat = new ChatController(m_context, m_shell, *m_classroom);           // chat
    // The player of recordings on the class page (it also takes the playback entries).
    auto *player = new PlaybackPlayer(m_context, m_shell, *m_classroom, *m_playback, *m_chat, this);
    // The help room's lines (support echoes, quick requests) and the wait notice go to the chat.
    m_help->writeln = [this](const QString &line) {
        m_help->chatLines.append(line);
        m_chat->writeln(line);
    };
    m_help->quickRequests().sendTextMessage = [this](const QString &text, const QString &sender) {
        m_chat->sendTextMessage(text, sender);
    };
    m_help->quickRequests().setStudentToConsultantText = [this](const QString &text, const QString &sender) {
        m_chat->setStudentToConsultantText(text, sender);
    };
    // The feedback form's OK: the member room sends what the form holds.
    neighbours.sendFeedbackCallBackFunc = [this] {
        const FeedbackForm *f = m_help->feedbackForm();
        if (!f)
            return;
        m_member->sendFeedbackCallBackFunc(f->hsTeachingPositionBar->value(),
                                           f->hsMaterialPositionBar->value(), f->hsCommPositionBar->value(),
                                           f->txtSuggestion->toPlainText(), f->txtSuggestion1->toPlainText());
    };
    // The self-test's member id, store and test button.
    SelfTest &selfTest = m_help->selfTest();
    selfTest.clientSn = [this] { return m_member->loginUser().ClientSn(); };
    selfTest.readMicTestFile = [this] { return sharedStores()->readMicTestFile(isMestrelDisplayMode); };
    selfTest.saveMicTestFile = [this](const QString &value) {
        sharedStores()->saveMicTestFile(isMestrelDisplayMode, value);
    };
    selfTest.setTestButtonIcon = [this](const QString &icon) {
        ui.btnGoTest->setIcon(PageIcons::icon(icon == QLatin1String("iconHeadphone")
                                                  ? QStringLiteral("headphone")
                                                  : QStringLiteral("headphoneAlert")));
    };
    m_whiteboard = new WhiteboardController(m_context, m_shell, *m_classroom, ui, pageUi); // whiteboard
    // The replayed room around the streams: participants, marks, clock, polls and bars.
    new RoomReplay(m_context, *m_classroom, *m_playback, *player, *m_chat, m_whiteboard->sharing(), this);
    // A replayed class's slides and shapes on the class page's board.
    new BoardReplay(m_context, m_shell, *m_whiteboard, *m_playback, *player, this);
    m_services = new Services(this);
    m_controller = new KavantController(m_services, this);
    m_stores = sharedStores();
    buildLayout();
    wireRequestObjects();
    wireClassExits();
    wireMuteButton(); // media
    wireGestures();
    connect(m_controller, &KavantController::readFailed, this, [this](const QString &type, const QString &) {
        // A packed bundle that cannot be read is dropped; the bootstrap halts start-up.
        if (type == EVENT_LOAD_CONFIG)
            showStartupFault(QStringLiteral("lblBootstrapFail"));
    });
    connect(m_controller, &KavantController::parseFailed, this, [this](const QString &type, const QString &) {
        if (type == EVENT_LOAD_CONFIG)
            showStartupFault(QStringLiteral("lblBootstrapFail"));
    });
    // The home page's pictures are drawn once the bundle is in, or known not to come.
    connect(this, &Lumora::labelsUpdated, this, &Lumora::releaseHomePictures);
    for (auto failed : {&KavantController::readFailed, &KavantController::parseFailed}) {
        connect(m_controller, failed, this, [this](const QString &type, const QString &) {
            if (type == EVENT_LOAD_BUNDLE)
                releaseHomePictures();
        });
    }
    connect(airConfigService, &RequestObject::result, this,
            [this](const QString &text, quint64) { setAirConfigData(text); });
    connect(airConfigService, &RequestObject::fault, this, [this](const HttpFault &f, quint64) {
        HttpFault shared = f;
        shared.boundReached = false;
        handleHttpServiceFault(shared);
        // A configuration the application had to give up on is told like an unusable one.
        if (f.boundReached)
            showStartupFault(QStringLiteral("lblInitConfigFail"));
    });
    // The local demonstration accounts are off until a deployment's bootstrap names their
    // password; the packed bootstrap never does.
    connect(this, &Lumora::bootstrapApplied, this, [this] {
        const QJsonValue pw = model->config.toObject().value(QStringLiteral("LOCAL_DEMO_PASSWORD"));
        if (pw.isString() && !pw.toString().isEmpty())
            KavantConstants::LOCAL_DEMO_PASSWORD = pw.toString();
    });
}

// The gestures and the class view's toggles, made before the pages so the pages stack above the
// toggles' buttons.
void Lumora::makeShellToggles()
{
    m_gestures = new ShellGestures(*this, ui, *this, neighbours);
    m_toggles = new ClassViewToggles(*this, ui, pageUi, *this, *m_gestures);
    m_toggles->pageControlsHook = [this] { placePageControls(); };
    m_toggles->fullScreenSwitchHook = [this] { fullScreenWhiteboardSwitch(); };
    m_toggles->participantPanelHook = [this] { return classroom().participants().participantPanel(); };
    m_toggles->bundleToolTipHook = [this](QWidget *control, const QString &key) { setBundleToolTip(control, key); };
    m_toggles->toastHook = [this](const QString &key) { showToast(bundleText(key)); };
    neighbours.switchWBChatForPhone = [this] { m_toggles->switchWBChatForPhone(); };
    neighbours.ifFinishTest = [this] { return ifFinishTest(); };
}

Lumora::~Lumora()
{
    qApp->removeEventFilter(this);
}

void Lumora::buildLayout()
{
    // The style sheet comes with the phone layout, once the scale is known. Only what the first
    // screen shows is built here; the other pages come with the first use of one of their controls.

    makeShellControls(true);

    ui.imgBg->setPicture(QStringLiteral("pageBackground"));
    ui.imgBg->lower();
    ui.imgBg->show();

    for (QWidget *bar : {ui.hboxMenuBar, ui.hboxBarSession, ui.labelArea})
        styleBar(bar);
    auto *menuBar = new QHBoxLayout(ui.hboxMenuBar);
    menuBar->setContentsMargins(12, 0, 12, 0);
    ui.imgLogoMain->setParent(ui.hboxMenuBar);
    menuBar->addWidget(ui.imgLogoMain);
    menuBar->addStretch(1);
    ui.lblLoginUsername->setParent(ui.hboxMenuBar);
    ui.lblLoginUsername->setProperty("role", QStringLiteral("onbar"));
    menuBar->addWidget(ui.lblLoginUsername);
    ui.hboxMenuBar->show();

    buildHomePage();

    auto place = [](QWidget *page, std::initializer_list<QWidget *> children) {
        for (QWidget *c : children)
            c->setParent(page);
    };
    place(ui.hboxBarSession, {ui.btnGoBack, ui.btnGoRefresh, ui.btnGoTest, ui.btnHelp, ui.lblPageNumDisplay});
    place(ui.labelArea, {ui.btnTalkToConsultant, ui.btnTalkToCustSup, ui.TalkToConsultantTriangle,
                         ui.TalkToCustSupTriangle, ui.labelAreaSpacing1, ui.labelAreaSpacing2});
    // The class view's own top-bar buttons wait for the top bar (placeTopBarControls).

    buildSpinnerPanel();
    buildMessagePanel();
    ui.firstReserveGiftPopUp = new PopUpImage(this);

    // The application's skin: its loading state covers every page with a modal overlay.
    m_skin = new ApplicationSkin(this);
}

// The pages other than home, on the first use of one of their controls: built as they would
// have been with the home page, then given what start-up has applied to the shell since.
void Lumora::buildPages()
{
    makePageModelControls(false);
    makeShellControls(false);

    styleBar(ui.hboxBarSSS);
    ui.imgVideoThumbVideoPrevPage->setParent(ui.grpRecordingList);
    ui.imgVideoThumbVideoNextPage->setParent(ui.grpRecordingList);
    buildLoginForm();

    // The other page containers get their content with their features; their logos and tiles
    // exist now so that the edition pictures have a place.
    auto place = [](QWidget *page, std::initializer_list<QWidget *> children) {
        for (QWidget *c : children)
            c->setParent(page);
    };
    place(ui.vboxMemberArea,
          {ui.imgLogoMemberArea, ui.imgMemberArea, ui.gridMemberArea, ui.lblVersionMember});
    place(ui.gridMemberArea, {ui.img1on1, ui.img1on61, ui.imgss, ui.imgsss, ui.imgschedule, ui.imgFeedback,
                              ui.imgReview, ui.imgEnterSessionRoom, ui.imgZSschedule, ui.imgZSFeedback,
                              ui.imgZSReview, ui.imgZS1on1, ui.imgZS1on61, ui.imgZS1on61Now, ui.imgZSssNow});
    place(ui.vboxSession,
          {ui.imgLogoSession, ui.vboxSessionGrade, ui.imgSessionConsultant, ui.imgStartSession});
    place(ui.vboxKavant, {ui.hboxBarClass, ui.pnlMainVideo, ui.pnlWebConf, ui.pnlChat, ui.pnlMic,
                          ui.pnlPlayback, ui.cvsOuterVideo, ui.whiteboard, ui.imgEnterKavant,
                          ui.mainVideoTitle, ui.hboxMainVideoUsername, ui.lblSendTo, ui.gridOnline});
    place(ui.pnlWebConf, {ui.tileWebconf});
    place(ui.whiteboard,
          {ui.btnPointer, ui.btnMouse, ui.btnHighlighter, ui.btnFreehand, ui.btnLine, ui.btnRect,
           ui.btnCircle, ui.btnTriangle, ui.btnText, ui.btnRemoveShapes, ui.btnClearShapes, ui.btnUndo});
    place(ui.vboxMaterialViewer, {ui.imgMaterialViewerLogo});
    place(ui.vboxVocabViewer, {ui.vocabSpeaker, ui.vocabulary, ui.richTxt});
    place(ui.vboxRecordingIntro, {ui.imgBtnPlay, ui.imgTitleMore, ui.imgMoreContent});
    place(ui.vboxVideoThumbNailIntro, {ui.imgLogoVideoThumbNail, ui.imgVideoThumbNailBtnPlay});
    place(ui.grpRecordingList, {ui.imgLogoGallery});
    place(ui.vboxWeeklySpecial, {ui.imgLogoWeekly});
    place(ui.hboxContactForm, {ui.imgLogoContact, ui.btnSubmitContactInfo, ui.lblCity, ui.btnLocation});
    place(ui.pnlCustSupHelp, {ui.csHelpForm});
    place(ui.pnlToast, {ui.toastMsg});
    place(ui.hboxBarSSS, {ui.btnRefreshSSS});
    place(ui.hboxMain, {ui.hboxBarReg});

    stackPages();
    catchUpPages();
}

// The stacking the pages would have had if built with the home page: each page-model control
// under the next one made before the pages, the containers and panels under the top bar.
void Lumora::stackPages()
{
    struct Made
    {
        QWidget *w;
        bool home;
    };
#define LUMORA_PAGE_MODEL_ITEM(T, name, ...) Made{pageUi.name, LUMORA_IS_HOME(__VA_ARGS__)},
    const Made pageModel[] = {LUMORA_PAGE_MODEL_CONTROLS(LUMORA_PAGE_MODEL_ITEM)};
#undef LUMORA_PAGE_MODEL_ITEM
    QWidget *afterPageModel = nullptr;
    for (QWidget *w : {static_cast<QWidget *>(m_toggles->btnMenu), static_cast<QWidget *>(m_toggles->videoToggleStrip),
                       static_cast<QWidget *>(ui.hboxMainMenu)}) {
        if (w && w->parentWidget() == this) {
            afterPageModel = w;
            break;
        }
    }
    // Under the same anchor in the order made, so each one lands above the one before.
    constexpr int count = int(std::size(pageModel));
    QWidget *anchors[count];
    QWidget *anchor = afterPageModel;
    for (int i = count - 1; i >= 0; --i) {
        anchors[i] = anchor;
        if (pageModel[i].home && pageModel[i].w->parentWidget() == this)
            anchor = pageModel[i].w;
    }
    for (int i = 0; i < count; ++i) {
        if (!pageModel[i].home && anchors[i] && pageModel[i].w->parentWidget() == this)
            pageModel[i].w->stackUnder(anchors[i]);
    }
    for (QWidget *w : shellPageControls()) {
        if (w->parentWidget() == this)
            w->stackUnder(ui.hboxMenuBar);
    }
}

// The shell's controls of the home page (home) or of the other pages, each hidden until its
// builder shows it.
void Lumora::makeShellControls(bool home)
{
#define LUMORA_MAKE_CONTROL(T, name, ...)                                                                    \
    if (LUMORA_IS_HOME(__VA_ARGS__) == home) {                                                               \
        ui.name = make<T>(this, #name);                                                                      \
        ui.name->hide();                                                                                     \
    }
    LUMORA_PAGE_CONTAINERS(LUMORA_MAKE_CONTROL)
    LUMORA_PANELS(LUMORA_MAKE_CONTROL)
    LUMORA_CONTROLS(LUMORA_MAKE_CONTROL)
#undef LUMORA_MAKE_CONTROL
}

void Lumora::buildHomePage()
{
    auto *home = new QVBoxLayout(ui.hboxMainMenu);
    home->setContentsMargins(0, 0, 0, 0);
    home->setSpacing(0);
    ui.imgBanner->setParent(ui.hboxMainMenu);
    ui.imgBanner->setPicture(QStringLiteral("homeBanner"));
    // The banner and the topic pictures take their final sizes once the texts are in.
    ui.imgBanner->setHeld(true);
    ui.imgBanner->show();
    ui.imgBanner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    home->addWidget(ui.imgBanner, 4);

    ui.lblHomeTitle->setParent(ui.hboxMainMenu);
    ui.lblHomeTitle->setProperty("role", QStringLiteral("title"));
    ui.lblHomeTitle->setProperty("bundleKey", QStringLiteral("lblHomeTitle"));
    ui.lblHomeTitle->setAlignment(Qt::AlignCenter);
    ui.lblHomeTitle->setWordWrap(true);
    ui.lblHomeTitle->show();
    home->addWidget(ui.lblHomeTitle);

    ui.vgMenu->setParent(ui.hboxMainMenu);
    auto *menu = new QVBoxLayout(ui.vgMenu);
    menu->setContentsMargins(16, 8, 16, 16);
    ui.tileMainMenu->setParent(ui.vgMenu);
    auto *tiles = new QGridLayout(ui.tileMainMenu);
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
        auto *tile = new QWidget(ui.tileMainMenu);
        tile->setObjectName(QString::fromLatin1(t.name));
        tile->setAttribute(Qt::WA_StyledBackground);
        tile->setProperty("role", QStringLiteral("tile"));
        auto *v = new QVBoxLayout(tile);
        auto *pic = new Picture(tile);
        pic->setPicture(QString::fromLatin1(t.picture));
        pic->setScale(0.6);
        pic->setHeld(true);
        v->addWidget(pic, 1);
        auto *cap = new QLabel(tile);
        cap->setObjectName(QString::fromLatin1(t.name) + QStringLiteral("Caption"));
        cap->setProperty("bundleKey", QString::fromLatin1(t.key));
        cap->setAlignment(Qt::AlignCenter);
        v->addWidget(cap);
        tiles->addWidget(tile, i / 2, i % 2);
        ++i;
    }
    // Shown now, the menu would measure its controls with the fonts of before the style sheet,
    // and again after it: it lays out once the shell is styled (releaseHomeLayouts).
    menu->setEnabled(false);
    tiles->setEnabled(false);
    m_homeLayoutsHeld = true;
    ui.tileMainMenu->show();
    menu->addWidget(ui.tileMainMenu);

    ui.grpMainRecording->setParent(ui.vgMenu);
    auto *rec = new QHBoxLayout(ui.grpMainRecording);
    for (QWidget *w : std::initializer_list<QWidget *>{static_cast<QWidget *>(ui.imgCategoryPrevPage),
                                                       ui.tileMainRecording,
                                                       static_cast<QWidget *>(ui.imgCategoryNextPage)}) {
        w->setParent(ui.grpMainRecording);
        rec->addWidget(w);
    }
    menu->addWidget(ui.grpMainRecording);
    ui.vgMenu->show();
    home->addWidget(ui.vgMenu, 6);

    auto *signIn = new QPushButton(ui.hboxMainMenu);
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
    auto *form = new QVBoxLayout(ui.hboxMemberLoginForm);
    form->setContentsMargins(24, 24, 24, 24);
    form->setSpacing(12);
    // The edition logo is drawn for the brand colour, so it sits on a card of that colour.
    auto *brandCard = new QWidget(ui.hboxMemberLoginForm);
    brandCard->setObjectName(QStringLiteral("loginBrandCard"));
    brandCard->setAttribute(Qt::WA_StyledBackground);
    brandCard->setProperty("role", QStringLiteral("brandcard"));
    auto *card = new QVBoxLayout(brandCard);
    card->setContentsMargins(24, 24, 24, 24);
    ui.imgLogoLogin->setParent(brandCard);
    ui.imgLogoLogin->show();
    card->addWidget(ui.imgLogoLogin);
    form->addWidget(brandCard, 2);
    ui.imgMemberLogin->setParent(ui.hboxMemberLoginForm);
    ui.tiUsername->setParent(ui.hboxMemberLoginForm);
    ui.tiUsername->setProperty("bundlePlaceholder", QStringLiteral("lblUsername"));
    ui.tiPassword->setParent(ui.hboxMemberLoginForm);
    ui.tiPassword->setEchoMode(QLineEdit::Password);
    ui.tiPassword->setProperty("bundlePlaceholder", QStringLiteral("lblPwd"));
    ui.btnLogin->setParent(ui.hboxMemberLoginForm);
    ui.btnLogin->setProperty("role", QStringLiteral("primary"));
    ui.btnLogin->setProperty("bundleKey", QStringLiteral("btnLogin"));
    ui.lblLoginFail->setParent(ui.hboxMemberLoginForm);
    ui.lblLoginFail->setProperty("bundleKey", QStringLiteral("lblLoginFail"));
    ui.lblSignup->setParent(ui.hboxMemberLoginForm);
    ui.lblSignup->setProperty("bundleKey", QStringLiteral("lblSignUp"));
    ui.lblVersionLogin->setParent(ui.hboxMemberLoginForm);
    for (QWidget *w : {static_cast<QWidget *>(ui.tiUsername), static_cast<QWidget *>(ui.tiPassword),
                       static_cast<QWidget *>(ui.btnLogin)}) {
        w->show();
        form->addWidget(w);
    }
    form->addWidget(ui.lblLoginFail);
    form->addWidget(ui.lblSignup);
    form->addStretch(3);
    ui.lblVersionLogin->show();
    form->addWidget(ui.lblVersionLogin);
}

void Lumora::buildSpinnerPanel()
{
    ui.pnlSpinner->setAttribute(Qt::WA_StyledBackground);
    auto *v = new QVBoxLayout(ui.pnlSpinner);
    ui.biSpinner = new Spinner(ui.pnlSpinner);
    ui.biSpinner->setObjectName(QStringLiteral("biSpinner"));
    ui.biSpinner->setFixedSize(64, 64);
    ui.biSpinner->hide();
    v->addWidget(ui.biSpinner, 0, Qt::AlignCenter);
}

void Lumora::buildMessagePanel()
{
    ui.pnlAlertMsg = new MessagePanel(this);
    ui.pnlAlertMsg->setObjectName(QStringLiteral("pnlAlertMsg"));
    ui.pnlAlertMsg->hide();
    alertMsgForm = ui.pnlAlertMsg->alertMsgForm();
    unglowMain = new TapGlow(this);
}
