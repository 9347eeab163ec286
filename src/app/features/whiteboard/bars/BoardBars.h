#pragma once

#include "features/whiteboard/bars/BarSelection.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace wb {
class GroupShapeRef;
class WhiteboardManager;
} // namespace wb

// Keeps the property bar shown in step with the selection: one shape, or several of one kind,
// get their tool's bar filled from them, and the bar's changes go to them; a selection of
// mixed kinds, or none, leaves the bar on screen without a shape (its values then seed the
// next shape of its tool). The selection is the board's own until another is given.
class BoardBars : public QObject
{
    Q_OBJECT
public:
    explicit BoardBars(wb::WhiteboardManager &board, QObject *parent = nullptr);
    ~BoardBars() override;

    // Follows another selection from now on (null: the board's own again).
    void setSelection(BarSelection *selection);
    BarSelection *selection() const { return m_selection; }
    // The group the shown bar edits, while there is one: its own, or the one the selection's
    // owner handed the bar.
    wb::GroupShapeRef *group() const;

    void selectionChanged();

    // Asked to put the form on screen for a tool's bar when a selection binds it.
    std::function<void(const QString &tool)> showBar;

private:
    wb::WhiteboardManager &m_board;
    std::unique_ptr<BarSelection> m_own;
    QPointer<BarSelection> m_selection;
    QMetaObject::Connection m_listening;
    std::unique_ptr<wb::GroupShapeRef> m_group;
    // The selection last seen: the form opens for a new one only, not for every refocus.
    QStringList m_lastIds;
};
