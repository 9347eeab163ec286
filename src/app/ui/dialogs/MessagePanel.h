#pragma once

#include "core/util/Callback.h"

#include <QWidget>

class AlertForm;
class QGridLayout;

// The container of the message panel (pnlAlertMsg): its visibility is the panel's visibility.
// It covers the area it is given, dims it and keeps taps from the page below, and centres the
// AlertForm (alertMsgForm).
class MessagePanel : public QWidget
{
    Q_OBJECT

public:
    explicit MessagePanel(QWidget *parent = nullptr);
    ~MessagePanel() override;

    AlertForm *alertMsgForm() const { return m_form; }
    void setDpiRate(double dpiRate);

    // The panel side of showing a message. The empty text changes nothing; a null text (a bundle
    // key without a text) opens the panel with an empty message line. A visible panel is
    // refilled and its old callbacks are dropped unrun.
    void showAlertMsg(const QString &text, const Callback &okCallback = {},
                      const Callback &cancelCallback = {}, bool confirm = false, int variant = 0);
    void closeAlertForm();

Q_SIGNALS:
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void adoptForm();

    AlertForm *m_form = nullptr;
    QGridLayout *m_grid = nullptr;
};
