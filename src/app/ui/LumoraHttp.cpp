// The busy spinner, the guarded send and the shared fault handler of the request objects.
#include "ui/Lumora.h"

#include "core/KavantConstants.h"
#include "ui/Spinner.h"
#include "ui/dialogs/MessagePanel.h"
#include "widgets/ApplicationSkin.h"
#include "widgets/PopUpImage.h"

#include <QGraphicsOpacityEffect>

void Lumora::showSpinner(bool show)
{
    if (show)
        turnOnLoadingIndicator();
    else
        turnOffLoadingIndicator();
    ui.pnlSpinner->setVisible(show);
    ui.biSpinner->setVisible(show);
}

void Lumora::removeSpinner()
{
    showSpinner(false);
}

void Lumora::turnOnLoadingIndicator()
{
    _viewMode = VIEW_MODE_LOADING;
    m_skin->setCurrentState(_viewMode);
    // The overlay lies above every page; the pop-ups stay above it.
    ui.pnlSpinner->raise();
    raiseOverlays();
    Q_EMIT viewModeChanged(_viewMode);
}

void Lumora::turnOffLoadingIndicator()
{
    _viewMode = VIEW_MODE_NORMAL;
    m_skin->setCurrentState(_viewMode);
    Q_EMIT viewModeChanged(_viewMode);
}

bool Lumora::sendHttpRequest(RequestObject *request, const HttpParams &params)
{
    // The stand-alone demonstration has no classroom web application to talk to.
    if (KavantConstants::MOBILE_STAND_ALONE_MODE || !request)
        return false;
    request->send(params);
    return true;
}

bool Lumora::sendHttpRequestWithReply(RequestObject *request, const HttpParams &params,
                                      const RequestObject::ResultFn &onResult)
{
    if (KavantConstants::MOBILE_STAND_ALONE_MODE || !request)
        return false;
    request->send(params, onResult, nullptr);
    return true;
}

static void setAlpha(QWidget *w, double alpha)
{
    if (alpha >= 1) {
        w->setGraphicsEffect(nullptr);
        return;
    }
    auto *effect = new QGraphicsOpacityEffect(w);
    effect->setOpacity(alpha);
    w->setGraphicsEffect(effect);
}

void Lumora::handleHttpServiceFault(const HttpFault &fault)
{
    // The wait ends and the buttons are usable again. An answer of the host (refused, an error
    // status) stays silent; a request the application itself had to end (too slow, too large,
    // sent elsewhere) tells the member who waited for it, or the page would just give up. The
    // fault text is not logged; it may stem from an address that carries a password.
    // Visible to the window: before the first frame the window itself is not shown yet.
    const bool waited = ui.pnlSpinner->isVisibleTo(this);
    showSpinner(false);
    // Buttons of pages not built yet are enabled.
    for (QPushButton *b : {builtControl(ui.btnLogin), builtControl(ui.btnSubmitContactInfo)}) {
        if (b && !b->isEnabled()) {
            b->setEnabled(true);
            setAlpha(b, KavantConstants::ENABLED_ALPHA);
        }
    }
    if (ui.pnlSpinner->isVisibleTo(this))
        showSpinner(false);
    if (!ui.btnGoRefresh->isEnabled())
        ui.btnGoRefresh->setEnabled(true);
    if (fault.boundReached && waited)
        error(bundleText(QStringLiteral("lblRequestFail")));
}

void Lumora::raiseOverlays()
{
    ui.pnlSpinner->raise();
    ui.pnlAlertMsg->raise();
    ui.firstReserveGiftPopUp->raise();
}
