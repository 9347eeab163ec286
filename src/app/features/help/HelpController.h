#pragma once

#include "features/AppContext.h"
#include "features/AppShell.h"
#include "features/help/HelpRequests.h"

#include <QObject>
#include <QStringList>

class ClassroomController;
class FeedbackForm;
class HelpForm;
class HelpPage;
class MediaController;
class QPushButton;
class QuickRequests;
class SelfTest;
class SpeedIcon;
struct LumoraControls;
struct PageControls;

// The help room: wires the help requests and the support connection, the help form with its
// quick requests, the help page, the speed icon and the feedback form to the shell and to the
// classroom and the media.
class HelpController : public QObject
{
    Q_OBJECT
public:
    HelpController(AppContext &context, AppShell &shell, ClassroomController &classroom,
                   MediaController &media, LumoraControls &controls, PageControls &pageControls);

    HelpRequests &requests() { return *m_requests; }
    const HelpRequests &requests() const { return *m_requests; }
    // Built with the class page's controls.
    HelpForm *helpForm() const { return m_form; }
    QuickRequests &quickRequests() { return *m_quick; }
    HelpPage *helpPage() const { return m_page; }
    SpeedIcon &speedIcon() { return *m_speed; }
    SelfTest &selfTest() { return *m_selfTest; }
    FeedbackForm *feedbackForm() const { return m_feedback; }
    QPushButton *btnInfo() const { return m_btnInfo; }

    // The chat list's writer (the shell points it at the chat room); the lines the help room
    // wrote are kept too.
    std::function<void(const QString &line)> writeln;
    QStringList chatLines;

private:
    void buildControls();
    void setPageHooks();

    AppContext &m_ctx;
    AppShell &m_shell;
    ClassroomController &m_classroom;
    LumoraControls &ui;
    PageControls &pageUi;
    HelpRequests *m_requests = nullptr;
    QuickRequests *m_quick = nullptr;
    SpeedIcon *m_speed = nullptr;
    SelfTest *m_selfTest = nullptr;
    HelpForm *m_form = nullptr;
    HelpPage *m_page = nullptr;
    FeedbackForm *m_feedback = nullptr;
    QPushButton *m_btnInfo = nullptr;
};
