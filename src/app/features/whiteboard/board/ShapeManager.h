#pragma once

#include "features/whiteboard/board/BoardValue.h"

#include <QHash>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <utility>

namespace wb {

class BoardDisplay;
class SelectionManager;
class ShapeRef;
class WhiteboardManager;

// The shape table of the page on show. Each slot of the page's shared object lands here; it
// makes, types, draws, redraws, re-orders and removes shapes. A drawing's place in the display
// order is its depth: the order is a sparse map by depth, so a move or a removal changes no
// other shape's place and a far depth costs nothing.
class ShapeManager
{
public:
    ShapeManager(WhiteboardManager *owner, BoardDisplay *display);
    ~ShapeManager();

    void sync(const QString &slotName, const Value &value);
    void updateAfterSync();
    void removeShape(ShapeRef *shape);
    void clear();
    ShapeRef *getShape(const QString &sID) const { return m_shapes.value(sID); }
    const QList<ShapeRef *> &getShapes() const { return m_shapesArray; }
    std::unique_ptr<ShapeRef> makeShape(const QString &sID);
    void drawShape(ShapeRef *shape);
    void stagedFocus(const QString &sID);
    void stagedFocusMultiple(const QStringList &sIDs);
    void resetBounds(bool force = false);
    void resetMaterialBounds();
    void handleDown(ShapeRef *shape);

    SelectionManager *getSelectionManager() const { return m_selection.get(); }
    BoardDisplay *getStage() const { return m_display; }
    WhiteboardManager *getManager() const { return m_owner; }

    // The drawn shapes, lowest first.
    QList<ShapeRef *> displayOrder() const;
    int drawnCount() const { return int(m_order.size()); }
    QSizeF baseSize() const { return {m_lastW, m_lastH}; }

    // A slot name split into sID and property index; false for a name that is no sID with an
    // optional decimal index (such slots are dropped).
    static bool splitSlot(const QString &name, QString *sID, int *index);

private:
    ShapeRef *getOrMakeShape(const QString &sID);
    void place(ShapeRef *shape);
    void unplace(ShapeRef *shape);
    void checkFocusAfter();

    WhiteboardManager *m_owner;
    BoardDisplay *m_display;
    std::unique_ptr<SelectionManager> m_selection;
    QHash<QString, ShapeRef *> m_shapes; // owned
    QList<ShapeRef *> m_shapesArray;
    ShapeRef *m_lastShape = nullptr; // the shape the last slot named
    QList<ShapeRef *> m_dirtyShapes;
    QString m_focAfter;
    QStringList m_focAfterMany;
    std::map<std::pair<double, quint64>, ShapeRef *> m_order;
    quint64 m_seq = 0;
    bool m_boundsPending = false;
    double m_lastW = 0;
    double m_lastH = 0;
};

} // namespace wb
