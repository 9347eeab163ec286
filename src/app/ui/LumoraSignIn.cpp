// The sign-in form, the local demonstration accounts and the class page's two layouts.
#include "ui/Lumora.h"

#include "core/KavantConstants.h"
#include "core/data/AppraisalDetail.h"
#include "ui/LumoraSignInUtil.h"
#include "ui/pages/SessionIntroGradeBar.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

// The name prefix of the edition-two local demonstration accounts.
static const QString LUMORA_MESTREL_USERNAME_PREFIX = QStringLiteral("quenda4");

bool Lumora::scheduleSignInPages()
{
    QTimer::singleShot(0, this, [this] { ensureSignInPages(); });
    return true;
}

void Lumora::verifyLogin()
{
    ensureSignInPages();
    // A sign-in from the form is never the automatic one, whatever an earlier stored sign-in
    // left behind: otherwise its reply would open no page and save nothing.
    autoLoginFlag = false;
    if (tiUsername->text().isEmpty() || tiPassword->text().isEmpty()) {
        showLoginFailure();
        return;
    }
    lblLoginFail->hide();
    showSpinner();
    memberUsername = tiUsername->text();
    memberPassword = tiPassword->text();
    sendAuthLoginRequest(memberUsername, memberPassword);
}

void Lumora::showLoginFailure()
{
    lblLoginFail->show();
    lblSignup->setVisible(mobileSignUpFlag);
    lblLoginUsername->clear();
}

int Lumora::localDemoNumber(const QString &username)
{
    static const QString word = QStringLiteral("quenda");
    const int first = username.indexOf(word);
    if (first < 0)
        return 0;
    const int from = first + word.size();
    const int next = username.indexOf(word, from);
    const QString digits = username.mid(from, next < 0 ? -1 : next - from).trimmed();
    bool ok = false;
    const double n = digits.toDouble(&ok);
    if (!ok || !std::isfinite(n) || n >= 2147483647.0 || n <= -2147483648.0)
        return 0;
    return int(n);
}

QString Lumora::shownMemberName(const QString &username)
{
    const int at = username.indexOf(QLatin1Char('@'));
    return at < 0 ? username : username.left(at);
}

void Lumora::localDemoSignIn(int n)
{
    using K = KavantConstants;
    isMestrelDisplayMode = memberUsername.startsWith(LUMORA_MESTREL_USERNAME_PREFIX) && n / 10 == 4;
    setMainLogo();
    demoForAndroidFlag = true;
    loginSuccessFlag = true;
    lblLoginUsername->setText(shownMemberName(memberUsername));
    imgMemberArea->setPicture(QStringLiteral("bannerGirl2"));
    showPackedBanner();
    showWebConf(true);
    hboxMainVideoUsername->hide();
    if (autoLoginFlag) {
        autoLoginFlag = false;
        gotoMobilePage(K::MOBILE_PAGE_HOME);
    } else {
        gotoMobilePage(K::MOBILE_PAGE_MEMBER_AREA);
    }
    classroom().allVideoEnabled = true;
    changeLayout(true);
    classroom().videoBandwidth = 0;
    classroom().videoQuality = 90;
    classroom().videoWinWidth = 450;
    classroom().videoWinHeight = 450;
    saveUserFile();
    removeSpinner();
}

QWidget *Lumora::classPagePart(const QString &name)
{
    if (QWidget *found = vboxKavant->findChild<QWidget *>(name))
        return found;
    QWidget *part = name == QLatin1String("txtMessage") ? new QLineEdit(vboxKavant) : new QWidget(vboxKavant);
    part->setObjectName(name);
    if (name == QLatin1String("txtMessage")) {
        if (QWidget *bar = classPagePart(QStringLiteral("pnChatMessage")))
            part->setParent(bar);
    }
    return part;
}

void Lumora::changeLayout(bool demoLayout)
{
    ensureSignInPages();
    QWidget *left = classPagePart(QStringLiteral("vboxLeftSide"));
    QWidget *right = classPagePart(QStringLiteral("vboxRightSide"));
    QWidget *mainVideoButtons = classPagePart(QStringLiteral("cvsMainVideoBtn"));
    QWidget *chatBar = classPagePart(QStringLiteral("pnChatMessage"));
    QWidget *chatInput = classPagePart(QStringLiteral("txtMessage"));
    auto moveInto = [](QWidget *w, QWidget *column) {
        const bool visible = !w->isHidden();
        w->setParent(column);
        if (column->layout())
            column->layout()->addWidget(w);
        w->setVisible(visible);
    };
    if (demoLayout) {
        if (pnlWebConf->parentWidget() != left)
            moveInto(pnlWebConf, left);
        left->setProperty("percentWidth", 50);
        right->setProperty("percentWidth", 50);
        cvsOuterVideo->setProperty("percentHeight", 100);
        mainVideoButtons->hide();
        hboxMainVideoUsername->hide();
        pnlChat->hide();
    } else {
        if (pnlWebConf->parentWidget() == left)
            moveInto(pnlWebConf, right);
        left->setProperty("percentWidth", 35);
        right->setProperty("percentWidth", 100);
        cvsOuterVideo->setProperty("percentHeight", 50);
        QFont f = chatInput->font();
        f.setPixelSize(qMax(1, qRound(24 * dpiRate)));
        chatInput->setFont(f);
        pnlChat->setProperty("percentHeight", 100);
        pnlChat->show();
        if (isPlayback) {
            chatBar->hide();
        } else {
            chatBar->setFixedHeight(qRound(35 * dpiRate));
            chatBar->show();
        }
    }
}

namespace {

template <typename T> T *named(QWidget *parent, const char *name)
{
    auto *w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

void Lumora::ensureSignInPages()
{
    if (m_signInPagesBuilt)
        return;
    m_signInPagesBuilt = true;

    gridZestraSessionMemberArea = named<QWidget>(vboxMemberArea, "gridZestraSessionMemberArea");
    imgZSEnterSessionRoom = named<Picture>(vboxMemberArea, "imgZSEnterSessionRoom");
    imgEnterDemoSessionRoom = named<Picture>(vboxMemberArea, "imgEnterDemoSessionRoom");
    lblZestraSession1ToMReminder = named<QLabel>(vboxMemberArea, "lblZestraSession1ToMReminder");
    lblSSTitle = named<QLabel>(vboxMemberArea, "lblSSTitle");
    txtStartSession1 = named<QLabel>(vboxSession, "txtStartSession1");
    txtStartSession2 = named<QLabel>(vboxSession, "txtStartSession2");
    lblSessionConsultant = named<QLabel>(vboxSession, "lblSessionConsultant");
    imgListening = named<GradeBar>(vboxSession, "imgListening");
    imgSentance = named<GradeBar>(vboxSession, "imgSentance");
    imgReading = named<GradeBar>(vboxSession, "imgReading");
    imgGrammar = named<GradeBar>(vboxSession, "imgGrammar");
    imgVocabulary = named<GradeBar>(vboxSession, "imgVocabulary");
    imgPronunciation = named<GradeBar>(vboxSession, "imgPronunciation");
    appraisalTips = new AppraisalTipsCountdown(this);
    appraisalTips->setObjectName(QStringLiteral("appraisalTips"));

    buildMemberAreaPage();
    buildSessionIntroPage();
    for (const char *part : {"vboxLeftSide", "vboxRightSide", "cvsMainVideoBtn", "pnChatMessage",
                             "txtMessage", "ChatBottomSpacing"})
        classPagePart(QString::fromLatin1(part));

    connect(btnLogin, &QPushButton::clicked, this, [this] { verifyLogin(); });
    connect(tiPassword, &QLineEdit::returnPressed, this, [this] {
        if (btnLogin->isEnabled())
            verifyLogin();
    });

    auto shared = [this](const HttpFault &f, quint64) { handleHttpServiceFault(f); };
    connect(enterSessionService, &RequestObject::result, this,
            [this](const QString &t, quint64) { setEnterSessionData(t); });
    connect(enterSessionService, &RequestObject::fault, this, shared);
    connect(getEnterSessionBtnService, &RequestObject::result, this,
            [this](const QString &t, quint64) { setEnterSessionBtnData(t); });
    connect(getEnterSessionBtnService, &RequestObject::fault, this, shared);
    connect(enterFreeSessionService, &RequestObject::result, this,
            [this](const QString &t, quint64) { setEnterFreeSessionData(t); });
    connect(enterFreeSessionService, &RequestObject::fault, this, shared);
    connect(checkFirstReserveService, &RequestObject::result, this,
            [this](const QString &t, quint64) { showFirstReserveGiftNotice(t); });
    connect(checkFirstReserveService, &RequestObject::fault, this, shared);
    // The demonstration log and the feedback replies carry nothing the client reads.
    connect(demoLogService, &RequestObject::fault, this, shared);
    connect(feedbackService, &RequestObject::fault, this, shared);

    // The local demonstration accounts are off until a deployment's bootstrap names their
    // password; the packed bootstrap never does.
    connect(this, &Lumora::bootstrapApplied, this, [this] {
        const QJsonValue pw = model->config.toObject().value(QStringLiteral("LOCAL_DEMO_PASSWORD"));
        if (pw.isString() && !pw.toString().isEmpty())
            KavantConstants::LOCAL_DEMO_PASSWORD = pw.toString();
    });

    // What the page model asks of sign-in and class entry.
    neighbours.changeLayout = [this](bool demo) { changeLayout(demo); };
    neighbours.fillSessionIntroData = [this] { fillSessionIntroData(classroom().enterSessionObj); };
    neighbours.addGradeChildren = [this](int grade) {
        for (GradeBar *bar :
             {imgListening, imgSentance, imgReading, imgGrammar, imgVocabulary, imgPronunciation})
            addGradeChildren(bar, grade);
    };
    neighbours.demoLogService = [this] { sendDemoLog(); };
    neighbours.checkFirstReserve = [this] { checkFirstReserve(); };
    neighbours.canShowTips = [this] { return appraisalTips->canShowTips(); };
    neighbours.checkIsNeedTipsWrite = [] { return AppraisalDetail::instance().checkIsNeedTipsWrite(); };
    neighbours.setHaveTips = [] { AppraisalDetail::instance().setHaveTips(); };

    if (model->hasBundle())
        applyTexts();
}

void Lumora::showPackedBanner()
{
    // The banner keeps its name; where no picture of that name is packed, the edition's own
    // banner stands in so the member area never opens on an empty band.
    const QString wanted = imgMemberArea->pictureName();
    imgMemberArea->setProperty("bannerName", wanted);
    if (imgMemberArea->hasPicture())
        return;
    imgMemberArea->setPicture(isMestrelDisplayMode ? QStringLiteral("iconMestrelGirl")
                                                   : QStringLiteral("bannerGirl1"));
}
