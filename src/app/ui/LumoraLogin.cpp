// The entry into the member sign-in used by start-up's stored account. The reply handling
// (certify-account data, product flags, member area) arrives with the sign-in feature.
#include "ui/Lumora.h"

#include "core/KavantConstants.h"

void Lumora::sendAuthLoginRequest(const QString &username, const QString &password)
{
    memberUsername = username;
    memberPassword = password;
    authLoginServiceURL = QStringLiteral("http://") + KavantConstants::LUMORA_API_HOST +
                          QStringLiteral("/sondel/app/CertifyAccount.aspx");
    Q_EMIT signInStarted(username);
    authLoginService->send({{QStringLiteral("Account"), username},
                            {QStringLiteral("Password"), password},
                            {QStringLiteral("WebSite"), siteName}});
}

void Lumora::setAuthLoginData(const QString &)
{
    // Whatever the answer, the stored sign-in has completed: start-up's wait ends here.
    autoLoginFlag = false;
    removeSpinner();
}
