// The message panel and the dialogs: the application object's side. The widgets do the work.
#include "ui/Lumora.h"

#include "ui/dialogs/AlertForm.h"
#include "ui/dialogs/CustomerDialog.h"
#include "ui/dialogs/MessagePanel.h"
#include "ui/dialogs/TapGlow.h"

#include "core/store/LocalStores.h"

#include <QLabel>
#include <QTimer>

void Lumora::showAlertMsg(const QString &text, const Callback &okCallback, const Callback &cancelCallback,
                          bool confirm, int variant)
{
    ui.pnlAlertMsg->showAlertMsg(text, okCallback, cancelCallback, confirm, variant);
    // showAlertMsg() may leave the panel hidden, so it is raised only when it is really up.
    // isVisibleTo(this) leaves out whether the main window itself is on screen, so the check also
    // holds while that window is hidden.
    if (ui.pnlAlertMsg->isVisibleTo(this))
        ui.pnlAlertMsg->raise();
}

void Lumora::closeAlertForm()
{
    ui.pnlAlertMsg->closeAlertForm();
}

// Closes the alert only while it still shows exactly this text; a different message that has since
// taken its place stays up. With no form there is nothing to match and nothing happens.
void Lumora::closeAlertFormShowing(const QString &text)
{
    const AlertForm *form = ui.pnlAlertMsg->alertMsgForm();
    if (form && form->isVisibleTo(this) && form->message() == text)
        closeAlertForm();
}

// Every argument after the text (error code, log tag) is accepted and not used.
void Lumora::errorText(const QString &text)
{
    removeSpinner();
    showAlertMsg(text);
}

void Lumora::error1(const QString &text, const Callback &okCallback, int variant)
{
    removeSpinner();
    showAlertMsg(text, okCallback, {}, false, variant);
}

// Unlike error1(), this leaves a running spinner alone. The unnamed bool has no effect: confirm is
// passed as false either way.
void Lumora::info(const QString &text, bool, const Callback &okCallback, int variant)
{
    showAlertMsg(text, okCallback, {}, false, variant);
}

void Lumora::showCusDialogFromSingleBtn(const QString &text, const std::function<void()> &closeFun,
                                        const QString &label)
{
    CustomerDialog::openSingleBtn(this, dpiRate, text, Callback(closeFun), label);
}

void Lumora::showCusDialogFromTwoBtn(const QString &text, const std::function<void()> &yesFun,
                                     const std::function<void()> &noFun, const QString &yesLabel,
                                     const QString &noLabel)
{
    CustomerDialog::openTwoBtn(this, dpiRate, text, Callback(yesFun), Callback(noFun), yesLabel, noLabel);
}

void Lumora::glowButton(QWidget *control)
{
    unglowMain->glowButton(control);
}

void Lumora::showToast(const QString &text)
{
    ui.pnlToast->show();
    ui.pnlToast->raise();
    ui.toastMsg->setText(text);
    // With this as the timer's context, the pending call is dropped if the application object is
    // destroyed first.
    QTimer::singleShot(1500, this, [this] { closeToast(); });
}

void Lumora::closeToast()
{
    ui.pnlToast->hide();
}

// True only for a stored text that is neither empty nor "notfinish". Without m_stores the text
// stays empty, so the answer is false.
bool Lumora::ifFinishTest() const
{
    const QString stored = m_stores ? m_stores->readMicTestFile(isMestrelDisplayMode) : QString();
    return !stored.isEmpty() && stored != QLatin1String("notfinish");
}
