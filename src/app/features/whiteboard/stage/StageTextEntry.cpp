#include "features/whiteboard/stage/StageTextEntry.h"

#include "features/whiteboard/board/BoardDisplay.h"
#include "features/whiteboard/stage/StageNode.h"

#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace wb {

// The toolkit's own text input (keys, caret, selection, its own clipboard paste).
class StageTextEntry::Field : public QGraphicsTextItem
{
public:
    explicit Field(QGraphicsItem *parent) : QGraphicsTextItem(parent)
    {
        setTextInteractionFlags(Qt::TextEditorInteraction);
        QObject::connect(document(), &QTextDocument::contentsChanged, document(), [this] {
            if (m_quiet || !m_changed)
                return;
            QString t = toPlainText();
            t.replace(QChar::ParagraphSeparator, QLatin1Char('\r'));
            t.replace(QLatin1Char('\n'), QLatin1Char('\r'));
            m_changed(t);
        });
    }
    void open(StageNode *node, std::function<void(const QString &)> changed)
    {
        m_node = node;
        m_quiet = true;
        const NodeText &f = static_cast<BoardNode *>(node)->textFormat;
        setFont(StageNode::fontOf(f));
        setDefaultTextColor(QColor::fromRgb(QRgb(f.color & 0xFFFFFF)));
        QString shown = f.text;
        shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        setPlainText(shown);
        document()->setDocumentMargin(2);
        setTextWidth(std::max(1.0, f.width));
        setPos(node->pos());
        m_quiet = false;
        m_changed = std::move(changed);
        QTextCursor c = textCursor();
        c.movePosition(QTextCursor::End);
        setTextCursor(c);
        QGraphicsItem::setVisible(true);
    }
    void close()
    {
        m_changed = nullptr;
        m_node = nullptr;
        clearFocus();
        QGraphicsItem::setVisible(false);
    }
    StageNode *node() const { return m_node; }

private:
    std::function<void(const QString &)> m_changed;
    StageNode *m_node = nullptr;
    bool m_quiet = false;
};

StageTextEntry::StageTextEntry(QGraphicsItem *layer) : m_field(new Field(layer))
{
    m_field->QGraphicsItem::setVisible(false);
}

void StageTextEntry::beginTextInput(StageNode *node, std::function<void(const QString &)> changed, bool focus)
{
    m_field->open(node, std::move(changed));
    if (focus) {
        if (QGraphicsScene *scene = m_field->scene())
            scene->setFocusItem(m_field, Qt::OtherFocusReason);
        m_field->setFocus(Qt::OtherFocusReason);
    }
}

void StageTextEntry::endTextInput(StageNode *node)
{
    if (m_field->node() == node)
        m_field->close();
}

QGraphicsTextItem *StageTextEntry::textInput() const
{
    return m_field->isVisible() ? m_field : nullptr;
}

bool StageTextEntry::hasKeys() const
{
    return m_field->isVisible() && m_field->hasFocus();
}

bool StageTextEntry::textInputAt(const QPointF &p) const
{
    if (!m_field->isVisible() || !m_field->node())
        return false;
    const NodeText &f = static_cast<BoardNode *>(m_field->node())->textFormat;
    // The box's inside; its border and handles belong to the editor.
    return QRectF(m_field->pos(), QSizeF(f.width, f.height)).adjusted(3, 3, -3, -3).contains(p);
}

void StageTextEntry::forget(const ShapeRef *shape)
{
    if (shape == m_lastRectShape)
        m_lastRectShape = nullptr;
    if (shape == m_lastEmptyTextShape)
        m_lastEmptyTextShape = nullptr;
}

} // namespace wb
