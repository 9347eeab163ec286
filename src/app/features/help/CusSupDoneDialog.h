#pragma once

#include <QDialog>

class PopupDialogSkin;
class QLabel;
class TapLabel;

// The done dialog: support marked a request solved and the member says whether it is. Modal,
// with the shared pop-up skin; it only shows and reports the tap.
class CusSupDoneDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CusSupDoneDialog(QWidget *parent, double dpiRate = 1);

    // The question and the three answer labels.
    void setTexts(const QString &message, const QString &yes, const QString &acceptable, const QString &no);
    void centreOn(QWidget *app);

    QLabel *msgCusSup = nullptr;
    TapLabel *lbCusSupYes = nullptr;
    TapLabel *lbCusSupAcceptable = nullptr;
    TapLabel *lbCusSupNo = nullptr;

Q_SIGNALS:
    // 1 yes, 2 acceptable, 3 no; once per dialog.
    void answered(int answer);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void answer(int value);

    PopupDialogSkin *m_skin = nullptr;
    bool m_answered = false;
};
