#include "widgets/TileGroup.h"

#include "widgets/VideoDisplay.h"

#include <QGridLayout>

TileGroup::TileGroup(int columns, QWidget *parent) : QWidget(parent), m_columns(qMax(1, columns))
{
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(4);
    m_grid->setAlignment(Qt::AlignTop);
}

void TileGroup::addTile(VideoDisplay *tile)
{
    tile->setParent(this);
    m_tiles.append(tile);
    m_byName.insert(tile->userName, tile);
    relayout(int(m_tiles.size()) - 1);
    tile->show();
}

bool TileGroup::removeTile(VideoDisplay *tile)
{
    const qsizetype at = m_tiles.indexOf(tile);
    if (at < 0)
        return false;
    m_tiles.removeAt(at);
    if (m_byName.value(tile->userName) == tile)
        m_byName.remove(tile->userName);
    m_grid->removeWidget(tile);
    relayout(int(at));
    return true;
}

// Tiles from `from` on move to their places; the ones before keep theirs.
void TileGroup::relayout(int from)
{
    for (int i = from; i < m_tiles.size(); ++i) {
        m_grid->removeWidget(m_tiles[i]);
        m_grid->addWidget(m_tiles[i], i / m_columns, i % m_columns);
    }
}
