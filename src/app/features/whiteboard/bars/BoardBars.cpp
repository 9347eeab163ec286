/*
 * Binds the shown property bar to whatever is selected. Each change signal leads to
 * selectionChanged(), which resolves the ids to shapes, picks the tool for their common type and
 * hands the bar one shape or a group. The bar holds a plain pointer to that group, so the order of
 * rebinding the bar and releasing the group matters throughout.
 */
#include "features/whiteboard/bars/BoardBars.h"

#include "features/whiteboard/bars/BarSelection.h"
#include "features/whiteboard/board/BoardSeams.h"
#include "features/whiteboard/board/ShapeManager.h"
#include "features/whiteboard/board/ShapeRef.h"
#include "features/whiteboard/board/WhiteboardManager.h"

BoardBars::BoardBars(wb::WhiteboardManager &board, QObject *parent)
    : QObject(parent), m_board(board), m_own(std::make_unique<BoardSelectionSource>(board))
{
    // Also runs a first update, before a caller can have set showBar, so a selection that already
    // exists is bound without opening the form.
    setSelection(nullptr);
}

BoardBars::~BoardBars() = default;

wb::GroupShapeRef *BoardBars::group() const
{
    const wb::IWhiteboardMenuBar *shown = m_board.getToolManager()->getSelectedMenu();
    return shown ? dynamic_cast<wb::GroupShapeRef *>(shown->getSelectedShape()) : nullptr;
}

void BoardBars::setSelection(BarSelection *selection)
{
    // Without this, the previous source would keep triggering updates after a switch.
    QObject::disconnect(m_listening);
    m_selection = selection ? selection : m_own.get();
    m_listening = connect(m_selection, &BarSelection::selectionChanged, this, &BoardBars::selectionChanged);
    selectionChanged();
}

void BoardBars::selectionChanged()
{
    wb::ToolManager *tools = m_board.getToolManager();
    wb::ShapeManager *table = m_board.getShapeManager();
    QList<wb::ShapeRef *> shapes;
    const QStringList ids = m_selection ? m_selection->selectedIds() : QStringList();
    // The comparison includes order, so the same shapes selected in another order count as new.
    const bool isNew = ids != m_lastIds;
    m_lastIds = ids;
    if (table) {
        for (const QString &id : ids) {
            // Ids without a shape in the table, materials and repeats are dropped, so two ids may
            // still end up as a single shape.
            if (wb::ShapeRef *s = table->getShape(id); s && !s->isMaterial() && !shapes.contains(s))
                shapes.append(s);
        }
    }
    wb::IWhiteboardMenuBar *shown = tools->getSelectedMenu();
    bool sameKind = !shapes.isEmpty() && shapes.first()->shapeType.has_value();
    for (const wb::ShapeRef *s : std::as_const(shapes))
        sameKind = sameKind && s->shapeType == shapes.first()->shapeType;
    wb::WhiteboardTool *tool = sameKind ? tools->getTool(*shapes.first()->shapeType) : nullptr;
    if (!tool) {
        // Nothing to edit: the bar keeps its values for the next shape.
        if (shown)
            shown->setSelectedShape(nullptr);
        m_group.reset();
        return;
    }
    if (shapes.size() == 1) {
        // The selection's owner may have shown the bar for it already.
        if (!(shown && shown->getSelectedShape() == shapes.first()))
            tools->showMenu(tool->getName(), shapes.first());
        m_group.reset();
        if (isNew && showBar)
            showBar(tool->getName());
        return;
    }
    auto *current = shown ? dynamic_cast<wb::GroupShapeRef *>(shown->getSelectedShape()) : nullptr;
    // An equal group, whether built here or by the selection's owner, is kept, so a refocus does
    // not refill the bar.
    if (!current || current->_shapes != shapes) {
        auto group = std::make_unique<wb::GroupShapeRef>(shapes);
        // The bar lets go of the old group before it goes.
        tools->showMenu(tool->getName(), group.get());
        m_group = std::move(group);
    }
    if (isNew && showBar)
        showBar(tool->getName());
}
