/*
 * Asks the user something in a modal window with one or two buttons. The static open functions
 * create the dialog, fill it, centre it and return at once; the answer arrives through the
 * callbacks. A tap goes through press, which runs the button's function and starts the skin's
 * fade, and the end of the fade closes and thereby deletes the dialog. The skin owns the board and
 * the fades, while the text and buttons sit in its content group. The scale is fixed at
 * construction, so the sizes are applied once.
 */
#include "ui/dialogs/CustomerDialog.h"

#include "ui/dialogs/MessageColumn.h"
#include "widgets/PopupDialogSkin.h"
#include "widgets/TapLabel.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace {

QString hex(unsigned rgb)
{
    // Padded to six digits, as a style sheet needs: 0 becomes #000000, not #0.
    return QStringLiteral("#%1").arg(rgb, 6, 16, QLatin1Char('0'));
}

} // namespace

CustomerDialog::CustomerDialog(QWidget *parent, double dpiRate)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_dpiRate(dpiRate > 0 ? dpiRate : 1)
{
    setObjectName(QStringLiteral("CustomerDialog"));
    // Closing deletes the object, so a pointer returned by the open functions must not be used
    // after that without a guard such as QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);

    // The pop-up skin draws the board (its chrome) and fades the whole dialog on every
    // platform; the window around it stays transparent.
    m_skin = new PopupDialogSkin(this);
    m_chrome = m_skin->chrome();
    QWidget *content = m_skin->contentGroup();

    auto *outer = new QVBoxLayout(content);
    const MessageColumn::Parts parts = MessageColumn::build(
        content, outer,
        {"cusDialogVGroup", "labelCustomerDialog", "cusDialogSingleBtnArea", "btnCloseCusDialog",
         "cusDialogTwoBtnArea", "btnYesCusDialog", "btnNoCusDialog"},
        false);
    m_vgroup = parts.messageBox;
    m_label = parts.message;
    m_singleArea = parts.singleArea;
    m_btnClose = parts.single;
    m_twoArea = parts.twoArea;
    m_btnYes = parts.yes;
    m_btnNo = parts.no;

    // press takes the member by reference, so that it can clear the stored function itself.
    connect(m_btnClose, &TapLabel::clicked, this, [this] { press(m_cusDialogCloseFun); });
    connect(m_btnYes, &TapLabel::clicked, this, [this] { press(m_cusDialogYesFun); });
    connect(m_btnNo, &TapLabel::clicked, this, [this] { press(m_cusDialogNoFun); });

    setCurrentState(QStringLiteral("singleBtn"));
    applySizes();
}

CustomerDialog *CustomerDialog::openSingleBtn(QWidget *app, double dpiRate, const QString &text,
                                              const Callback &closeFunction, const QString &label)
{
    // Without an app the dialog has no parent, and centreOn leaves its position alone.
    auto *dialog = new CustomerDialog(app ? app->window() : nullptr, dpiRate);
    dialog->showCusDialogFromSingleBtn(text, closeFunction, label);
    // Centred only after it is filled, because the size depends on the text and the buttons on
    // view.
    dialog->centreOn(app);
    dialog->open();
    return dialog;
}

CustomerDialog *CustomerDialog::openTwoBtn(QWidget *app, double dpiRate, const QString &text,
                                           const Callback &yesFunction, const Callback &noFunction,
                                           const QString &yesLabel, const QString &noLabel)
{
    auto *dialog = new CustomerDialog(app ? app->window() : nullptr, dpiRate);
    dialog->showCusDialogFromTwoBtn(text, yesFunction, noFunction, yesLabel, noLabel);
    dialog->centreOn(app);
    dialog->open();
    return dialog;
}

void CustomerDialog::showCusDialogFromSingleBtn(const QString &text, const Callback &closeFunction,
                                                const QString &label)
{
    m_label->setText(text);
    m_cusDialogCloseFun = closeFunction;
    m_btnClose->setText(label);
    // Switches the button area and also fits the dialog to the new text, so it comes after the
    // texts are set.
    setCurrentState(QStringLiteral("singleBtn"));
}

void CustomerDialog::showCusDialogFromTwoBtn(const QString &text, const Callback &yesFunction,
                                             const Callback &noFunction, const QString &yesLabel,
                                             const QString &noLabel)
{
    m_label->setText(text);
    m_cusDialogYesFun = yesFunction;
    m_cusDialogNoFun = noFunction;
    m_btnYes->setText(yesLabel);
    m_btnNo->setText(noLabel);
    setCurrentState(QStringLiteral("twoBtn"));
}

void CustomerDialog::setCurrentState(const QString &state)
{
    // Anything but "twoBtn" becomes "singleBtn", so exactly one of the two areas is chosen for
    // showing.
    m_state = state == QLatin1String("twoBtn") ? state : QStringLiteral("singleBtn");
    const bool two = m_state == QLatin1String("twoBtn");
    m_singleArea->setVisible(!two);
    m_twoArea->setVisible(two);
    // The areas sit inside the skin's groups: the size hints are renewed from the inside out.
    for (QWidget *w : {m_skin->contentGroup(), static_cast<QWidget *>(m_chrome), m_skin->background()}) {
        // Each outer layout caches the hint of the one inside it. In the reverse order adjustSize
        // below could work from the size of the state before.
        w->layout()->invalidate();
        w->updateGeometry();
    }
    adjustSize();
}

void CustomerDialog::centreOn(QWidget *app)
{
    adjustSize();
    if (!app)
        return;
    const QWidget *win = app->window();
    // Taken in global coordinates, as a top-level window is moved on the screen. With the centre
    // at 500, 400 a dialog of 400 x 200 goes to 300, 300.
    const QPoint centre = win->mapToGlobal(win->rect().center());
    move(centre - QPoint(width() / 2, height() / 2));
}

void CustomerDialog::press(Callback &function)
{
    // Set at the first tap and never reset, so further taps during the function or the fade do
    // nothing, whichever button they hit.
    if (m_closing)
        return;
    // The copy keeps the function alive for the call, while the member is emptied first so that it
    // cannot run twice. The dialog is still up while the function runs and closes afterwards in
    // any case, even if the function has filled it again.
    const Callback run = function;
    function.clear();
    m_closing = true;
    run();
    fadeOutAndClose();
}

void CustomerDialog::fadeOutAndClose()
{
    // Connected before the state changes, so that a fade which ends at once is not missed. The
    // connection ends after its first signal.
    connect(m_skin, &PopupDialogSkin::closeFinished, this, &QWidget::close, Qt::SingleShotConnection);
    m_skin->setFadeMs(fadeMs);
    m_skin->setCurrentState(PopupDialogSkin::CLOSED);
}

void CustomerDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A show event that comes during the closing fade must not turn the skin back to normal.
    if (!m_closing) {
        m_skin->setFadeMs(fadeMs);
        m_skin->setCurrentState(PopupDialogSkin::NORMAL);
    }
}

void CustomerDialog::keyPressEvent(QKeyEvent *event)
{
    // Only the dialog's own buttons close it; Escape does not bypass their functions.
    if (event->key() == Qt::Key_Escape) {
        // QDialog would answer Escape with reject(), which closes the dialog without running a
        // function.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CustomerDialog::applySizes()
{
    const double r = m_dpiRate;
    auto px = [r](double units) { return qMax(1, qRound(units * r)); };
    // The width follows the content between these two limits, 400 to 560 layout units.
    setMinimumWidth(px(400));
    setMaximumWidth(px(560));
    m_label->setMinimumHeight(px(60));
    auto *outer = static_cast<QVBoxLayout *>(m_skin->contentGroup()->layout());
    outer->setContentsMargins(px(22), px(22), px(22), px(18));
    outer->setSpacing(px(16));
    static_cast<QHBoxLayout *>(m_twoArea->layout())->setSpacing(px(12));
    for (TapLabel *b : {m_btnClose, m_btnYes, m_btnNo}) {
        b->setMinimumHeight(px(44));
        b->setMinimumWidth(px(110));
    }
    // Each arg call fills the lowest-numbered markers still left, wherever they stand in the text.
    // The calls therefore follow the numbers: the board colour is the eighth value although its
    // marker %8 comes first. The call with two strings fills %3 and %4 together.
    setStyleSheet(
        QStringLiteral(
            "#chrome { background: %8; border-radius: %9px; border: 1px solid rgba(255,255,255,40); }"
            "#background, #contentGroup, #cusDialogVGroup, #cusDialogSingleBtnArea, #cusDialogTwoBtnArea"
            " { background: transparent; }"
            "#labelCustomerDialog { color: %1; font-size: %2px; background: transparent; }"
            "#btnCloseCusDialog, #btnYesCusDialog, #btnNoCusDialog { color: %3; background: %4;"
            " font-size: %5px; font-weight: bold; border-radius: %6px; padding: 0 %7px; }")
            .arg(hex(COLOR_TEXT))
            .arg(px(17))
            .arg(hex(COLOR_BTN_FONT), hex(COLOR_BTN_BG))
            .arg(px(16))
            .arg(px(8))
            .arg(px(12))
            .arg(hex(COLOR_BOARD_BG))
            .arg(px(14)));
}
