#pragma once

#include <QComboBox>
#include <QPointer>
#include <QStyledItemDelegate>

namespace wb {
class MaterialPageList;
}

// One page chip of the page combo: the page number on the entry's upload colour, black when
// students may browse the page, grey when not.
class MaterialpageItemlRenderer : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int CHIP = 20;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    static QColor labelColour(bool visited) { return visited ? QColor::fromRgb(0x000000) : QColor::fromRgb(0x868181); }
};

// The page combo: one chip per entry of the page list, its position the board's page position.
class PageCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit PageCombo(QWidget *parent = nullptr);
    void setPageList(wb::MaterialPageList *list);
    // What the chip at a position shows: its upload colour, and whether its page may be browsed.
    QColor chipColour(int index) const;
    bool chipVisited(int index) const;
    // Plain entries with no page list behind them (a replay's page choice); the chips show
    // visited, on white.
    void showEntries(const QStringList &texts);
    // Selects a position without announcing a member's choice.
    void showIndex(int index);

Q_SIGNALS:
    // The member chose a position.
    void pageChosen(int index);

private:
    void rebuild();
    QPointer<wb::MaterialPageList> m_list;
    int m_shown = -1;
};
