#include "features/whiteboard/board/ShapeController.h"

#include "features/whiteboard/board/SelectionManager.h"
#include "features/whiteboard/board/ShapeManager.h"
#include "features/whiteboard/board/WhiteboardManager.h"

namespace wb {

void ShapeController::selectShape(ShapeRef *shape)
{
    if (SelectionManager *sel = m_owner->getSelectionManager())
        sel->focusSingleShape(shape);
}

void ShapeController::deselectShapes()
{
    if (SelectionManager *sel = m_owner->getSelectionManager())
        sel->disposeEditor();
    m_owner->getToolManager()->showMenu(QStringLiteral("Select"));
}

void ShapeController::deleteSelected()
{
    SelectionManager *sel = m_owner->getSelectionManager();
    if (!sel || sel->selected().isEmpty())
        return;
    const QList<ShapeRef *> shapes = sel->selected();
    if (shapes.size() == 1)
        m_owner->getConnectionManager()->deleteShape(shapes.first());
    else
        m_owner->getConnectionManager()->deleteShapes(shapes);
}

QList<ShapeRef *> ShapeController::allShapes() const
{
    return m_owner->getShapes();
}

} // namespace wb
