#pragma once

#include "core/data/User.h"

#include <QAbstractListModel>

// The participant list as rows over the controller's list of participants. The synchronisation
// tells it each row it added, changed or removed, so a change never rebuilds the whole list.
class ParticipantList : public QAbstractListModel
{
    Q_OBJECT
public:
    ParticipantList(const QList<UserPtr> &users, QObject *parent) : QAbstractListModel(parent), m_users(users)
    {
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_users.size());
    }
    QVariant data(const QModelIndex &index, int role) const override;

    // Text of one row: the shown name and its role mark (never the network address).
    static QString rowText(const User &user);

    void appending(int row) { beginInsertRows({}, row, row); }
    void appended() { endInsertRows(); }
    void removing(int row) { beginRemoveRows({}, row, row); }
    void removed() { endRemoveRows(); }
    void changed(int row) { Q_EMIT dataChanged(index(row), index(row)); }
    void resetting() { beginResetModel(); }
    void reset() { endResetModel(); }

private:
    const QList<UserPtr> &m_users;
};
