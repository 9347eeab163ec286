#pragma once

#include "core/net/RequestObject.h"
#include "core/util/Callback.h"

#include <QString>

#include <functional>

// What a feature may ask of the application shell: the page switch, the message panel and its
// dialogs, the busy spinner, the guarded request send with the shared fault handler, bundle
// texts and the edition logo. The shell implements it; a test may hand a feature a fake one.
class AppShell
{
public:
    virtual ~AppShell() = default;

    virtual void gotoMobilePage(int page) = 0;

    virtual void showSpinner(bool show = true) = 0;
    virtual void removeSpinner() = 0;

    // The one-button error panel.
    virtual void errorText(const QString &text) = 0;
    virtual void error1(const QString &text, const Callback &okCallback, int variant = 0) = 0;
    virtual void info(const QString &text, bool flag = false, const Callback &okCallback = {},
                      int variant = 0) = 0;
    virtual void showAlertMsg(const QString &text, const Callback &okCallback = {},
                              const Callback &cancelCallback = {}, bool confirm = false, int variant = 0) = 0;
    // Hides the message panel.
    virtual void closeAlertForm() {}
    // Hides the message panel only while it shows this text, so a late notice cannot close
    // another question the member has open.
    virtual void closeAlertFormShowing(const QString &text) { Q_UNUSED(text) }
    virtual void showCusDialogFromSingleBtn(const QString &text, const std::function<void()> &closeFun,
                                            const QString &label) = 0;
    // The two-button dialog; each button runs its action (if any) and closes it.
    virtual void showCusDialogFromTwoBtn(const QString &text, const std::function<void()> &yesFun,
                                         const std::function<void()> &noFun, const QString &yesLabel,
                                         const QString &noLabel) = 0;

    // Sends through the guard of the classroom web actions; false when the request stays home.
    virtual bool sendHttpRequest(RequestObject *request, const HttpParams &params = {}) = 0;
    virtual void handleHttpServiceFault(const HttpFault &fault) = 0;
    // ===== help: the same guarded send, its reply to a handler of this send only (each help
    // message's reply must meet the text it answers, also when two are under way)
    virtual bool sendHttpRequestWithReply(RequestObject *request, const HttpParams &params,
                                          const RequestObject::ResultFn &onResult) = 0;
    // ===== end

    // The text of a bundle key ("" when absent), and the bundle's texts laid on every control
    // that names a key.
    virtual QString bundleText(const QString &key) const = 0;
    virtual void applyTexts() = 0;

    // The edition logo on every page, after the display edition changed.
    virtual void setMainLogo() = 0;
    // The attendee video panel of the class page, and the session bar with the member's name.
    virtual void showWebConf(bool show = true) = 0;
    virtual void showBarLogin(bool show = true) = 0;
    // The demonstration layout's swipes on the main video and the tile row (a local
    // demonstration sign-in registers them).
    virtual void registerDemoSwipes() {}
    // The shell builds its pages other than home on first need: the pages now, or fn once they
    // are built.
    virtual void ensurePages() {}
    virtual void whenPagesBuilt(std::function<void()> fn) { fn(); }
    // ===== classroom exits: the direct home exit (the short-session preview's Cancel and a
    // failed short-session booking during the class ask for it)
    virtual void exitKavantFromHomeBtnCallBackFunc() {}
    // ===== end

protected:
    AppShell() = default;
    AppShell(const AppShell &) = delete;
    AppShell &operator=(const AppShell &) = delete;
};
