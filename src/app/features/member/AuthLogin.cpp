// The certify-account request and its reply: product mode, member-area tiles and the class
// settings of a member sign-in. Start-up's stored account enters here too.
#include "features/member/MemberController.h"

#include "core/KavantConstants.h"
#include "core/util/JsonFactory.h"
#include "core/util/JsonReader.h"
#include "features/classroom/ClassroomController.h"
#include "widgets/LayoutScale.h"
#include "widgets/LumoraControls.h"
#include "widgets/PageControls.h"
#include "widgets/SignInUtil.h"

#include <QLineEdit>

void MemberController::sendAuthLoginRequest(const QString &username, const QString &password)
{
    m_pages.ensureSignInPages();
    memberUsername = username;
    memberPassword = password;

    const QString &demoPassword = KavantConstants::LOCAL_DEMO_PASSWORD;
    if (memberUsername.startsWith(QLatin1String("quenda")) && !demoPassword.isEmpty() &&
        memberPassword == demoPassword) {
        const int n = localDemoNumber(memberUsername);
        if (n > 0) {
            localDemoSignIn(n);
        } else {
            showLoginFailure();
            autoLoginFlag = false;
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

void MemberController::setAuthLoginData(const QString &text)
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
    hasContract = false;
    isZestraSessionAccount = false;

    if (parsed && reply.isObject() && JsonReader::flag(reply, QStringLiteral("Approve")) &&
        CertifyAccountData(reply.toObject()).isWellTyped()) {
        if (auto *input = qobject_cast<QLineEdit *>(m_classPage.classPagePart(QStringLiteral("txtMessage")))) {
            input->setPlaceholderText(bundleText(QStringLiteral("lblTxtInputPrompt")));
            // A later bundle gives its own prompt.
            input->setProperty("bundlePlaceholder", QStringLiteral("lblTxtInputPrompt"));
        }
        m_classPage.classPagePart(QStringLiteral("ChatBottomSpacing"))->setFixedHeight(qRound(15 * LayoutScale::dpiRate));

        loginUserObj = reply.toObject();
        const CertifyAccountData member = loginUser();
        clientSn = member.clientSnNumber();
        ui.lblLoginUsername->setText(shownMemberName(memberUsername));
        loginSuccessFlag = true;
        toCheckFirstReserve = true;
        ui.imgMemberArea->setPicture(m_ctx.device.isMestrelDisplayMode ? QStringLiteral("iconMestrelGirl2")
                                                                       : QStringLiteral("bannerGirl2"));
        showPackedBanner();

        if (member.ZestraSession()) {
            K::PRODUCT_MODE = K::ORG_PRODUCTION_MODE = K::PRODUCT_ZESTRA_SESSION;
            isZestraSessionAccount = true;
            hasContract = true;
            ui.imgZS1on1->setEnabled(member.OneVOne45());
            m_ctx.nav.curSelectedProduct = -1;
            ui.gridMemberArea->hide();
            area.gridZestraSessionMemberArea->show();
        } else if (member.IsDemo()) {
            K::PRODUCT_MODE = K::PRODUCT_DEMO;
            K::ORG_PRODUCTION_MODE = K::PRODUCT_NORMAL;
            hasContract = true;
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
                hasContract = true;
                smallClassSessionType = 7;
            }
            if (member.OneVSix45()) {
                ui.img1on61->setEnabled(true);
                hasContract = true;
                smallClassSessionType =
                    member.hasSmallClassSessionType() ? member.SmallClassSessionType() : 4;
            }
            if (member.Lobby45()) {
                ui.imgss->setEnabled(true);
                hasContract = true;
            }
            if (member.Lobby10()) {
                ui.imgsss->setEnabled(true);
                hasContract = true;
            }
            ui.imgReview->setEnabled(true);
            area.lblZestraSession1ToMReminder->setText(bundleText(QStringLiteral("lbl1toM2")));
            area.lblSSTitle->setText(bundleText(QStringLiteral("lblSS")));
            ui.imgEnterSessionRoom->setVisible(hasContract);
            ui.imgFeedback->setEnabled(hasContract);
            ui.imgschedule->setEnabled(hasContract);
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

        if (autoLoginFlag) {
            // The stored sign-in changes no page; on the home page the session bar shows the
            // member.
            if (m_ctx.nav.curMobilePage == K::MOBILE_PAGE_HOME) {
                m_shell.showBarLogin();
                ui.lblLoginUsername->show();
            }
        } else {
            ui.lblLoginFail->hide();
            m_shell.gotoMobilePage(K::MOBILE_PAGE_MEMBER_AREA);
            demoForAndroidFlag = false;
            m_classroom.useSignInVideo(false);
            m_classPage.changeLayout(false);
            m_stored.saveUserFile();
        }
    } else {
        showLoginFailure();
    }
    autoLoginFlag = false;
    m_shell.removeSpinner();
}
