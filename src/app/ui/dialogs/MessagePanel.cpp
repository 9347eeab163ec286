#include "ui/dialogs/MessagePanel.h"

#include "ui/dialogs/AlertForm.h"

#include <QGridLayout>
#include <QPainter>

MessagePanel::MessagePanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlAlertMsg"));
    m_form = new AlertForm(this);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(m_form, 0, 0, Qt::AlignCenter);
    hide();

    connect(m_form, &AlertForm::closeRequested, this, &MessagePanel::closeAlertForm);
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
