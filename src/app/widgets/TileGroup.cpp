/*
 * Lays video tiles out in a grid whose cells follow from each tile's index in the list, and fits
 * the number of columns to the width once a tile size is set. Changes to the tiles or the column
 * count end in relayout(), which emits arranged(). The list holds the order and the hash serves
 * lookup by name, so both change together.
 */
#include "widgets/TileGroup.h"

#include "widgets/VideoDisplay.h"

#include <QGridLayout>
#include <QResizeEvent>

TileGroup::TileGroup(int columns, QWidget *parent) : QWidget(parent), m_columns(qMax(1, columns))
{
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(4);
    m_grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // The width is the holder's: the tiles fill rows of that width and never widen it.
    m_grid->setSizeConstraint(QLayout::SetNoConstraint);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void TileGroup::setTileSize(QSize pictureSize)
{
    m_tileSize = pictureSize;
    for (VideoDisplay *t : std::as_const(m_tiles))
        t->setPictureSize(m_tileSize);
    m_columns = columnsFor(width());
    relayout(0);
}

int TileGroup::columnsFor(int width) const
{
    if (!m_tileSize.isValid() || m_tiles.isEmpty())
        return m_columns;
    const int tileWidth = m_tiles.first()->sizeHint().width();
    if (tileWidth <= 0)
        return m_columns;
    // n tiles need only n - 1 gaps, so one spacing is added to the width first: with tiles 100
    // wide and a spacing of 4, a width of 308 gives 312 / 104 = 3, and 307 gives 2.
    return qMax(1, (width + m_grid->horizontalSpacing()) / (tileWidth + m_grid->horizontalSpacing()));
}

int TileGroup::rowsHeight(int rows) const
{
    if (m_tiles.isEmpty() || rows <= 0)
        return 0;
    // Rounds up so a part-filled last row counts: 7 tiles in 3 columns make 9 / 3 = 3 rows.
    const int shown = qMin(rows, int((m_tiles.size() + m_columns - 1) / m_columns));
    int height = 0;
    for (int r = 0; r < shown; ++r) {
        int row = 0;
        for (int i = r * m_columns; i < qMin(int(m_tiles.size()), (r + 1) * m_columns); ++i)
            row = qMax(row, m_tiles[i]->sizeHint().height());
        height += row;
    }
    return height + (shown - 1) * m_grid->verticalSpacing();
}

void TileGroup::addTile(VideoDisplay *tile)
{
    tile->setParent(this);
    tile->setCaptionShown(true);
    tile->setPictureSize(m_tileSize);
    m_tiles.append(tile);
    m_byName.insert(tile->userName, tile);
    // Asked after the append, because columnsFor() measures the first tile and a group without
    // tiles just keeps its current count.
    const int columns = columnsFor(width());
    if (columns != m_columns) {
        m_columns = columns;
        relayout(0);
    } else {
        relayout(int(m_tiles.size()) - 1);
    }
    tile->show();
}

bool TileGroup::removeTile(VideoDisplay *tile)
{
    const qsizetype at = m_tiles.indexOf(tile);
    if (at < 0)
        return false;
    m_tiles.removeAt(at);
    // A later tile with the same name takes over the hash entry, so removing the earlier one must
    // leave that entry alone.
    if (m_byName.value(tile->userName) == tile)
        m_byName.remove(tile->userName);
    m_grid->removeWidget(tile);
    tile->setPictureSize(QSize());
    relayout(int(at));
    return true;
}

void TileGroup::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int columns = columnsFor(event->size().width());
    if (columns != m_columns) {
        m_columns = columns;
        relayout(0);
    }
}

// Tiles from `from` on move to their places; the ones before keep theirs.
void TileGroup::relayout(int from)
{
    for (int i = from; i < m_tiles.size(); ++i) {
        m_grid->removeWidget(m_tiles[i]);
        m_grid->addWidget(m_tiles[i], i / m_columns, i % m_columns, Qt::AlignTop);
    }
    Q_EMIT arranged();
}
