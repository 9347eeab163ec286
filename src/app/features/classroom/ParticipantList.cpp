#include "features/classroom/ParticipantList.h"

#include "core/KavantConstants.h"

QVariant ParticipantList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_users.size())
        return {};
    const User &user = *m_users.at(index.row());
    if (role == Qt::DisplayRole)
        return rowText(user);
    if (role == Qt::UserRole)
        return user.name;
    return {};
}

QString ParticipantList::rowText(const User &user)
{
    using K = KavantConstants;
    if (user.isStudentTotal)
        return tr("Students (%1)").arg(user.studentCount);
    QString text = User::shownName(user.name);
    if (user.role == K::ROLE_COORDINATOR)
        text += tr(" (host)");
    else if (user.role == K::ROLE_COHOST)
        text += tr(" (co-host)");
    else if (user.role == K::ROLE_ADMIN)
        text += tr(" (staff)");
    return text;
}
