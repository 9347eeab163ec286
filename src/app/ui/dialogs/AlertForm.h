#pragma once

#include "core/util/Callback.h"

#include <QFrame>

class QHBoxLayout;
class QLabel;
class TapLabel;

// The message panel's content: a black panel without title bar holding the message and either a
// Close button or OK and Cancel. The size variant picks height, width and button widths (layout
// units times dpiRate); the buttons run their callback and then ask for the panel to close.
class AlertForm : public QFrame
{
    Q_OBJECT

public:
    // Layout size until a variant sets one.
    static constexpr int InitialWidth = 400;
    static constexpr int InitialHeight = 150;

    explicit AlertForm(QWidget *parent = nullptr);

    void setDpiRate(double dpiRate);
    double dpiRate() const { return m_dpiRate; }

    // With a language bundle loaded: applies the variant's sizes and the bundle's button texts.
    // Without one it changes nothing.
    void setLabels(int variant = 0);
    void setCallback(const Callback &callback) { m_callback = callback; }
    void setCancelBtnCallback(const Callback &callback) { m_cancelBtnCallback = callback; }
    const Callback &callback() const { return m_callback; }
    const Callback &cancelBtnCallback() const { return m_cancelBtnCallback; }

    void setMessage(const QString &text);
    QString message() const;
    // Confirm: OK and Cancel; otherwise Close alone.
    void setConfirm(bool confirm);

    // Sets the form's own style sheet, and again whenever its sizes change; its panel calls it
    // when it takes the form for the first message.
    void applyStyleSheet();

    // Current size in layout units (before dpiRate).
    QSize layoutSize() const { return QSize(m_width, m_height); }
    int confirmButtonWidth() const { return m_buttonWidth; }

Q_SIGNALS:
    // A button was tapped and its callback has run, without showing a new message.
    void closeRequested();

private:
    void applySizes();
    void fitText();
    void runAndClose(const Callback &callback);

    QWidget *m_hboxMsg = nullptr;
    QLabel *m_lblMsg = nullptr;
    QWidget *m_grpBottom = nullptr;
    QWidget *m_grpBottomConfirm = nullptr;
    TapLabel *m_btnClose = nullptr;
    TapLabel *m_btnSend = nullptr;
    TapLabel *m_btnCancel = nullptr;
    Callback m_callback;
    Callback m_cancelBtnCallback;
    double m_dpiRate = 1;
    int m_width = InitialWidth;
    int m_height = InitialHeight;
    int m_buttonWidth = 90;
    quint64 m_fills = 0; // counts messages, so a callback that shows a new one keeps it up
    bool m_styled = false;
};
