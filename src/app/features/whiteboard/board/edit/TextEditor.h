#pragma once

#include "features/whiteboard/board/edit/ResizeEditors.h"

namespace wb {

// The text box edited in place: while the box is selected its field takes the keys; each edit
// fits the box's height to the text and goes to the room at once, or once when the box is let
// go in the demonstration rooms; an edited box is recorded when it is let go.
class TextEditor : public ResizeEditor
{
public:
    explicit TextEditor(WhiteboardManager *board);

    void onSelect(ShapeRef *shape) override;
    void onDeselect() override;
    void onTextChange(const QString &text);
    bool textChangedFlag = false;

    // The box height the text needs at the width W, measured in the field's format.
    static double fittedHeight(const BoardNode *field, const QString &text, double W);

private:
    bool m_input = false;
};

} // namespace wb
