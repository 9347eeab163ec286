/*
 * Three thin fronts over one WhiteboardManager: two are QObjects that announce tool and page news
 * by signal, the third maps key combinations to functions. Each keeps a plain pointer to the
 * manager and uses it unchecked, so the manager must outlive their use. Tool changes are requested
 * through setTool and announced when onSetTool is called; page news is emitted by whoever calls
 * dispatch.
 */
#pragma once

#include "features/whiteboard/board/BoardEvents.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

namespace wb {

class WhiteboardManager;

// The selected tool, as the tool buttons see it.
class ToolController : public QObject
{
    Q_OBJECT
public:
    explicit ToolController(WhiteboardManager *owner) : m_owner(owner) {}
    QString selectedTool() const;
    void setSelectedTool(const QString &name) { setTool(name); }
    void setTool(const QString &name);
    void registerButton(const QString &toolName, QObject *control) { m_btnRef.insert(toolName, control); }
    void onSetTool(const QString &toolName);
    // Unlike onSetTool, this clears the last button when no live one is registered under the name,
    // and emits nothing.
    void onSetButton(const QString &toolName) { m_lastButton = m_btnRef.value(toolName); }
    QObject *lastButton() const { return m_lastButton; }

Q_SIGNALS:
    void toolEvent(const wb::ToolEvent &event);

private:
    WhiteboardManager *m_owner;
    // Guarded pointers: a button destroyed elsewhere reads back as null, so buttons need not be
    // unregistered.
    QHash<QString, QPointer<QObject>> m_btnRef;
    QPointer<QObject> m_lastButton;
};

// Pages, undo and page settings; the target of every page event.
class PageController : public QObject
{
    Q_OBJECT
public:
    explicit PageController(WhiteboardManager *owner) : m_owner(owner) {}
    int selectedPage();
    void setSelectedPage(int page);
    int selectedViewPage() const;
    void setSelectedViewPage(int page);
    int selectedOwnPage() const;
    void setSelectedOwnPage(int page);
    int pageCount() const;
    void createPage(const Value &settings = Value::null());
    void clearPage();
    void clearPageAt(int page);
    void removeAllPages();
    void globalUndo();
    void globalRedo();
    Value pageSettings() const { return getCurrentPageSettings(); }
    Value getCurrentPageSettings() const;
    Value getPageSettings(int page) const;
    Value getCurrentPageSetting(const QString &key) const;
    Value getPageSetting(int page, const QString &key) const;
    void setCurrentPageSetting(const QString &key, const Value &value);
    void setPageSetting(int page, const QString &key, const Value &value);
    void resetSyncIgnoreObjs();

    void dispatch(const PageEvent &e) { Q_EMIT pageEvent(e); }

Q_SIGNALS:
    void pageEvent(const wb::PageEvent &event);

private:
    WhiteboardManager *m_owner;
};

// Keyboard shortcuts: a key code, with Shift or Control, and the focus it needs.
class KeyController
{
public:
    explicit KeyController(WhiteboardManager *owner) : m_owner(owner) {}
    static int charToKeycode(QChar c);
    void registerShortcut(int keyCode, std::function<void()> fn, bool needsFocus);
    void registerShortcutWithShift(int keyCode, std::function<void()> fn, bool needsFocus);
    void registerShortcutWithCtrl(int keyCode, std::function<void()> fn, bool needsFocus);
    void onKeyDown(int keyCode, bool boardFocused);
    bool isEnabled() const { return m_enable; }

private:
    struct Shortcut
    {
        std::function<void()> c;
        bool f = false;
    };
    WhiteboardManager *m_owner;
    // Keyed by the decimal key code, led by "s" for Shift or "c" for Control: 65 alone is "65",
    // with Shift "s65".
    QHash<QString, Shortcut> m_keyCombs;
    // Set by the first registration and never reset; until then onKeyDown returns at once.
    bool m_enable = false;
};

} // namespace wb
