#pragma once

#include <QObject>
#include <QStringList>

namespace wb {
class WhiteboardManager;
}

// What the property bars need to know of the board's selection: the selected shapes' ids, in
// selection order, and a signal whenever they change. Whoever owns the selection implements it.
class BarSelection : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QStringList selectedIds() const = 0;

Q_SIGNALS:
    void selectionChanged();
};

// The selection as the board's own selection manager keeps it, announced by the board's
// selection-change event.
class BoardSelectionSource : public BarSelection
{
    Q_OBJECT
public:
    explicit BoardSelectionSource(wb::WhiteboardManager &board, QObject *parent = nullptr);
    QStringList selectedIds() const override;

private:
    wb::WhiteboardManager &m_board;
};
