#include "features/classroom/ParticipantList.h"

#include "core/KavantConstants.h"
#include "core/model/KavantModelLocator.h"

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
    const KavantModelLocator *model = KavantModelLocator::getInstance();
    const auto mark = [model](const char *key) -> QString {
        return QStringLiteral(" (") + model->text(QString::fromLatin1(key)) + QLatin1Char(')');
    };
    if (user.isStudentTotal)
        return model->text(QStringLiteral("lblStudents")) + QStringLiteral(" (%1)").arg(user.studentCount);
    QString text = User::shownName(user.name);
    if (user.role == K::ROLE_COORDINATOR)
        text += mark("lblRoleHost");
    else if (user.role == K::ROLE_COHOST)
        text += mark("lblRoleCoHost");
    else if (user.role == K::ROLE_ADMIN)
        text += mark("lblRoleStaff");
    // A poll answer given ("0" is none).
    if (!user.poll.isEmpty() && user.poll != QLatin1String("0"))
        text += QStringLiteral(" (") + model->text(QStringLiteral("lblPoll")) + QLatin1Char(' ') + user.poll +
                QLatin1Char(')');
    return text;
}
