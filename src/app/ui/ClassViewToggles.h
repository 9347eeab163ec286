#pragma once

#include "core/state/PageNavState.h"
#include "widgets/LumoraControls.h"
#include "widgets/PageControls.h"

#include <QObject>
#include <QString>

#include <functional>

class QPushButton;
class ShellGestures;

// The phone class view's toggles: the menu icon, the own video, the chat or video pane and the
// whiteboard's full screen, with the class bar's buttons and the left column they switch. What
// they need of the shell comes through the hooks, set before the class page is placed.
class ClassViewToggles : public QObject
{
    Q_OBJECT
public:
    // The buttons are made under root, before the pages, so the pages stack above them.
    ClassViewToggles(QWidget &root, LumoraControls &ui, PageControls &pageUi, PageNavState &nav,
                     ShellGestures &gestures);

    // Into the class bar and the left column, once the class page's controls are laid out.
    void placeShellToggles();
    void showMenubar();
    void closeVideo();
    void switchWBChatForPhone();
    void switchWBFullScreenForPhone();
    // Columns as percents of the class view's width; 0 hides the left column.
    void applyClassColumns(double leftPercent, double rightPercent);

    // The menu button and the class bar's video toggle strip.
    QPushButton *btnMenu = nullptr;
    QPushButton *videoToggleStrip = nullptr;

    // The page model's controls in their pages before a toggle touches them.
    std::function<void()> pageControlsHook;
    // The whiteboard's full-screen switch.
    std::function<void()> fullScreenSwitchHook;
    // The participants' panel that the left column holds.
    std::function<QWidget *()> participantPanelHook;
    // A tool tip from the bundle, kept when the bundle changes.
    std::function<void(QWidget *, const QString &)> bundleToolTipHook;
    // The toast of a bundle key's text.
    std::function<void(const QString &)> toastHook;

private:
    void placeMainVideoPanel(QWidget *participants);
    void placeChatInput();

    LumoraControls &m_ui;
    PageControls &m_pageUi;
    PageNavState &m_nav;
    ShellGestures &m_gestures;
};
