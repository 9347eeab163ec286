#pragma once

#include "core/state/ClassClockModerationState.h"
#include "core/state/ClassEntryData.h"
#include "core/state/ClassSessionOptionsState.h"
#include "features/AppContext.h"
#include "features/AppShell.h"

#include <QObject>
#include <QPointer>

#include <functional>

class ClassRoles;
class QWidget;

// The class tool bar over the participant views: poll, teaching notes, material download and
// slide editing, raise hand and the clap, laid out by role, and the class's welcome text.
class ClassTools : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        std::function<void()> getTeachingNotesHook;
        std::function<void()> clapHandsHook;
        // The whiteboard's PDF download switch.
        std::function<bool()> pdfButtonEnabledHook;
    };
    ClassTools(Hooks hooks, AppContext &context, AppShell &shell, const ClassRoles &roles,
               const ClassEntryData &entry, const ClassSessionOptionsState &options,
               const ClassClockModerationState &moderation, QObject *parent);

    QWidget *classTools();
    void editPoll() {}
    void layoutClassTools(bool tokenHolder);
    void showWelcomeMessage();
    // The class reset: no welcome text, the tool bar as before any class.
    void resetClassTools();
    void refreshClassTools();
    // Also set by the class session record.
    bool pollButtonVisible = false;
    bool pptDownloadVisible = true;
    bool slideEditVisible = false;
    bool hostGridVisible = false;
    bool raiseHandVisible = false;
    bool labelAreaVisible = true;
    bool contactButtonsVisible = true;
    bool micControlsEnabled = true;
    bool pptDownloadEnabled = true;
    QString welcomeText;
    // A material load the server announced (the whiteboard sets it, with startLoadingPpt).
    bool isFirstUserLoadingPpt = false;

Q_SIGNALS:
    void classToolsChanged();

private:
    Hooks m_hooks;
    AppContext &m_ctx;
    AppShell &m_shell;
    const ClassRoles &m_roles;
    const ClassEntryData &m_entry;
    const ClassSessionOptionsState &m_options;
    const ClassClockModerationState &m_moderation;
    QPointer<QWidget> m_classTools;
};
