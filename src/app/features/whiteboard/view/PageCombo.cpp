#include "features/whiteboard/view/PageCombo.h"

#include "features/whiteboard/MaterialPages.h"
#include "widgets/LayoutScale.h"

#include <QPainter>
#include <QSignalBlocker>

namespace {
constexpr int VisitedRole = Qt::UserRole + 1;
constexpr int ColourRole = Qt::UserRole + 2;
} // namespace

void MaterialpageItemlRenderer::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    painter->save();
    const QRect r = option.rect.adjusted(1, 1, -1, -1);
    painter->fillRect(r, QColor(index.data(ColourRole).toString()));
    if (option.state & QStyle::State_Selected) {
        painter->setPen(QPen(QColor::fromRgb(0x3d8bd9), 2));
        painter->drawRect(r.adjusted(1, 1, -1, -1));
    }
    painter->setPen(labelColour(index.data(VisitedRole).toBool()));
    painter->drawText(r, Qt::AlignCenter, index.data(Qt::DisplayRole).toString());
    painter->restore();
}

QSize MaterialpageItemlRenderer::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    const int side = qRound(CHIP * LayoutScale::dpiRate);
    return {side * 2, side};
}

PageCombo::PageCombo(QWidget *parent) : QComboBox(parent)
{
    setObjectName(QStringLiteral("cboxWBPage"));
    setItemDelegate(new MaterialpageItemlRenderer(this));
    setMinimumContentsLength(3);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    connect(this, &QComboBox::activated, this, &PageCombo::pageChosen);
}

void PageCombo::setPageList(wb::MaterialPageList *list)
{
    if (m_list)
        disconnect(m_list, nullptr, this, nullptr);
    m_list = list;
    if (m_list)
        connect(m_list, &wb::MaterialPageList::changed, this, &PageCombo::rebuild);
    rebuild();
}

QColor PageCombo::chipColour(int index) const
{
    return QColor(itemData(index, ColourRole).toString());
}

bool PageCombo::chipVisited(int index) const
{
    return itemData(index, VisitedRole).toBool();
}

void PageCombo::showIndex(int index)
{
    const QSignalBlocker block(this);
    m_shown = index;
    if (index >= 0 && index < count())
        setCurrentIndex(index);
}

void PageCombo::showEntries(const QStringList &texts)
{
    setPageList(nullptr);
    const QSignalBlocker block(this);
    for (const QString &t : texts) {
        addItem(t);
        setItemData(count() - 1, true, VisitedRole);
        setItemData(count() - 1, QStringLiteral("#ffffff"), ColourRole);
    }
    setCurrentIndex(count() > 0 ? 0 : -1);
}

void PageCombo::rebuild()
{
    const QSignalBlocker block(this);
    clear();
    if (!m_list)
        return;
    for (const wb::MaterialPage &e : m_list->entries()) {
        addItem(e.toString());
        const int i = count() - 1;
        setItemData(i, e.visited, VisitedRole);
        setItemData(i, e.bgColor, ColourRole);
    }
    // The board's position stays chosen across a rebuild.
    setCurrentIndex(m_shown >= 0 && m_shown < count() ? m_shown : (count() > 0 ? 0 : -1));
}
