#pragma once

#include <QObject>

class AppShell;
class Picture;
class QLabel;
class QWidget;
struct LumoraControls;

// The member area: the member banner, the normal tile grid and the branded line's grid. It owns
// the tiles it adds to the shell's; a tap on an enter tile is told by a signal.
class MemberAreaPage : public QObject
{
    Q_OBJECT
public:
    MemberAreaPage(AppShell &shell, LumoraControls &controls, QObject *parent);

    // Creates the page's own controls and lays out the page, once.
    void buildMemberAreaPage();

    QWidget *gridZestraSessionMemberArea = nullptr;
    Picture *imgZSEnterSessionRoom = nullptr;
    Picture *imgEnterDemoSessionRoom = nullptr;
    Picture *imgEnterFreeSessionRoom = nullptr;
    Picture *imgZSEnterFreeSessionRoom = nullptr;
    QLabel *lblZestraSession1ToMReminder = nullptr;
    QLabel *lblSSTitle = nullptr;

Q_SIGNALS:
    // The demonstration tile, the enter tile of a normal account, the branded enter tile and
    // either free-lobby tile.
    void demoEnterTapped();
    void enterTapped();
    void brandedEnterTapped();
    void freeLobbyTapped();

private:
    AppShell &m_shell;
    LumoraControls &ui;
};
