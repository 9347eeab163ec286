#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QPushButton;
class QTimer;
class QWidget;

// The phone help form in the help panel: the help choice (mode 5), the seven quick requests to
// the consultant (mode 1) and the five support problems (mode 2). The help button toggles the
// choice; a choice opens its list a second later. The delays end when the class page is left.
class HelpForm : public QObject
{
    Q_OBJECT
public:
    // panel: the shell's help panel; tabletForm: the tablet form inside it, kept hidden.
    HelpForm(QWidget *panel, QWidget *tabletForm, QObject *parent = nullptr);

    // Texts come from the loaded language when a button is pressed.
    std::function<QString(const QString &key)> bundleText;

    void popupHelpList1(int mode);
    void popupHelpList(int mode);
    void closeHelpForm();
    // The class page is left: the panel closes and the waiting delays end.
    void removeAllHelpPopups();
    bool isOpen() const;
    int mode() const { return m_mode; }

    QWidget *form() const { return m_form; }
    QWidget *vboxHelp = nullptr;
    QWidget *vboxTalkToConsultant = nullptr;
    QWidget *vboxTalkToCustSup = nullptr;

    // The member's quick requests by code "1".."7", and the support problems by code 1..5.
    static const char *consultantKey(int code);
    static const char *supportKey(int code);

Q_SIGNALS:
    void consultantRequest(const QString &text, const QString &code);
    void supportProblem(const QString &text, int code);

private:
    void build();
    void resetScreen(int mode);
    void send(const QString &code);
    void openLater(int mode, int ms);

    QWidget *m_panel;
    QPointer<QWidget> m_tabletForm;
    QWidget *m_form = nullptr;
    QTimer *m_delay = nullptr;
    int m_delayedMode = 0;
    int m_mode = 0;
    QString m_selectedIndex;
};
