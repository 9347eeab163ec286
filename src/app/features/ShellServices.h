#pragma once

#include "features/AppShell.h"

// The shell's services as the rooms hold them: each command is answered by the hook the shell
// set when it built the rooms. It includes no room and no part of the shell, so a room's call
// ends here; a hook left unset does nothing (a getter answers empty or false).
class ShellServices final : public AppShell
{
public:
    struct Hooks
    {
        std::function<void(int)> pageSwitchHook;
        std::function<void(bool)> spinnerHook;
        std::function<void()> spinnerRemoveHook;
        std::function<void(const QString &)> errorPanelHook;
        std::function<void(const QString &, const Callback &, int)> errorPanelWithOkHook;
        std::function<void(const QString &, bool, const Callback &, int)> infoPanelHook;
        std::function<void(const QString &, const Callback &, const Callback &, bool, int)> alertPanelHook;
        std::function<void()> alertCloseHook;
        std::function<void(const QString &)> alertCloseShowingHook;
        std::function<void(const QString &, const std::function<void()> &, const QString &)> oneButtonDialogHook;
        std::function<void(const QString &, const std::function<void()> &, const std::function<void()> &,
                           const QString &, const QString &)>
            twoButtonDialogHook;
        std::function<bool(RequestObject *, const HttpParams &)> guardedSendHook;
        std::function<void(const HttpFault &)> serviceFaultHook;
        std::function<bool(RequestObject *, const HttpParams &, const RequestObject::ResultFn &)>
            guardedSendWithReplyHook;
        std::function<QString(const QString &)> bundleTextHook;
        std::function<void()> textsApplyHook;
        std::function<void()> logoHook;
        std::function<void(bool)> attendeePanelHook;
        std::function<void(bool)> sessionBarHook;
        std::function<void()> demoSwipesHook;
        std::function<void()> pagesEnsureHook;
        std::function<void(std::function<void()>)> pagesBuiltHook;
        std::function<void()> homeExitHook;
    };

    ShellServices() = default;

    Hooks hooks;

    void gotoMobilePage(int page) override;
    void showSpinner(bool show = true) override;
    void removeSpinner() override;
    void errorText(const QString &text) override;
    void error1(const QString &text, const Callback &okCallback, int variant = 0) override;
    void info(const QString &text, bool flag = false, const Callback &okCallback = {}, int variant = 0) override;
    void showAlertMsg(const QString &text, const Callback &okCallback = {}, const Callback &cancelCallback = {},
                      bool confirm = false, int variant = 0) override;
    void closeAlertForm() override;
    void closeAlertFormShowing(const QString &text) override;
    void showCusDialogFromSingleBtn(const QString &text, const std::function<void()> &closeFun,
                                    const QString &label) override;
    void showCusDialogFromTwoBtn(const QString &text, const std::function<void()> &yesFun,
                                 const std::function<void()> &noFun, const QString &yesLabel,
                                 const QString &noLabel) override;
    bool sendHttpRequest(RequestObject *request, const HttpParams &params = {}) override;
    void handleHttpServiceFault(const HttpFault &fault) override;
    bool sendHttpRequestWithReply(RequestObject *request, const HttpParams &params,
                                  const RequestObject::ResultFn &onResult) override;
    QString bundleText(const QString &key) const override;
    void applyTexts() override;
    void setMainLogo() override;
    void showWebConf(bool show = true) override;
    void showBarLogin(bool show = true) override;
    void registerDemoSwipes() override;
    void ensurePages() override;
    void whenPagesBuilt(std::function<void()> fn) override;
    void exitKavantFromHomeBtnCallBackFunc() override;
};
