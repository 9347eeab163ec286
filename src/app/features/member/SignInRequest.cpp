// The certify-account request and its reply: product mode, member-area tiles and the class
// settings of a member sign-in; the local demonstration accounts and the failure line. Start-up's
// stored account enters here too.
#include "features/member/SignInRequest.h"

#include "core/KavantConstants.h"
#include "core/data/CertifyAccountData.h"
#include "core/net/RequestObject.h"
#include "core/state/MemberSignInState.h"
#include "core/util/JsonFactory.h"
#include "core/util/JsonReader.h"
#include "features/AppContext.h"
#include "features/AppShell.h"
#include "features/classroom/ClassroomController.h"
#include "features/member/ClassPageLayout.h"
#include "features/member/FirstReserve.h"
#include "features/member/SignInPages.h"
#include "features/member/StoredAccount.h"
#include "widgets/LayoutScale.h"
#include "widgets/LumoraControls.h"
#include "widgets/PageControls.h"
#include "widgets/SignInUtil.h"

#include <QLineEdit>

#include <cmath>

// The name prefix of the edition-two local demonstration accounts.
static const QString LUMORA_MESTREL_USERNAME_PREFIX = QStringLiteral("quenda4");

SignInRequest::SignInRequest(AppContext &context, AppShell &shell, ClassroomController &classroom,
                             MemberSignInState &account, LumoraControls &controls, SignInPages &pages,
                             ClassPageLayout &classPage, StoredAccount &stored, QObject *parent)
    : QObject(parent), m_ctx(context), m_shell(shell), m_classroom(classroom), m_account(account), ui(controls),
      m_pages(pages), m_classPage(classPage), m_stored(stored)
{
}

void SignInRequest::authLoginFault(const HttpFault &f)
{
    m_account.autoLoginFlag = false;
    // The failure line is the sign-in's own message: no panel over it.
    HttpFault shared = f;
    shared.boundReached = false;
    m_shell.handleHttpServiceFault(shared);
    // A member web host that cannot be reached (refused, timed out, unknown name) or whose reply
    // had to be given up (too slow, too large, sent elsewhere) fails the sign-in visibly, like a
    // refusal: otherwise the tap would seem to do nothing.
    if (f.httpStatus == 0)
        showLoginFailure();
}

void SignInRequest::sendAuthLoginRequest(const QString &username, const QString &password)
{
    m_pages.ensureSignInPages();
    m_account.memberUsername = username;
    m_account.memberPassword = password;

    const QString &demoPassword = KavantConstants::LOCAL_DEMO_PASSWORD;
    if (m_account.memberUsername.startsWith(QLatin1String("quenda")) && !demoPassword.isEmpty() &&
        m_account.memberPassword == demoPassword) {
        const int n = localDemoNumber(m_account.memberUsername);
        if (n > 0) {
            localDemoSignIn(n);
        } else {
            showLoginFailure();
            m_account.autoLoginFlag = false;
            m_shell.removeSpinner();
        }
        return;
    }

    ui.btnLogin->setEnabled(false);
    SignInUtil::setAlpha(ui.btnLogin, 0.3);
    ui.hboxMainVideoUsername->show();
    m_ctx.urls.authLoginServiceURL = QStringLiteral("http://") + KavantConstants::LUMORA_API_HOST +
                                     QStringLiteral("/sondel/app/CertifyAccount.aspx");
    Q_EMIT signInStarted(username);
    // Every value is percent-encoded as a URI component when the address is built.
    m_ctx.requests.authLoginService->send({{QStringLiteral("Account"), username},
                                           {QStringLiteral("Password"), password},
                                           {QStringLiteral("WebSite"), m_ctx.device.siteName}});
}

void SignInRequest::setAuthLoginData(const QString &text)
{
    using K = KavantConstants;
    m_pages.ensureSignInPages();
    MemberAreaPage &area = m_pages.memberArea();
    bool parsed = false;
    const QJsonValue reply = JsonFactory::buildObjectFromJson(text, &parsed);

    ui.btnLogin->setEnabled(true);
    SignInUtil::setAlpha(ui.btnLogin, 1);
    for (Picture *tile : {ui.img1on1, ui.img1on61, ui.imgss, ui.imgsss, ui.imgReview})
        tile->setEnabled(false);
    ui.gridMemberArea->show();
    area.gridZestraSessionMemberArea->hide();
    K::PRODUCT_MODE = K::ORG_PRODUCTION_MODE = K::PRODUCT_NORMAL;
    m_account.hasContract = false;
    m_account.isZestraSessionAccount = false;

    if (parsed && reply.isObject() && JsonReader::flag(reply, QStringLiteral("Approve")) &&
        CertifyAccountData(reply.toObject()).isWellTyped()) {
        if (auto *input = qobject_cast<QLineEdit *>(m_classPage.classPagePart(QStringLiteral("txtMessage")))) {
            input->setPlaceholderText(m_shell.bundleText(QStringLiteral("lblTxtInputPrompt")));
            // A later bundle gives its own prompt.
            input->setProperty("bundlePlaceholder", QStringLiteral("lblTxtInputPrompt"));
        }
        m_classPage.classPagePart(QStringLiteral("ChatBottomSpacing"))->setFixedHeight(qRound(15 * LayoutScale::dpiRate));

        m_account.loginUserObj = reply.toObject();
        const CertifyAccountData member(m_account.loginUserObj);
        m_account.clientSn = member.clientSnNumber();
        ui.lblLoginUsername->setText(shownMemberName(m_account.memberUsername));
        m_account.loginSuccessFlag = true;
        FirstReserve::toCheckFirstReserve = true;
        ui.imgMemberArea->setPicture(m_ctx.device.isMestrelDisplayMode ? QStringLiteral("iconMestrelGirl2")
                                                                       : QStringLiteral("bannerGirl2"));
        showPackedBanner();

        if (member.ZestraSession()) {
            K::PRODUCT_MODE = K::ORG_PRODUCTION_MODE = K::PRODUCT_ZESTRA_SESSION;
            m_account.isZestraSessionAccount = true;
            m_account.hasContract = true;
            ui.imgZS1on1->setEnabled(member.OneVOne45());
            m_ctx.nav.curSelectedProduct = -1;
            ui.gridMemberArea->hide();
            area.gridZestraSessionMemberArea->show();
        } else if (member.IsDemo()) {
            K::PRODUCT_MODE = K::PRODUCT_DEMO;
            K::ORG_PRODUCTION_MODE = K::PRODUCT_NORMAL;
            m_account.hasContract = true;
        }

        ui.imgschedule->setEnabled(true);
        ui.imgFeedback->setEnabled(true);
        area.imgEnterDemoSessionRoom->hide();

        if (K::PRODUCT_MODE == K::PRODUCT_DEMO) {
            area.imgEnterDemoSessionRoom->show();
            ui.imgschedule->setEnabled(false);
            ui.imgFeedback->setEnabled(false);
            ui.imgEnterSessionRoom->hide();
        } else if (K::PRODUCT_MODE == K::PRODUCT_NORMAL) {
            if (member.OneVOne45()) {
                ui.img1on1->setEnabled(true);
                m_account.hasContract = true;
                m_account.smallClassSessionType = 7;
            }
            if (member.OneVSix45()) {
                ui.img1on61->setEnabled(true);
                m_account.hasContract = true;
                m_account.smallClassSessionType =
                    member.hasSmallClassSessionType() ? member.SmallClassSessionType() : 4;
            }
            if (member.Lobby45()) {
                ui.imgss->setEnabled(true);
                m_account.hasContract = true;
            }
            if (member.Lobby10()) {
                ui.imgsss->setEnabled(true);
                m_account.hasContract = true;
            }
            ui.imgReview->setEnabled(true);
            area.lblZestraSession1ToMReminder->setText(m_shell.bundleText(QStringLiteral("lbl1toM2")));
            area.lblSSTitle->setText(m_shell.bundleText(QStringLiteral("lblSS")));
            ui.imgEnterSessionRoom->setVisible(m_account.hasContract);
            ui.imgFeedback->setEnabled(m_account.hasContract);
            ui.imgschedule->setEnabled(m_account.hasContract);
        }
        const QString enterPicture = m_ctx.device.isMestrelDisplayMode
                                         ? QStringLiteral("iconMestrelOrderstart")
                                         : QStringLiteral("iconOrderstart");
        const QString demoPicture = m_ctx.device.isMestrelDisplayMode
                                        ? QStringLiteral("iconMestrelEnterDemoRoom")
                                        : QStringLiteral("iconEnterDemoRoom");
        if (K::PRODUCT_MODE == K::PRODUCT_ZESTRA_SESSION) {
            area.imgZSEnterSessionRoom->setPicture(enterPicture);
        } else {
            ui.imgEnterSessionRoom->setPicture(enterPicture);
            area.imgEnterDemoSessionRoom->setPicture(demoPicture);
        }

        if (m_account.autoLoginFlag) {
            // The stored sign-in changes no page; on the home page the session bar shows the
            // member.
            if (m_ctx.nav.curMobilePage == K::MOBILE_PAGE_HOME) {
                m_shell.showBarLogin();
                ui.lblLoginUsername->show();
            }
        } else {
            ui.lblLoginFail->hide();
            m_shell.gotoMobilePage(K::MOBILE_PAGE_MEMBER_AREA);
            m_account.demoForAndroidFlag = false;
            m_classroom.useSignInVideo(false);
            m_classPage.changeLayout(false);
            m_stored.saveUserFile();
        }
    } else {
        showLoginFailure();
    }
    m_account.autoLoginFlag = false;
    m_shell.removeSpinner();
}

void SignInRequest::showLoginFailure()
{
    ui.lblLoginFail->show();
    ui.lblSignup->setVisible(m_ctx.device.mobileSignUpFlag);
    ui.lblLoginUsername->clear();
}

int SignInRequest::localDemoNumber(const QString &username)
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

QString SignInRequest::shownMemberName(const QString &username)
{
    const int at = username.indexOf(QLatin1Char('@'));
    return at < 0 ? username : username.left(at);
}

void SignInRequest::localDemoSignIn(int n)
{
    using K = KavantConstants;
    m_ctx.device.isMestrelDisplayMode =
        m_account.memberUsername.startsWith(LUMORA_MESTREL_USERNAME_PREFIX) && n / 10 == 4;
    m_shell.setMainLogo();
    m_account.demoForAndroidFlag = true;
    m_account.loginSuccessFlag = true;
    ui.lblLoginUsername->setText(shownMemberName(m_account.memberUsername));
    ui.imgMemberArea->setPicture(QStringLiteral("bannerGirl2"));
    showPackedBanner();
    m_shell.showWebConf(true);
    ui.hboxMainVideoUsername->hide();
    if (m_account.autoLoginFlag) {
        m_account.autoLoginFlag = false;
        m_shell.gotoMobilePage(K::MOBILE_PAGE_HOME);
    } else {
        m_shell.gotoMobilePage(K::MOBILE_PAGE_MEMBER_AREA);
    }
    m_classroom.useSignInVideo(true);
    m_shell.registerDemoSwipes();
    m_classPage.changeLayout(true);
    m_stored.saveUserFile();
    m_shell.removeSpinner();
}

void SignInRequest::showPackedBanner()
{
    // The banner keeps its name; where no picture of that name is packed, the edition's own
    // banner stands in so the member area never opens on an empty band.
    const QString wanted = ui.imgMemberArea->pictureName();
    ui.imgMemberArea->setProperty("bannerName", wanted);
    if (ui.imgMemberArea->hasPicture())
        return;
    ui.imgMemberArea->setPicture(m_ctx.device.isMestrelDisplayMode ? QStringLiteral("iconMestrelGirl")
                                                                   : QStringLiteral("bannerGirl1"));
}
