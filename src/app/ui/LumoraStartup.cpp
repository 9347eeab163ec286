// Start-up: pre-initialisation, the launch invocation and the creation-complete steps.
#include "ui/Lumora.h"

#include "ui/pages/PageIcons.h"

#include "core/KavantConstants.h"
#include "core/config/EditionSettings.h"
#include "core/data/ConnectRecord.h"
#include "core/platform/Platform.h"
#include "core/util/URLParserUtil.h"
#include "ui/ScreenMetrics.h"
#include "ui/ShellGestures.h"
#include "ui/Spinner.h"
#include "ui/dialogs/MessagePanel.h"
#include "widgets/LayoutGaps.h"
#include "widgets/LumoraStyle.h"

#include <QApplication>
#include <QFont>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QSet>
#include <QTimer>
#include <QToolTip>

void Lumora::start()
{
    if (m_started)
        return;
    m_started = true;
    preInit();
    // Creation complete comes once the view exists and the first events have run, so a launch
    // invocation delivered at start is handled before it.
    QTimer::singleShot(0, this, [this] { init(); });
}

void Lumora::preInit()
{
    onPreInitInvoke(Platform::instance().launchArguments());
    isPhone = true;
    ScreenMetrics::setDpiRate();
    ui.pnlAlertMsg->setDpiRate(dpiRate);
    applyApplicationFont();
    // The look depends only on the scale: set before the window is first shown, every control
    // is styled once instead of once plainly and again when the phone layout runs.
    applyStyleSheet();
    // The home page's top bar needs only the scale. Placed under the sheet, its buttons' own
    // sheets land on controls not yet styled; set before it, each was styled again by it.
    placeTopBarControls();
}

// The application's font: every text that no control sizes itself is drawn at it, at the phone
// scale of the bars and buttons; the tool tips too.
void Lumora::applyApplicationFont()
{
    // Before start-up has chosen the bundle: the start-up language's size, at the scale the
    // screen will give.
    if (!property("fontSize").isValid()) {
        const EditionSettings::AppTypeValues edition = EditionSettings::forAppType(KavantConstants::APP_TYPE);
        setProperty("fontSize", bundleNameFor(edition.startLangId) == KavantConstants::ENGLISH
                                    ? KavantConstants::FONT_ENGLISH
                                    : KavantConstants::FONT_CHINESE);
    }
    const Platform &p = Platform::instance();
    const double scale =
        uiInitLoaded || m_started ? dpiRate : ScreenMetrics::dpiRateFor(p.screenResolution(), p.screenDpi());
    const int px = qMax(1, qRound(property("fontSize").toString().toDouble() * scale * boardRatePhone));
    if (QApplication::font().pixelSize() != px) {
        QFont appFont = QApplication::font();
        appFont.setPixelSize(px);
        QApplication::setFont(appFont);
    }
    QFont tipFont = QToolTip::font();
    tipFont.setPixelSize(px);
    QToolTip::setFont(tipFont);
}

void Lumora::applyStyleSheet()
{
    const QString sheet = LumoraStyle::sheet(dpiRate);
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
}

void Lumora::onPreInitInvoke(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return;
    const QMap<QString, QString> params = URLParserUtil::getUrlParams(arguments.first());
    standAloneDemoJsonIndex = params.value(QStringLiteral("data"));
    // The launch host becomes the web host of every later request: only host[:port] is taken, so
    // a launch link cannot slip in a path, a user or a query.
    const QString host = params.value(QStringLiteral("host"));
    KavantConstants::BOOTSTRAP_STANDALONE_DEMO_CONFIG_LOCALE =
        ConnectRules::isHostAndPort(host) ? host : QString();
    KavantConstants::MOBILE_STAND_ALONE_MODE = !standAloneDemoJsonIndex.isEmpty();
}

void Lumora::init()
{
    showSpinner();
    uiInitChange();
    envInit();
    uiInit();
    commInit();
    dataInit();
    uiInitLoaded = true;
    Q_EMIT initialised();
}

void Lumora::uiInitChange()
{
    if (QLayout *l = ui.vgMenu->layout())
        l->setSpacing(0);
    const int gap = int(2 * dpiRate);
    ui.tileMainRecording->setProperty("horizontalGap", gap);
    ui.tileMainRecording->setProperty("verticalGap", gap);
    ui.tileMainRecording->setProperty("scaleX", 0.4 * dpiRate);
    ui.tileMainRecording->setProperty("scaleY", 0.4 * dpiRate);
    // The library builds the grid later; its gaps are these.
    LayoutGaps::watch(ui.tileMainRecording);
    m_uiInitChanged = true;
    if (ui.pages.isBuilt())
        uiInitChangePages();
}

void Lumora::uiInitChangePages()
{
    ui.richTxt->setFixedWidth(qRound(680 * dpiRate));
}

void Lumora::envInit()
{
    isMestrelDisplayMode = true;
    const EditionSettings::ApiHosts hosts = EditionSettings::apiHosts(isMestrelDisplayMode);
    KavantConstants::LUMORA_API_HOST = hosts.api;
    KavantConstants::LUMORA_BOOKING_API_HOST = hosts.booking;
    KavantConstants::LUMORA_APPRAISAL_API_HOST = hosts.appraisal;
    KavantConstants::LUMORA_VOCAB_API_HOST = hosts.vocab;
    KavantConstants::LUMORA_VIDEO_REVIEW_HOST = hosts.videoReview;
}

void Lumora::uiInit()
{
    const EditionSettings::AppTypeValues edition = EditionSettings::forAppType(KavantConstants::APP_TYPE);
    siteName = edition.siteName;
    isMestrelDisplayMode = edition.startsInEditionTwo;
    compName = edition.compName;

    const QString kind = ScreenMetrics::getDevice();
    if (kind == KavantConstants::SIMULATOR) {
        isSimulator = true;
        isIOS = false;
    } else if (kind == KavantConstants::ANDROID_TABLET) {
        isIOS = false;
    } else {
        isIOS = true;
    }

    setMainLogo();
    applyPhoneLayout();
    releaseHomeLayouts();
    m_uiInitPages = true;
    if (ui.pages.isBuilt())
        uiInitPages();

    if (!KavantConstants::MOBILE_STAND_ALONE_MODE)
        gotoMobilePage(KavantConstants::MOBILE_PAGE_HOME);

    defaultLangId = edition.startLangId;
    loadResourceBundle(defaultLangId, true);
    const bool english = globalBundleName == KavantConstants::ENGLISH;
    setProperty("fontSize", english ? KavantConstants::FONT_ENGLISH : KavantConstants::FONT_CHINESE);
    applyApplicationFont();
    // Touch gestures: the whiteboard, the material viewer and the library grids.
    m_gestures->registerShellGestures();

    if (Platform::instance().isArm()) {
        m_awakeHandlers = true;
        // The back key acts wherever the focus is: in an open dialog, a text field, a list.
        qApp->installEventFilter(this);
    }

    if (KavantConstants::MOBILE_STAND_ALONE_MODE)
        airLogin();
    else
        loadBootstrap(KavantConstants::BOOTSTRAP_FILE);
}

void Lumora::uiInitPages()
{
    ui.lblVersionLogin->setText(getUserDisplayVersion());
    ui.lblVersionMember->setText(getUserDisplayVersion());
    if (QLayout *l = ui.vboxSessionGrade->layout())
        l->setSpacing(qRound(20 * dpiRate));
    ui.vboxSessionGrade->setProperty("verticalGap", 20 * dpiRate);
    ui.gridMemberArea->setProperty("horizontalGap", 15 * dpiRate);
    ui.imgSessionConsultant->setFixedSize(qRound(220 * dpiRate), qRound(220 * dpiRate));
    ui.gridOnline->setProperty("rowHeight", 15);
    // The gaps and the row height take effect on the layouts there are: the online grid is the
    // class page's participant list.
    LayoutGaps::watch(ui.vboxSessionGrade);
    LayoutGaps::watch(ui.gridMemberArea);
    LayoutGaps::watch(ui.gridOnline, classroom().participants().participantPanel()->findChild<QAbstractItemView *>(
                                         QStringLiteral("participantList")));
}

// What start-up has applied to the shell so far, given to the pages built just now in the order
// start-up applied it.
void Lumora::catchUpPages()
{
    if (m_topBarPlaced)
        installPlaceOnShow();
    // Shown, the shell styled all its controls; a page built since is styled before it is laid out.
    if (testAttribute(Qt::WA_WState_Polished))
        polishPages();
    if (m_uiInitChanged)
        uiInitChangePages();
    if (m_logoMestrel)
        setPageLogos(*m_logoMestrel);
    if (m_phoneLayoutApplied)
        applyPhonePageLayout();
    if (m_pagesLaidOut)
        placeBuiltPages();
    if (m_uiInitPages)
        uiInitPages();
    if (m_gestures->isRegistered())
        m_gestures->registerPageGestures();
    if (m_signUpShown)
        ui.lblSignup->setVisible(*m_signUpShown);
    if (m_pageLabelsApplied)
        applyPageLabels();
    if (m_textsApplied) {
        // The pages' controls and what they hold, each once.
        QList<QWidget *> built;
        QSet<QWidget *> seen;
        const auto add = [&](QWidget *root) {
            for (QWidget *w : QList<QWidget *>{root} + root->findChildren<QWidget *>()) {
                if (!seen.contains(w)) {
                    seen.insert(w);
                    built << w;
                }
            }
        };
        for (QWidget *root : shellPageControls() + modelPageControls())
            add(root);
        applyTextsTo(built);
    }
}

void Lumora::polishPages()
{
    for (QWidget *w : shellPageControls() + modelPageControls())
        w->ensurePolished();
}

void Lumora::airLogin()
{
    loadBootstrap(KavantConstants::BOOTSTRAP_FILE);
}

void Lumora::commInit()
{
    // Media-server connections encode as AMF3 by default (each connection sets it). The reply
    // to the class logout's recording event: recorded, or owed until the next connect.
    classroom().logoutResponder = [this](bool recorded) {
        if (recorded)
            classroom().classLogout().onLogoutNetCallSucceed();
        else
            classroom().classLogout().onLogoutNetCallFail();
    };
}

void Lumora::dataInit()
{
    currentOS = Platform::instance().versionText().contains(QLatin1String("IOS"))
                    ? KavantConstants::OS_IOS
                    : KavantConstants::OS_ANDROID;
    // The secure store answers later; start-up goes on without waiting for it.
    m_storedSignInDue = true;
    if (!m_storedSignInHeld)
        startStoredSignIn();
}

bool Lumora::isStartupSettled() const
{
    return uiInitLoaded && !bundleLoaded && model->hasBundle() && _viewMode == VIEW_MODE_NORMAL;
}

void Lumora::startStoredSignIn()
{
    m_storedSignInHeld = false;
    if (!m_storedSignInDue)
        return;
    m_storedSignInDue = false;
    member().signInFromStore();
}

void Lumora::setMainLogo()
{
    if (isMestrelDisplayMode) {
        ui.imgLogoMain->setPicture(QStringLiteral("iconLogoMestrel"));
        ui.imgMemberArea->setPicture(QStringLiteral("iconMestrelGirl"));
        ui.img1on1->setPicture(QStringLiteral("iconMestrelOrder1on1"));
        ui.img1on61->setPicture(QStringLiteral("iconMestrelOrder1on6"));
        ui.imgss->setPicture(QStringLiteral("iconMestrelOrderss"));
        ui.imgsss->setPicture(QStringLiteral("iconMestrelOrdersss"));
        for (Picture *p : {ui.imgschedule, ui.imgZSschedule})
            p->setPicture(QStringLiteral("iconMestrelOrderschedule"));
        for (Picture *p : {ui.imgFeedback, ui.imgZSFeedback})
            p->setPicture(QStringLiteral("iconMestrelOrderFeedback"));
        for (Picture *p : {ui.imgReview, ui.imgZSReview})
            p->setPicture(QStringLiteral("iconMestrelOrderReview"));
        ui.imgZS1on1->setPicture(QStringLiteral("iconMestrelZSOrder1on1"));
        ui.imgZS1on61->setPicture(QStringLiteral("iconMestrelZSOrder1on6"));
        ui.imgZS1on61Now->setPicture(QStringLiteral("iconMestrelZSOrder1on6Now"));
        ui.imgZSssNow->setPicture(QStringLiteral("iconMestrelZSOrderpss"));
    } else {
        ui.imgLogoMain->setPicture(QStringLiteral("iconLogoQuenda"));
        ui.imgMemberArea->setPicture(QStringLiteral("bannerGirl1"));
    }
    m_logoMestrel = isMestrelDisplayMode;
    if (ui.pages.isBuilt())
        setPageLogos(isMestrelDisplayMode);
    KavantConstants::PHONE_FONT_SIZE = 17;
}

// The edition pictures of the pages other than home.
void Lumora::setPageLogos(bool mestrel)
{
    const QList<Picture *> logos = {ui.imgLogoGallery, ui.imgLogoVideoThumbNail, ui.imgLogoWeekly,
                                    ui.imgLogoContact, ui.imgLogoLogin,          ui.imgLogoMemberArea,
                                    ui.imgLogoSession};
    if (mestrel) {
        for (Picture *p : logos)
            p->setPicture(QStringLiteral("iconLogoMestrel"));
        for (Picture *p : {ui.imgEnterSessionRoom, ui.imgEnterKavant})
            p->setPicture(QStringLiteral("iconMestrelOrderstart"));
        ui.btnLogin->setProperty("iconPicture", QStringLiteral("iconMestrelLoginSend"));
        ui.imgStartSession->setPicture(QStringLiteral("iconMestrelStartsession"));
        ui.imgMaterialViewerLogo->setPicture(QStringLiteral("iconMestrelPptLogo"));
        for (Picture *p : {ui.imgBtnPlay, ui.imgVideoThumbNailBtnPlay})
            p->setPicture(QStringLiteral("iconMestrelBtnPlay"));
        ui.imgTitleMore->setPicture(QStringLiteral("iconMestrelTitleMore"));
        ui.imgMoreContent->setPicture(QStringLiteral("iconMestrelMoreContent"));
        ui.imgMemberLogin->setPicture(QStringLiteral("iconMestrelMemLogin"));
        ui.lblCity->hide();
        ui.btnLocation->hide();
    } else {
        for (Picture *p : logos)
            p->setPicture(QStringLiteral("iconLogoQuenda"));
    }
}

void Lumora::applyPhoneLayout()
{
    const double phone = dpiRate * boardRatePhone;
    const int barH = qRound(42 * phone);
    for (QWidget *bar : {ui.hboxMenuBar, ui.hboxBarSession, ui.labelArea})
        bar->setFixedHeight(barH);
    m_pageTop.insert(ui.imgBg, 42 * phone);
    // A button's picture is drawn at the button's scale: the pictures are 22 units, the help
    // button's double-resolution one 44.
    const auto scalePicture = [](QPushButton *b, double scale, double picture) {
        b->setProperty("scale", scale);
        const int side = qMin(b->width(), qRound(picture * b->property("scale").toDouble()));
        b->setIconSize(QSize(side, side));
    };
    for (QPushButton *b :
         {ui.btnRefreshSSS, ui.btnGoBack, ui.btnGoRefresh, ui.btnGoTest, ui.btnPhoneWBChat, ui.btnMuteMic}) {
        b->setFixedSize(qRound(40 * phone), qRound(40 * phone));
        scalePicture(b, phone, 22);
    }
    ui.btnHelp->setProperty("iconPicture", QStringLiteral("iconBtnHelp2x"));
    ui.btnHelp->setIcon(PageIcons::icon(ui.btnHelp->property("iconPicture").toString()));
    ui.btnHelp->setFixedSize(qRound(40 * phone), qRound(40 * phone));
    scalePicture(ui.btnHelp, 0.5 * phone, 44);
    for (QLabel *l : {ui.lblPageNumDisplay, ui.lblLoginUsername}) {
        QFont f = l->font();
        f.setPixelSize(qRound(20 * phone));
        l->setFont(f);
    }
    for (QPushButton *b : {ui.btnTalkToConsultant, ui.btnTalkToCustSup}) {
        QFont f = b->font();
        f.setPixelSize(qRound(21 * phone));
        b->setFont(f);
    }
    // Not shown on phones.
    for (QWidget *w :
         {static_cast<QWidget *>(ui.btnTalkToConsultant), static_cast<QWidget *>(ui.btnTalkToCustSup),
          static_cast<QWidget *>(ui.TalkToConsultantTriangle),
          static_cast<QWidget *>(ui.TalkToCustSupTriangle), ui.labelAreaSpacing1, ui.labelAreaSpacing2}) {
        w->setFixedSize(0, 0);
    }
    for (QWidget *w : {ui.hboxMainMenu, static_cast<QWidget *>(ui.pnlAlertMsg), ui.pnlSpinner})
        m_pageTop.insert(w, 50 * phone);
    ui.biSpinner->setFixedSize(qRound(56 * dpiRate), qRound(56 * dpiRate));
    m_phoneLayoutApplied = true;
    if (ui.pages.isBuilt())
        applyPhonePageLayout();
    // The main logo sits in the top bar on phones.
    ui.imgLogoMain->setFixedHeight(qRound(30 * phone));
    ui.imgLogoMain->setFixedWidth(qRound(120 * phone));
    ui.imgLogoMain->show();

    // The banner keeps its picture's proportions across the screen width.
    const int screenWidth = Platform::instance().screenResolution().width();
    if (screenWidth > 0)
        ui.imgBanner->setMaximumHeight(qRound(screenWidth * 400.0 / 720.0));
    applyStyleSheet();
    QFont base = font();
    base.setPixelSize(qMax(1, qRound(KavantConstants::PHONE_FONT_SIZE * dpiRate)));
    setFont(base);
    layoutPages();
}

void Lumora::applyPhonePageLayout()
{
    const double phone = dpiRate * boardRatePhone;
    ui.hboxBarSSS->setFixedHeight(qRound(42 * phone));
    for (QWidget *w : std::initializer_list<QWidget *>{
             ui.grpRecordingList, ui.vboxRecordingIntro, ui.vboxVideoThumbNailIntro, ui.vboxWeeklySpecial,
             ui.hboxContactForm, ui.hboxMemberLoginForm, ui.vboxMemberArea, ui.cvsMeeting, ui.cvsRegSession,
             ui.vboxShortSession, ui.vboxZestraSession, ui.vboxZestra1ToMSession, ui.vboxStudyPlan,
             ui.vboxSession, ui.vboxClassReview, ui.pnlCustSupHelp, ui.pnlFeedback})
        m_pageTop.insert(w, 50 * phone);
    for (QWidget *w : {ui.vboxAppraisalList, ui.vboxAppraisalUse})
        m_pageTop.insert(w, 45 * phone);
    for (QWidget *w : {ui.vboxMaterialViewer, ui.vboxVocabViewer})
        m_pageTop.insert(w, 40 * phone);
    m_pageTop.insert(ui.vboxKavant, 35 * phone);
    ui.vocabSpeaker->setScale(1.2 * dpiRate);
    for (QWidget *w : {static_cast<QWidget *>(ui.vocabulary), static_cast<QWidget *>(ui.richTxt)}) {
        QFont f = w->font();
        f.setPixelSize(40);
        w->setFont(f);
    }
    ui.hboxBarReg->setFixedWidth(0);
    ui.hboxBarReg->hide();
    for (Picture *p : {ui.imgLogoGallery, ui.imgLogoVideoThumbNail, ui.imgLogoWeekly, ui.imgLogoContact,
                       ui.imgLogoSession})
        p->setFixedHeight(0);
}

QString Lumora::getUserDisplayVersion() const
{
    const EditionSettings::AppTypeValues edition = EditionSettings::forAppType(KavantConstants::APP_TYPE);
    return edition.productTag + QStringLiteral("for Phone ") + Platform::instance().packageVersion();
}

void Lumora::handleActivate()
{
    Platform::instance().keepAwake(true);
}

void Lumora::handleDeactivate() {}

bool Lumora::handleBackKeys(int key)
{
    if (key == Qt::Key_Back) {
        Platform::instance().quit();
        return true;
    }
    return false;
}

bool Lumora::eventFilter(QObject *watched, QEvent *e)
{
    if (m_awakeHandlers && e->type() == QEvent::KeyPress && watched->isWidgetType() &&
        handleBackKeys(static_cast<QKeyEvent *>(e)->key()))
        return true;
    return QWidget::eventFilter(watched, e);
}

void Lumora::releaseHomeLayouts()
{
    if (!m_homeLayoutsHeld)
        return;
    m_homeLayoutsHeld = false;
    for (QWidget *w : {ui.vgMenu, ui.tileMainMenu}) {
        if (QLayout *l = w->layout())
            l->setEnabled(true);
    }
}

bool Lumora::event(QEvent *e)
{
    // Styled, the shell has its fonts: the home page's menu may lay out from here on (in a shell
    // that never runs start-up too).
    if (e->type() == QEvent::Polish)
        releaseHomeLayouts();
    if (m_awakeHandlers) {
        if (e->type() == QEvent::WindowActivate)
            handleActivate();
        else if (e->type() == QEvent::WindowDeactivate)
            handleDeactivate();
    }
    return QWidget::event(e);
}
