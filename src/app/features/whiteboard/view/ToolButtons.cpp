#include "features/whiteboard/view/ToolButtons.h"

const QStringList &ToolButtons::buttonNames()
{
    static const QStringList names{
        QStringLiteral("btnPointer"),      QStringLiteral("btnMouse"),       QStringLiteral("btnFreehand"),
        QStringLiteral("btnHighlighter"),  QStringLiteral("btnLine"),        QStringLiteral("btnRect"),
        QStringLiteral("btnCircle"),       QStringLiteral("btnTriangle"),    QStringLiteral("btnText"),
        QStringLiteral("btnRemoveShapes"), QStringLiteral("btnClearShapes"), QStringLiteral("btnUndo"),
        QStringLiteral("btnReloadPpt")};
    return names;
}

bool ToolButtons::isModeButton(const QString &name)
{
    static const QStringList modes{
        QStringLiteral("btnPointer"),     QStringLiteral("btnMouse"), QStringLiteral("btnFreehand"),
        QStringLiteral("btnHighlighter"), QStringLiteral("btnLine"),  QStringLiteral("btnRect"),
        QStringLiteral("btnCircle"),      QStringLiteral("btnText"),  QStringLiteral("btnTriangle")};
    return modes.contains(name);
}

int ToolButtons::formHeight(const QString &name)
{
    if (name == QLatin1String("btnFreehand") || name == QLatin1String("btnHighlighter"))
        return 70;
    if (name == QLatin1String("btnTriangle"))
        return 190;
    if (name == QLatin1String("btnLine") || name == QLatin1String("btnRect") ||
        name == QLatin1String("btnCircle") || name == QLatin1String("btnText"))
        return 150;
    return 0;
}

ToolButtons::Cursor ToolButtons::cursorFor(const QString &name)
{
    if (name == QLatin1String("btnFreehand"))
        return Pencil;
    if (name == QLatin1String("btnHighlighter"))
        return Marker;
    if (name == QLatin1String("btnLine") || name == QLatin1String("btnRect") ||
        name == QLatin1String("btnCircle") || name == QLatin1String("btnTriangle"))
        return Shape;
    if (name == QLatin1String("btnMouse"))
        return RedHand;
    return NoCursor;
}

bool ToolButtons::selectButton(const QString &name, QPoint pressAt)
{
    resetWBButtons();
    if (m_h.dropEmptyTextHook)
        m_h.dropEmptyTextHook();
    if (!isModeButton(name)) {
        m_selected.insert(name, false);
        m_h.hideFormHook();
        m_h.selectToolHook(QStringLiteral("Select"));
        return true;
    }
    const int height = formHeight(name);
    if (height == 0)
        m_h.hideFormHook();
    else
        m_h.showFormHook(height, pressAt);
    // A second press of the button that the last press selected unselects it.
    const bool on = !(name == m_lastSelectedBtn && m_lastSelected);
    m_selected.insert(name, on);
    m_lastSelectedBtn = name;
    m_lastSelected = on;
    if (on) {
        m_cursor = cursorFor(name);
        if (name == QLatin1String("btnPointer") || name == QLatin1String("btnMouse"))
            m_h.selectToolHook(QStringLiteral("Select"));
        else if (name == QLatin1String("btnText"))
            m_h.setTextModeHook(true);
    } else {
        m_h.selectToolHook(QStringLiteral("Select"));
        m_h.hideFormHook();
    }
    return on;
}

void ToolButtons::resetWBButtons()
{
    m_h.setTextModeHook(false);
    for (const QString &name : buttonNames()) {
        if (name != QLatin1String("btnRemoveShapes") && name != QLatin1String("btnUndo"))
            m_selected.insert(name, false);
    }
    m_h.hideFormHook();
    if (m_h.removePointerRectHook)
        m_h.removePointerRectHook();
    m_cursor = NoCursor;
}
