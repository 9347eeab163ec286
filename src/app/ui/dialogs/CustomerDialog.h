#pragma once

#include "core/util/Callback.h"

#include <QDialog>

class QFrame;
class PopupDialogSkin;
class QLabel;
class QVBoxLayout;
class TapLabel;

// A modal pop-up with a text and one or two buttons, made afresh for each use. Each button runs
// its function once, forgets it and closes the dialog, which then deletes itself.
class CustomerDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr unsigned COLOR_BTN_FONT = 0xFFFFFF;
    static constexpr unsigned COLOR_BTN_BG = 0xC20041;
    static constexpr unsigned COLOR_BOARD_BG = 0x000000;
    static constexpr unsigned COLOR_TEXT = 0xFFFFFF;

    explicit CustomerDialog(QWidget *parent = nullptr, double dpiRate = 1);

    // Open a new dialog modally over the application window of app, fill it and centre it.
    static CustomerDialog *openSingleBtn(QWidget *app, double dpiRate, const QString &text,
                                         const Callback &closeFunction, const QString &label);
    static CustomerDialog *openTwoBtn(QWidget *app, double dpiRate, const QString &text,
                                      const Callback &yesFunction, const Callback &noFunction,
                                      const QString &yesLabel, const QString &noLabel);

    // Fill an open dialog.
    void showCusDialogFromSingleBtn(const QString &text, const Callback &closeFunction, const QString &label);
    void showCusDialogFromTwoBtn(const QString &text, const Callback &yesFunction, const Callback &noFunction,
                                 const QString &yesLabel, const QString &noLabel);

    // "singleBtn" or "twoBtn".
    QString currentState() const { return m_state; }
    void setCurrentState(const QString &state);

    // Places the dialog at the centre of the application window.
    void centreOn(QWidget *app);

    // Length of the opening and closing fades, in milliseconds.
    static inline int fadeMs = 120;

    // The pop-up skin: "closed" until the dialog opens, "normal" while it is open.
    PopupDialogSkin *skin() const { return m_skin; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void press(Callback &function);
    void fadeOutAndClose();
    void applySizes();

    double m_dpiRate = 1;
    QString m_state;
    QFrame *m_chrome = nullptr;
    PopupDialogSkin *m_skin = nullptr;
    QWidget *m_vgroup = nullptr;
    QLabel *m_label = nullptr;
    QWidget *m_singleArea = nullptr;
    QWidget *m_twoArea = nullptr;
    TapLabel *m_btnClose = nullptr;
    TapLabel *m_btnYes = nullptr;
    TapLabel *m_btnNo = nullptr;
    Callback m_cusDialogCloseFun;
    Callback m_cusDialogYesFun;
    Callback m_cusDialogNoFun;
    bool m_closing = false;
};
