#pragma once

#include <QDialog>

class Picture;
class PopupDialogSkin;
class QLabel;
class TapLabel;

// The self-test dialog: title, step counter, explanation, step picture, input level, the main
// action, the "cannot hear" answer and the close button. The self-test fills and wires it.
class SelfTestDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SelfTestDialog(QWidget *parent, double dpiRate = 1);
    void centreOn(QWidget *app);
    // Shows or hides an answer label; a hidden one takes no width either.
    void showLabel(TapLabel *label, bool shown);

    QLabel *lblAlert = nullptr;
    QLabel *alertStep = nullptr;
    QLabel *lbelContent = nullptr;
    Picture *alertImg = nullptr;
    Picture *volumeImg = nullptr;
    TapLabel *alertAction = nullptr;
    TapLabel *testFail = nullptr;
    TapLabel *alertClose = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    PopupDialogSkin *m_skin = nullptr;
    int m_labelWidth = 120;
};
