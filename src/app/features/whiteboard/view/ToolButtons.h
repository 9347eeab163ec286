#pragma once

#include <QHash>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

// The tool box's toggle rules: which button is selected, the toggle memory of the last press,
// the tool control form's height and place, and the drawing area's cursor. What a press does to
// the board goes through the hooks.
class ToolButtons
{
public:
    struct Hooks
    {
        std::function<void(const QString &tool)> selectToolHook;
        std::function<void(bool on)> setTextModeHook;
        // Before any press: an empty text shape left on the board goes.
        std::function<void()> dropEmptyTextHook;
        // The pointer-mode rectangle goes with the reset.
        std::function<void()> removePointerRectHook;
        std::function<void(int height, QPoint pressAt)> showFormHook;
        std::function<void()> hideFormHook;
    };
    enum Cursor
    {
        NoCursor = 0,
        Pencil = 1,
        Marker = 2,
        Shape = 3,
        RedHand = 4
    };

    explicit ToolButtons(Hooks hooks) : m_h(std::move(hooks)) {}

    // Every button of the tool box, in its order from the top.
    static const QStringList &buttonNames();
    // The toggle buttons that keep a selection (the reset unselects them).
    static bool isModeButton(const QString &name);
    // The form's height for a tool button, 0 for the buttons that hide it.
    static int formHeight(const QString &name);
    static Cursor cursorFor(const QString &name);

    // The shared step of every button press; true when the button is now selected.
    bool selectButton(const QString &name, QPoint pressAt);
    void resetWBButtons();

    bool isSelected(const QString &name) const { return m_selected.value(name, false); }
    void setSelected(const QString &name, bool on) { m_selected.insert(name, on); }
    QString lastSelectedBtn() const { return m_lastSelectedBtn; }
    bool lastSelected() const { return m_lastSelected; }
    Cursor cursorType() const { return m_cursor; }

private:
    Hooks m_h;
    QHash<QString, bool> m_selected;
    QString m_lastSelectedBtn;
    bool m_lastSelected = false;
    Cursor m_cursor = NoCursor;
};
