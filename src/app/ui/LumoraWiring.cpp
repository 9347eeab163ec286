// The wiring rule for request faults: a fault that no handler of its own takes goes to the shared
// fault handler; the one request object without any handler drops its faults.
#include "ui/Lumora.h"

#include "ui/ClassViewToggles.h"
#include "ui/ShellGestures.h"
#include "ui/pages/PageIcons.h"

#include <QPushButton>

void Lumora::wireRequestObjects()
{
    for (HttpService *request : allRequestObjects()) {
        if (request == updateHelpMsgHttpService)
            continue; // its reply and its fault are dropped
        request->setDefaultFaultHandler([this](const HttpFault &f) { handleHttpServiceFault(f); });
    }
}

// ===== media: the mute button of the class bar flips the microphone (source "7") and shows
// its state; outside webcasts it is shown once the class is connected.
void Lumora::wireMuteButton()
{
    connect(ui.btnMuteMic, &QPushButton::clicked, this,
            [this] { classroom().setUp().muteMicrophoneFromBtn(QStringLiteral("7")); });
    const auto show = [this](bool muted) {
        const QString name = muted ? QStringLiteral("iconMicOff") : QStringLiteral("iconMicOn");
        ui.btnMuteMic->setIcon(PageIcons::icon(name));
        ui.btnMuteMic->setProperty("iconName", name);
    };
    show(false);
    connect(&classroom(), &ClassroomController::muteChanged, this, [this, show](bool muted) {
        show(muted);
        showToast(bundleText(muted ? QStringLiteral("lblCloseMic") : QStringLiteral("lblOpenMic")));
    });
    connect(&classroom(), &ClassroomController::classConnected, this, [this, show] {
        show(classroom().isMute);
        if (!classroom().roles().isWebcastSession())
            ui.btnMuteMic->show();
    });
}
// ===== end media

// What a gesture asks of the class view.
void Lumora::wireGestures()
{
    m_gestures->isDemoForAndroidHook = [this] { return member().demoForAndroidFlag; };
    connect(m_gestures, &ShellGestures::classColumnsWanted, this, [this](double left, double right) {
        placePageControls();
        m_toggles->applyClassColumns(left, right);
    });
    connect(m_gestures, &ShellGestures::whiteboardFullScreenWanted, m_toggles,
            &ClassViewToggles::switchWBFullScreenForPhone);
    connect(m_gestures, &ShellGestures::webConfWanted, this, [this](bool show) { showWebConf(show); });
    connect(m_gestures, &ShellGestures::navChatMemberWanted, this, [this](bool show) { showNavChatMember(show); });
}

// The services the rooms hold, each answered here; set before the first room is built.
void Lumora::wireShellServices()
{
    ShellServices::Hooks &h = m_shell.hooks;
    h.pageSwitchHook = [this](int page) { gotoMobilePage(page); };
    h.spinnerHook = [this](bool show) { showSpinner(show); };
    h.spinnerRemoveHook = [this] { removeSpinner(); };
    h.errorPanelHook = [this](const QString &text) { errorText(text); };
    h.errorPanelWithOkHook = [this](const QString &text, const Callback &ok, int variant) {
        error1(text, ok, variant);
    };
    h.infoPanelHook = [this](const QString &text, bool flag, const Callback &ok, int variant) {
        info(text, flag, ok, variant);
    };
    h.alertPanelHook = [this](const QString &text, const Callback &ok, const Callback &cancel, bool confirm,
                              int variant) { showAlertMsg(text, ok, cancel, confirm, variant); };
    h.alertCloseHook = [this] { closeAlertForm(); };
    h.alertCloseShowingHook = [this](const QString &text) { closeAlertFormShowing(text); };
    h.oneButtonDialogHook = [this](const QString &text, const std::function<void()> &closeFun,
                                   const QString &label) {
        showCusDialogFromSingleBtn(text, closeFun, label);
    };
    h.twoButtonDialogHook = [this](const QString &text, const std::function<void()> &yesFun,
                                   const std::function<void()> &noFun, const QString &yesLabel,
                                   const QString &noLabel) {
        showCusDialogFromTwoBtn(text, yesFun, noFun, yesLabel, noLabel);
    };
    h.guardedSendHook = [this](RequestObject *request, const HttpParams &params) {
        return sendHttpRequest(request, params);
    };
    h.serviceFaultHook = [this](const HttpFault &fault) { handleHttpServiceFault(fault); };
    h.guardedSendWithReplyHook = [this](RequestObject *request, const HttpParams &params,
                                        const RequestObject::ResultFn &onResult) {
        return sendHttpRequestWithReply(request, params, onResult);
    };
    h.bundleTextHook = [this](const QString &key) { return bundleText(key); };
    h.textsApplyHook = [this] { applyTexts(); };
    h.logoHook = [this] { setMainLogo(); };
    h.attendeePanelHook = [this](bool show) { showWebConf(show); };
    h.sessionBarHook = [this](bool show) { showBarLogin(show); };
    h.demoSwipesHook = [this] { m_gestures->registerDemoSwipes(); };
    h.pagesEnsureHook = [this] { ensurePages(); };
    h.pagesBuiltHook = [this](std::function<void()> fn) { whenPagesBuilt(std::move(fn)); };
    h.homeExitHook = [this] { exitKavantFromHomeBtnCallBackFunc(); };
}
