#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>

class QScrollArea;
class QWidget;

// Turns horizontal swipes on a paged grid into page turns: the platform's swipe gesture, or a
// press-drag-release that moves mostly sideways. A vertical drag scrolls the grid's scroll area;
// a drag that turned a page or scrolled is no tap for the tile under it.
class SwipePager : public QObject
{
    Q_OBJECT
public:
    SwipePager(QWidget *surface, QScrollArea *scroll, std::function<void(bool forward)> turn,
               QObject *parent = nullptr);
    // Also listen on a child (a tile), whose presses do not reach the surface.
    void watch(QWidget *w);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QScrollArea> m_scroll;
    std::function<void(bool)> m_turn;
    QPoint m_press;
    QPoint m_last;
    bool m_pressed = false;
    bool m_dragged = false;
};
