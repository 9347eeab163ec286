#include "features/ShellServices.h"

void ShellServices::gotoMobilePage(int page)
{
    if (hooks.pageSwitchHook)
        hooks.pageSwitchHook(page);
}

void ShellServices::showSpinner(bool show)
{
    if (hooks.spinnerHook)
        hooks.spinnerHook(show);
}

void ShellServices::removeSpinner()
{
    if (hooks.spinnerRemoveHook)
        hooks.spinnerRemoveHook();
}

void ShellServices::errorText(const QString &text)
{
    if (hooks.errorPanelHook)
        hooks.errorPanelHook(text);
}

void ShellServices::error1(const QString &text, const Callback &okCallback, int variant)
{
    if (hooks.errorPanelWithOkHook)
        hooks.errorPanelWithOkHook(text, okCallback, variant);
}

void ShellServices::info(const QString &text, bool flag, const Callback &okCallback, int variant)
{
    if (hooks.infoPanelHook)
        hooks.infoPanelHook(text, flag, okCallback, variant);
}

void ShellServices::showAlertMsg(const QString &text, const Callback &okCallback,
                                 const Callback &cancelCallback, bool confirm, int variant)
{
    if (hooks.alertPanelHook)
        hooks.alertPanelHook(text, okCallback, cancelCallback, confirm, variant);
}

void ShellServices::closeAlertForm()
{
    if (hooks.alertCloseHook)
        hooks.alertCloseHook();
}

void ShellServices::closeAlertFormShowing(const QString &text)
{
    if (hooks.alertCloseShowingHook)
        hooks.alertCloseShowingHook(text);
}

void ShellServices::showCusDialogFromSingleBtn(const QString &text, const std::function<void()> &closeFun,
                                               const QString &label)
{
    if (hooks.oneButtonDialogHook)
        hooks.oneButtonDialogHook(text, closeFun, label);
}

void ShellServices::showCusDialogFromTwoBtn(const QString &text, const std::function<void()> &yesFun,
                                            const std::function<void()> &noFun, const QString &yesLabel,
                                            const QString &noLabel)
{
    if (hooks.twoButtonDialogHook)
        hooks.twoButtonDialogHook(text, yesFun, noFun, yesLabel, noLabel);
}

bool ShellServices::sendHttpRequest(RequestObject *request, const HttpParams &params)
{
    return hooks.guardedSendHook && hooks.guardedSendHook(request, params);
}

void ShellServices::handleHttpServiceFault(const HttpFault &fault)
{
    if (hooks.serviceFaultHook)
        hooks.serviceFaultHook(fault);
}

bool ShellServices::sendHttpRequestWithReply(RequestObject *request, const HttpParams &params,
                                             const RequestObject::ResultFn &onResult)
{
    return hooks.guardedSendWithReplyHook && hooks.guardedSendWithReplyHook(request, params, onResult);
}

QString ShellServices::bundleText(const QString &key) const
{
    return hooks.bundleTextHook ? hooks.bundleTextHook(key) : QString();
}

void ShellServices::applyTexts()
{
    if (hooks.textsApplyHook)
        hooks.textsApplyHook();
}

void ShellServices::setMainLogo()
{
    if (hooks.logoHook)
        hooks.logoHook();
}

void ShellServices::showWebConf(bool show)
{
    if (hooks.attendeePanelHook)
        hooks.attendeePanelHook(show);
}

void ShellServices::showBarLogin(bool show)
{
    if (hooks.sessionBarHook)
        hooks.sessionBarHook(show);
}

void ShellServices::registerDemoSwipes()
{
    if (hooks.demoSwipesHook)
        hooks.demoSwipesHook();
}

void ShellServices::ensurePages()
{
    if (hooks.pagesEnsureHook)
        hooks.pagesEnsureHook();
}

void ShellServices::whenPagesBuilt(std::function<void()> fn)
{
    if (hooks.pagesBuiltHook)
        hooks.pagesBuiltHook(std::move(fn));
    else if (fn)
        fn();
}

void ShellServices::exitKavantFromHomeBtnCallBackFunc()
{
    if (hooks.homeExitHook)
        hooks.homeExitHook();
}
