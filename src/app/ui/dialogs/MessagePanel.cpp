#include "ui/dialogs/MessagePanel.h"

#include "ui/dialogs/AlertForm.h"

#include <QEvent>
#include <QGridLayout>
#include <QPainter>

MessagePanel::MessagePanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlAlertMsg"));
    // The form joins the panel with the first message: a child of the window is styled (with the
    // form's own sheet and button font) when the window is first shown, though most runs show
    // no message for a long while.
    m_form = new AlertForm(nullptr);
    // Every new control posts itself a polish request; the form's are dropped, so it is styled
    // when it joins the panel.
    m_form->installEventFilter(this);
    for (QWidget *w : m_form->findChildren<QWidget *>())
        w->installEventFilter(this);
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    hide();

    connect(m_form, &AlertForm::closeRequested, this, &MessagePanel::closeAlertForm);
}

MessagePanel::~MessagePanel()
{
    if (m_form->parentWidget() != this)
        delete m_form;
}

void MessagePanel::adoptForm()
{
    if (m_form->parentWidget() == this)
        return;
    m_form->removeEventFilter(this);
    for (QWidget *w : m_form->findChildren<QWidget *>())
        w->removeEventFilter(this);
    m_form->applyStyleSheet();
    m_grid->addWidget(m_form, 0, 0, Qt::AlignCenter);
    m_form->setVisible(true);
}

bool MessagePanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::PolishRequest && m_form->parentWidget() != this)
        return true;
    return QWidget::eventFilter(watched, event);
}

void MessagePanel::setDpiRate(double dpiRate)
{
    m_form->setDpiRate(dpiRate);
}

void MessagePanel::showAlertMsg(const QString &text, const Callback &okCallback,
                                const Callback &cancelCallback, bool confirm, int variant)
{
    if (!text.isNull() && text.isEmpty())
        return;
    adoptForm();
    m_form->setCallback(okCallback);
    m_form->setCancelBtnCallback(cancelCallback);
    m_form->setMessage(text);
    m_form->setConfirm(confirm);
    m_form->setLabels(variant);
    setVisible(true);
    raise();
}

void MessagePanel::closeAlertForm()
{
    if (!isVisible())
        return;
    hide();
    Q_EMIT closed();
}

void MessagePanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 96));
}
