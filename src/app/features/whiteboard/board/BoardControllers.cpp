/*
 * Carries the board's tool, page and keyboard requests to the objects reached through the
 * WhiteboardManager. Page calls end at the connection manager; selectedPage and setSelectedPage
 * first have the stage drop its current shape. Tool selection goes down to the tool manager, while
 * onSetTool is the way back, emitting the change and noting the button. Shortcuts sit in a table
 * keyed by text, and onKeyDown rebuilds that text from the key code and the held modifiers.
 */
#include "features/whiteboard/board/BoardControllers.h"

#include "features/whiteboard/board/BoardSeams.h"
#include "features/whiteboard/board/WhiteboardManager.h"

namespace wb {

QString ToolController::selectedTool() const
{
    const WhiteboardTool *t = m_owner->getToolManager()->getSelectedToolClass();
    return t ? t->getName() : QStringLiteral("none");
}

void ToolController::setTool(const QString &name)
{
    m_owner->getToolManager()->setTool(name);
}

void ToolController::onSetTool(const QString &toolName)
{
    // The signal goes out before the button is noted, so a directly connected slot that reads
    // lastButton still gets the previous one. A tool without a live registered button leaves the
    // last button as it was.
    Q_EMIT toolEvent(ToolEvent{ToolEvent::TOOL_CHANGE, toolName});
    if (QObject *b = m_btnRef.value(toolName))
        m_lastButton = b;
}

// Reading the page here has a side effect: the stage's current shape is removed first. Code that
// wants just the number uses selectedViewPage, which leaves the stage alone.
int PageController::selectedPage()
{
    if (BoardStage *stage = m_owner->getStageManager())
        stage->removeCurrentShape();
    return m_owner->getConnectionManager()->getSelectedPage();
}

void PageController::setSelectedPage(int page)
{
    if (BoardStage *stage = m_owner->getStageManager())
        stage->removeCurrentShape();
    m_owner->getConnectionManager()->setSelectedPage(page);
}

int PageController::selectedViewPage() const
{
    return m_owner->getConnectionManager()->getSelectedPage();
}

void PageController::setSelectedViewPage(int page)
{
    m_owner->getConnectionManager()->setSelectedPage(page);
}

int PageController::selectedOwnPage() const
{
    return m_owner->getConnectionManager()->getSelectedOwnPage();
}

void PageController::setSelectedOwnPage(int page)
{
    m_owner->getConnectionManager()->setSelectedOwnPage(page);
}

int PageController::pageCount() const
{
    return m_owner->getConnectionManager()->getPagesLength();
}

void PageController::createPage(const Value &settings)
{
    m_owner->getConnectionManager()->createPage(settings);
}

void PageController::clearPage()
{
    m_owner->getConnectionManager()->clear();
}

void PageController::clearPageAt(int page)
{
    m_owner->getConnectionManager()->clearPageAt(page);
}

void PageController::removeAllPages()
{
    m_owner->getConnectionManager()->clearPages();
}

void PageController::globalUndo()
{
    m_owner->getConnectionManager()->globalUndo();
}

void PageController::globalRedo()
{
    m_owner->getConnectionManager()->globalRedo();
}

Value PageController::getCurrentPageSettings() const
{
    return getPageSettings(m_owner->getConnectionManager()->getSelectedPage());
}

Value PageController::getPageSettings(int page) const
{
    return m_owner->getConnectionManager()->getPageSettings(page);
}

Value PageController::getCurrentPageSetting(const QString &key) const
{
    return getPageSetting(m_owner->getConnectionManager()->getSelectedPage(), key);
}

Value PageController::getPageSetting(int page, const QString &key) const
{
    const Value s = getPageSettings(page);
    if (s.isNullOrUndefined())
        return Value::null();
    return s.member(key);
}

void PageController::setCurrentPageSetting(const QString &key, const Value &value)
{
    // -1 goes down in place of a page number; the matching getter instead asks for the selected
    // page itself.
    m_owner->getConnectionManager()->setPageSetting(-1, key, value);
}

void PageController::setPageSetting(int page, const QString &key, const Value &value)
{
    m_owner->getConnectionManager()->setPageSetting(page, key, value);
}

void PageController::resetSyncIgnoreObjs()
{
    m_owner->getConnectionManager()->resetSyncIgnore();
}

// The position in the table plus 48 gives the code: '7' sits at 7 and gives 55, 'a' is raised to
// 'A' at 17 and gives 65. A character outside the table is found at -1 and gives 47.
int KeyController::charToKeycode(QChar c)
{
    static const QString keyCodes = QStringLiteral("0123456789%%%%%%%ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const QChar u = c.toUpper();
    // '%' fills the gap between the digits and the letters; it is no key of its own.
    const qsizetype at = u == QLatin1Char('%') ? -1 : keyCodes.indexOf(u);
    return 48 + int(at);
}

void KeyController::registerShortcut(int keyCode, std::function<void()> fn, bool needsFocus)
{
    // Registering the same combination again replaces both the function and its focus flag.
    m_keyCombs.insert(QString::number(keyCode), {std::move(fn), needsFocus});
    m_enable = true;
}

void KeyController::registerShortcutWithShift(int keyCode, std::function<void()> fn, bool needsFocus)
{
    m_keyCombs.insert(QStringLiteral("s") + QString::number(keyCode), {std::move(fn), needsFocus});
    m_enable = true;
}

void KeyController::registerShortcutWithCtrl(int keyCode, std::function<void()> fn, bool needsFocus)
{
    m_keyCombs.insert(QStringLiteral("c") + QString::number(keyCode), {std::move(fn), needsFocus});
    m_enable = true;
}

void KeyController::onKeyDown(int keyCode, bool boardFocused)
{
    if (!m_enable)
        return;
    // Shift is prepended before Control, so Control with 90 looks up "c90" and both modifiers
    // together look up "cs90", a key that none of the register methods writes.
    QString key = QString::number(keyCode);
    if (m_owner->isKeyDown(WhiteboardManager::KEY_SHIFT))
        key.prepend(QLatin1Char('s'));
    if (m_owner->isKeyDown(WhiteboardManager::KEY_CONTROL))
        key.prepend(QLatin1Char('c'));
    const auto it = m_keyCombs.constFind(key);
    // The focus flag must equal the current state: a shortcut registered with false runs only
    // while the board is not focused.
    if (it != m_keyCombs.constEnd() && it->c && it->f == boardFocused)
        it->c();
}

} // namespace wb
