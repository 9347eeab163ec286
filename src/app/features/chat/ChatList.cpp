#include "features/chat/ChatList.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QStyle>

int ChatListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant ChatListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const ChatMessage &m = m_lines.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return QString(m.name + m.time + QLatin1Char(' ') + ChatLine::shownText(m.message)).trimmed();
    case NameRole:
        return ChatLine::shownText(m.name);
    case TimeRole:
        return m.time;
    case MessageRole:
        return ChatLine::shownText(m.message).trimmed();
    case StatusRole:
        return m.status;
    default:
        return {};
    }
}

void ChatListModel::append(const ChatMessage &m)
{
    const int row = int(m_lines.size());
    beginInsertRows({}, row, row);
    m_lines.append(m);
    endInsertRows();
}

void ChatListModel::clear()
{
    if (m_lines.isEmpty())
        return;
    beginResetModel();
    m_lines.clear();
    endResetModel();
}

namespace {
constexpr int PAD = 4;
}

QRect ChatItemRenderer::messageRect(const QStyleOptionViewItem &option, const QString &message) const
{
    const QFontMetrics fm(option.font);
    // The row is as wide as the list's viewport (the option's rect is not set when sizing).
    int width = option.rect.width();
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        width = view->viewport()->width();
    const QRect area(option.rect.left() + PAD, option.rect.top() + fm.height() + 2 * PAD, width - 2 * PAD,
                     100000);
    return fm.boundingRect(QRect(area.left(), area.top(), qMax(1, area.width()), 100000),
                           Qt::TextWordWrap | Qt::TextWrapAnywhere, message);
}

void ChatItemRenderer::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    const QString name = index.data(ChatListModel::NameRole).toString();
    const QString time = index.data(ChatListModel::TimeRole).toString();
    const QString message = index.data(ChatListModel::MessageRole).toString();
    const QFontMetrics fm(option.font);
    const QRect head = option.rect.adjusted(PAD, PAD, -PAD, 0);
    painter->save();
    // The sender and time line is muted; the message takes the list's text colour.
    QColor muted = option.palette.color(QPalette::Text);
    muted.setAlphaF(0.6f);
    painter->setPen(muted);
    painter->drawText(
        QRect(head.left(), head.top(), head.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
        fm.elidedText(name, Qt::ElideRight, qMax(0, head.width() - fm.horizontalAdvance(time) - PAD)));
    painter->drawText(QRect(head.left(), head.top(), head.width(), fm.height()),
                      Qt::AlignRight | Qt::AlignVCenter, time);
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(messageRect(option, message), Qt::TextWordWrap | Qt::TextWrapAnywhere, message);
    painter->restore();
}

QSize ChatItemRenderer::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    int width = option.rect.width();
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        width = view->viewport()->width();
    if (width != m_measuredWidth) {
        m_heights.clear();
        m_measuredWidth = width;
    }
    const int row = index.row();
    if (row < m_heights.size() && m_heights.at(row) > 0)
        return QSize(qMax(1, width), m_heights.at(row));
    const QFontMetrics fm(option.font);
    const QRect msg = messageRect(option, index.data(ChatListModel::MessageRole).toString());
    const int height = fm.height() + msg.height() + 3 * PAD;
    if (row >= m_heights.size())
        m_heights.resize(row + 1, 0);
    m_heights[row] = height;
    return QSize(qMax(1, width), height);
}
