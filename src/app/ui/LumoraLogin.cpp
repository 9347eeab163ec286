// The certify-account request and its reply: product mode, member-area tiles and the class
// settings of a member sign-in. Start-up's stored account enters here too.
#include "ui/Lumora.h"

#include "core/KavantConstants.h"
#include "core/util/JsonFactory.h"
#include "core/util/JsonReader.h"
#include "ui/LumoraSignInUtil.h"

#include <QLineEdit>

void Lumora::sendAuthLoginRequest(const QString &username, const QString &password)
{
    ensureSignInPages();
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
            removeSpinner();
        }
        return;
    }

    btnLogin->setEnabled(false);
    SignInUtil::setAlpha(btnLogin, 0.3);
    hboxMainVideoUsername->show();
    authLoginServiceURL = QStringLiteral("http://") + KavantConstants::LUMORA_API_HOST +
                          QStringLiteral("/sondel/app/CertifyAccount.aspx");
    Q_EMIT signInStarted(username);
    // Every value is percent-encoded as a URI component when the address is built.
    authLoginService->send({{QStringLiteral("Account"), username},
                            {QStringLiteral("Password"), password},
                            {QStringLiteral("WebSite"), siteName}});
}

void Lumora::setAuthLoginData(const QString &text)
{
    using K = KavantConstants;
    ensureSignInPages();
    bool parsed = false;
    const QJsonValue reply = JsonFactory::buildObjectFromJson(text, &parsed);

    btnLogin->setEnabled(true);
    SignInUtil::setAlpha(btnLogin, 1);
    for (Picture *tile : {img1on1, img1on61, imgss, imgsss, imgReview})
        tile->setEnabled(false);
    gridMemberArea->show();
    gridZestraSessionMemberArea->hide();
    K::PRODUCT_MODE = K::ORG_PRODUCTION_MODE = K::PRODUCT_NORMAL;
    hasContract = false;
    isZestraSessionAccount = false;

    if (parsed && reply.isObject() && JsonReader::flag(reply, QStringLiteral("Approve"))) {
        if (auto *input = qobject_cast<QLineEdit *>(classPagePart(QStringLiteral("txtMessage"))))
            input->setPlaceholderText(bundleText(QStringLiteral("lblTxtInputPrompt")));
        classPagePart(QStringLiteral("ChatBottomSpacing"))->setFixedHeight(qRound(15 * dpiRate));

        loginUserObj = reply.toObject();
        const CertifyAccountData member = loginUser();
        clientSn = member.clientSnNumber();
        lblLoginUsername->setText(shownMemberName(memberUsername));
        loginSuccessFlag = true;
        toCheckFirstReserve = true;
        imgMemberArea->setPicture(isMestrelDisplayMode ? QStringLiteral("iconMestrelGirl2")
                                                       : QStringLiteral("bannerGirl2"));
        showPackedBanner();

        if (member.ZestraSession()) {
            K::PRODUCT_MODE = K::ORG_PRODUCTION_MODE = K::PRODUCT_ZESTRA_SESSION;
            isZestraSessionAccount = true;
            hasContract = true;
            imgZS1on1->setEnabled(member.OneVOne45());
            curSelectedProduct = -1;
            gridMemberArea->hide();
            gridZestraSessionMemberArea->show();
        } else if (member.IsDemo()) {
            K::PRODUCT_MODE = K::PRODUCT_DEMO;
            K::ORG_PRODUCTION_MODE = K::PRODUCT_NORMAL;
            hasContract = true;
        }

        imgschedule->setEnabled(true);
        imgFeedback->setEnabled(true);
        imgEnterDemoSessionRoom->hide();

        if (K::PRODUCT_MODE == K::PRODUCT_DEMO) {
            imgEnterDemoSessionRoom->show();
            imgschedule->setEnabled(false);
            imgFeedback->setEnabled(false);
            imgEnterSessionRoom->hide();
        } else if (K::PRODUCT_MODE == K::PRODUCT_NORMAL) {
            if (member.OneVOne45()) {
                img1on1->setEnabled(true);
                hasContract = true;
                smallClassSessionType = 7;
            }
            if (member.OneVSix45()) {
                img1on61->setEnabled(true);
                hasContract = true;
                smallClassSessionType =
                    member.hasSmallClassSessionType() ? member.SmallClassSessionType() : 4;
            }
            if (member.Lobby45()) {
                imgss->setEnabled(true);
                hasContract = true;
            }
            if (member.Lobby10()) {
                imgsss->setEnabled(true);
                hasContract = true;
            }
            imgReview->setEnabled(true);
            lblZestraSession1ToMReminder->setText(bundleText(QStringLiteral("lbl1toM2")));
            lblSSTitle->setText(bundleText(QStringLiteral("lblSS")));
            imgEnterSessionRoom->setVisible(hasContract);
            imgFeedback->setEnabled(hasContract);
            imgschedule->setEnabled(hasContract);
        }
        const QString enterPicture =
            isMestrelDisplayMode ? QStringLiteral("iconMestrelOrderstart") : QStringLiteral("iconOrderstart");
        const QString demoPicture = isMestrelDisplayMode ? QStringLiteral("iconMestrelEnterDemoRoom")
                                                         : QStringLiteral("iconEnterDemoRoom");
        if (K::PRODUCT_MODE == K::PRODUCT_ZESTRA_SESSION) {
            imgZSEnterSessionRoom->setPicture(enterPicture);
        } else {
            imgEnterSessionRoom->setPicture(enterPicture);
            imgEnterDemoSessionRoom->setPicture(demoPicture);
        }

        if (autoLoginFlag) {
            // The stored sign-in changes no page; on the home page the session bar shows the
            // member.
            if (curMobilePage == K::MOBILE_PAGE_HOME) {
                showBarLogin();
                lblLoginUsername->show();
            }
        } else {
            lblLoginFail->hide();
            gotoMobilePage(K::MOBILE_PAGE_MEMBER_AREA);
            demoForAndroidFlag = false;
            classroom().allVideoEnabled = false;
            changeLayout(false);
            classroom().videoBandwidth = K::VIDEO_BANDWIDTH;
            classroom().videoQuality = K::VIDEO_QUALITY;
            classroom().videoWinWidth = K::VIDEO_WIDTH;
            classroom().videoWinHeight = K::VIDEO_HEIGHT;
            classroom().serverToClientBW = K::SERVER_TO_CLIENT_BANDWIDTH;
            saveUserFile();
        }
    } else {
        showLoginFailure();
    }
    autoLoginFlag = false;
    removeSpinner();
}
