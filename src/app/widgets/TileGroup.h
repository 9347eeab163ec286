#pragma once

#include <QHash>
#include <QWidget>

class QGridLayout;
class VideoDisplay;

// The attendee tile group: tiles in rows of a fixed number of columns, found by full user name.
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

private:
    void relayout(int from);

    int m_columns;
    QGridLayout *m_grid;
    QList<VideoDisplay *> m_tiles;
    QHash<QString, VideoDisplay *> m_byName;
};
