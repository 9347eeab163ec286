#include "features/whiteboard/board/edit/TextEditor.h"

#include "features/whiteboard/board/BoardDisplay.h"
#include "features/whiteboard/board/ShapeRef.h"
#include "features/whiteboard/board/WhiteboardManager.h"

#include <cmath>

namespace wb {

namespace {
ResizeEditor::Rules textRules()
{
    ResizeEditor::Rules r{QStringLiteral("textEditor")};
    r.minWidth = 45;
    r.minHeight = 20;
    r.shift = ResizeEditor::ShiftRule::None;
    r.glow = false;
    r.fillGrabs = false;
    r.centerHook = true;
    return r;
}
} // namespace

TextEditor::TextEditor(WhiteboardManager *board) : ResizeEditor(board, textRules()) {}

void TextEditor::onSelect(ShapeRef *shape)
{
    ResizeEditor::onSelect(shape);
    if (shape && shape->sprite && shape->sprite->hasTextField)
        m_input = shape->sprite->beginTextInput([this](const QString &text) { onTextChange(text); });
}

void TextEditor::onDeselect()
{
    ShapeRef *shape = m_shape;
    if (m_input && shape && shape->sprite)
        shape->sprite->endTextInput();
    m_input = false;
    ResizeEditor::onDeselect();
    if (!textChangedFlag || !shape)
        return;
    textChangedFlag = false;
    if (m_owner->textDelayMode && m_owner->textDelayMode()) {
        setProp(shape, QStringLiteral("height"), prop(shape, QStringLiteral("height")) + 10);
        shape->saveWithoutSync(false);
    }
    if (m_owner->recordNewShape)
        m_owner->recordNewShape(shape, QStringLiteral("a"));
}

double TextEditor::fittedHeight(const BoardNode *field, const QString &text, double W)
{
    if (!field || W <= 0)
        return 0;
    const NodeText &f = field->textFormat;
    QString flat = text;
    flat.remove(QLatin1Char('\r'));
    const QSizeF one = field->measureText(flat, f);
    double total = std::trunc(one.width());
    QString run;
    for (const QChar c : text) {
        run.append(c);
        if (c == QLatin1Char('\r')) {
            total += std::trunc(W - std::fmod(field->measureText(run, f).width(), W));
            run.clear();
        }
    }
    const double lines = std::trunc(total * 1.05 / W) + 1;
    return lines * one.height() * 1.05;
}

void TextEditor::onTextChange(const QString &text)
{
    ShapeRef *shape = m_shape;
    if (!shape)
        return;
    textChangedFlag = true;
    shape->propertyBag.setProperty(QStringLiteral("text"), text);
    const double fitted = fittedHeight(shape->sprite, text, prop(shape, QStringLiteral("width")));
    setProp(shape, QStringLiteral("height"), fitted + 5);
    positionHooks();
    if (!(m_owner->textDelayMode && m_owner->textDelayMode()))
        shape->saveWithoutSync(false);
}

} // namespace wb
