#pragma once

#include <QHash>
#include <QSize>
#include <QWidget>

class QGridLayout;
class VideoDisplay;

// The attendee tile group: tiles in rows, found by full user name. Without a tile size the rows
// have a fixed number of columns; with one every tile's picture has that size and a row holds
// as many tiles as the group's width takes.
class TileGroup : public QWidget
{
    Q_OBJECT
public:
    explicit TileGroup(int columns = 2, QWidget *parent = nullptr);

    void addTile(VideoDisplay *tile);
    // Takes the tile out of the group (the caller deletes it); false when it is not a member.
    bool removeTile(VideoDisplay *tile);
    VideoDisplay *tile(const QString &userName) const { return m_byName.value(userName); }
    QList<VideoDisplay *> tiles() const { return m_tiles; }
    int count() const { return int(m_tiles.size()); }

    void setTileSize(QSize pictureSize);
    QSize tileSize() const { return m_tileSize; }
    int columns() const { return m_columns; }
    // The height of the first `rows` rows of tiles (all of them when fewer), 0 without tiles.
    int rowsHeight(int rows) const;

Q_SIGNALS:
    // The tiles moved: another count, another width, another number of columns.
    void arranged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout(int from);
    int columnsFor(int width) const;

    int m_columns;
    QSize m_tileSize;
    QGridLayout *m_grid;
    QList<VideoDisplay *> m_tiles;
    QHash<QString, VideoDisplay *> m_byName;
};
