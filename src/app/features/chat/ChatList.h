#pragma once

#include "features/chat/ChatLine.h"

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QStyledItemDelegate>

// The shown lines (chatList): each row one ChatMessage.
class ChatListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles
    {
        NameRole = Qt::UserRole + 1,
        TimeRole,
        MessageRole,
        StatusRole
    };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    void append(const ChatMessage &m);
    void clear();
    const QList<ChatMessage> &lines() const { return m_lines; }

private:
    QList<ChatMessage> m_lines;
};

// One row of lstChat: the sender, the time and the message, each as plain text (the markup's
// escapes decoded, nothing else: no rich text, no pictures, no links).
class ChatItemRenderer : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    QColor textColor{0xCC, 0xCC, 0xCC};
    QColor chatColor{0xFF, 0xFF, 0xFF};

    // The list lays every row out again on each append: rows keep their measured height for
    // the width they were measured at, so a long chat costs a lookup a row, not a text layout.
    void forgetHeights() { m_heights.clear(); }

private:
    QRect messageRect(const QStyleOptionViewItem &option, const QString &message) const;
    mutable QList<int> m_heights;
    mutable int m_measuredWidth = -1;
};
