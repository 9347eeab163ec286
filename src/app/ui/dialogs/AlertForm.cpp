/*
 * Shows a message with either one Close button or an OK and Cancel pair, in a panel of fixed size.
 * MessageColumn builds the widgets; setLabels, setMessage, setConfirm and the callback setters
 * then fill them, in whatever order. Each change of variant or scale goes through applySizes,
 * which ends in fitText to choose a text size for the room left. A tap runs the stored callback
 * and then emits closeRequested, unless the callback has put up a new message; the form never
 * hides itself.
 */
#include "ui/dialogs/AlertForm.h"

#include "core/model/KavantModelLocator.h"
#include "ui/dialogs/MessageColumn.h"
#include "widgets/TapLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

struct Variant
{
    int height; // 0: kept
    int width;  // 0: kept
    int buttonWidth;
};

Variant variantOf(int variant)
{
    switch (variant) {
    case 1:
        return {130, 0, 160};
    case 2:
        return {160, 0, 90};
    case 3:
        return {195, 0, 160};
    case 7:
        return {110, 250, 90};
    default:
        // Unlisted variants, 0 among them, keep the current height and width and set the button
        // width alone. After variant 7 the panel thus stays 250 x 110 until another variant
        // changes it.
        return {0, 0, 90};
    }
}

constexpr int CloseButtonWidth = 90;

} // namespace

AlertForm::AlertForm(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("alertMsgForm"));
    setAttribute(Qt::WA_StyledBackground);

    auto *column = new QVBoxLayout(this);

    // The layout's own texts until a bundle is loaded, so the buttons are never blank.
    const MessageColumn::Parts parts = MessageColumn::build(
        this, column,
        {"hboxMsg", "lblMsg", "grpBottom", "btnClose", "grpBottomConfirm", "btnSend", "btnCancel"}, true,
        {QStringLiteral("Close"), QStringLiteral("OK"), QStringLiteral("Cancel")});
    m_hboxMsg = parts.messageBox;
    m_lblMsg = parts.message;
    m_grpBottom = parts.singleArea;
    m_btnClose = parts.single;
    m_grpBottomConfirm = parts.twoArea;
    m_btnSend = parts.yes;
    m_btnCancel = parts.no;
    // Starts with Close alone, the same state as setConfirm(false).
    m_grpBottomConfirm->hide();

    // Close and OK share one callback, since only one of the two is on view at a time; Cancel has
    // its own.
    connect(m_btnClose, &TapLabel::clicked, this, [this] { runAndClose(m_callback); });
    connect(m_btnSend, &TapLabel::clicked, this, [this] { runAndClose(m_callback); });
    connect(m_btnCancel, &TapLabel::clicked, this, [this] { runAndClose(m_cancelBtnCallback); });

    applySizes();
}

void AlertForm::setDpiRate(double dpiRate)
{
    m_dpiRate = dpiRate > 0 ? dpiRate : 1;
    applySizes();
}

void AlertForm::setLabels(int variant)
{
    KavantModelLocator *model = KavantModelLocator::getInstance();
    if (!model->hasBundle())
        return;
    const Variant v = variantOf(variant);
    if (v.height > 0)
        m_height = v.height;
    if (v.width > 0)
        m_width = v.width;
    m_buttonWidth = v.buttonWidth;
    m_btnSend->setText(model->text(QStringLiteral("btnOK")));
    m_btnCancel->setText(model->text(QStringLiteral("btnCancel")));
    m_btnClose->setText(model->text(QStringLiteral("btnClose")));
    applySizes();
}

void AlertForm::setMessage(const QString &text)
{
    // Counted even when the text is the same as before, as runAndClose takes a changed count to
    // mean that the panel was filled again.
    ++m_fills;
    m_lblMsg->setText(text);
    fitText();
}

QString AlertForm::message() const
{
    return m_lblMsg->text();
}

void AlertForm::setConfirm(bool confirm)
{
    m_grpBottom->setVisible(!confirm);
    m_grpBottomConfirm->setVisible(confirm);
}

void AlertForm::runAndClose(const Callback &callback)
{
    // A copy: the callback may refill the panel and replace the stored callbacks.
    const Callback run = callback;
    // If the count is 3 before the callback and the callback calls setMessage, it is 4 afterwards
    // and the panel stays up for the new message. The guarded pointer comes first in the test
    // below because the callback may also delete the form, and m_fills must not be read then.
    const quint64 fillsBefore = m_fills;
    QPointer<AlertForm> self(this);
    run();
    if (self && m_fills == fillsBefore)
        Q_EMIT closeRequested();
}

void AlertForm::applySizes()
{
    const double r = m_dpiRate;
    // Layout units become pixels here, never fewer than one, so a small scale cannot make a size
    // or a gap vanish.
    auto px = [r](double units) { return qMax(1, qRound(units * r)); };
    setFixedSize(px(m_width), px(m_height));
    m_btnSend->setFixedWidth(px(m_buttonWidth));
    m_btnCancel->setFixedWidth(px(m_buttonWidth));
    m_btnClose->setFixedWidth(px(CloseButtonWidth));
    const int buttonHeight = px(40);
    for (TapLabel *b : {m_btnClose, m_btnSend, m_btnCancel})
        b->setFixedHeight(buttonHeight);

    auto *column = static_cast<QVBoxLayout *>(layout());
    // Margins and spacing have to be set before fitText runs at the end, as it reads them back
    // from the layout.
    column->setContentsMargins(px(16), px(10), px(16), px(8));
    column->setSpacing(px(8));
    static_cast<QHBoxLayout *>(m_grpBottomConfirm->layout())->setSpacing(px(12));
    // Until the panel takes the form its sheet would be parsed for nothing, once for each scale
    // start-up passes through.
    if (m_styled)
        applyStyleSheet();
    fitText();
}

void AlertForm::applyStyleSheet()
{
    // From now on applySizes renews the sheet too. The sheet gives #lblMsg no font size on
    // purpose: a size there would override the font that fitText sets.
    m_styled = true;
    const double r = m_dpiRate;
    auto px = [r](double units) { return qMax(1, qRound(units * r)); };
    const QString sheet =
        QStringLiteral("#alertMsgForm { background: #000000; border-radius: %1px; }"
                       "#hboxMsg, #grpBottom, #grpBottomConfirm { background: transparent; }"
                       "#lblMsg { color: #FFFFFF; background: transparent; }"
                       "#btnClose, #btnSend, #btnCancel { color: #FFFFFF; font-size: %2px;"
                       " font-weight: bold; background: #262626; border-radius: %3px; }")
            .arg(px(12))
            .arg(px(15))
            .arg(px(8));
    // Restyling restyles every child: only when the sizes changed.
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
}

// The panel's height is fixed by its variant, so a long message steps the text size down (to
// about two thirds) rather than being cut off.
void AlertForm::fitText()
{
    const double r = m_dpiRate;
    auto px = [r](double units) { return qMax(1, qRound(units * r)); };
    const QMargins m = layout()->contentsMargins();
    const int width = qMax(1, px(m_width) - m.left() - m.right());
    // The room left for the text once margins, spacing and the button row are taken off. At scale
    // 1 the initial height gives 150 - 10 - 8 - 8 - 40 = 84. The 40 is the button height from
    // applySizes and must change with it.
    const int height = qMax(1, px(m_height) - m.top() - m.bottom() - layout()->spacing() - px(40));
    QFont font = m_lblMsg->font();
    // At scale 1 the loop tries 16 down to 12 pixels and stops at the first size that fits. If
    // none does, 11 is used without being measured, so a very long text can still overflow.
    int size = px(16);
    const int smallest = px(11);
    // Nothing to fit yet: the full size, without loading a font to measure nothing.
    for (; size > smallest && !m_lblMsg->text().isEmpty(); --size) {
        font.setPixelSize(size);
        // The rectangle is practically endless in height, so the result is the full height of the
        // text wrapped at this width.
        const QRect need = QFontMetrics(font).boundingRect(
            QRect(0, 0, width, 100000), Qt::TextWordWrap | Qt::AlignCenter, m_lblMsg->text());
        if (need.height() <= height)
            break;
    }
    font.setPixelSize(size);
    m_lblMsg->setFont(font);
}
