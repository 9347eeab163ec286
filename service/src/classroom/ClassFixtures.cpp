#include "classroom/ClassFixtures.h"

#include "fixtures/FixtureFile.h"

#include <QJsonArray>

namespace {

const QString fixturePath = QStringLiteral("/fixtures/classes/classes.json");

} // namespace

ClassFixtures::ClassFixtures(QStringList roots) : m_roots(std::move(roots)) {}

void ClassFixtures::setPlaceholder(const QString &name, const QString &value)
{
    m_placeholders.append({QStringLiteral("{{") + name + QStringLiteral("}}"), value});
}

bool ClassFixtures::load(QString *error)
{
    return loadFixtureFile(m_roots, fixturePath, QStringLiteral("classes"),
                           QStringLiteral("class fixture file"), m_placeholders, &m_file, error);
}

QJsonObject ClassFixtures::classBySessionSn(const QString &sessionSn) const
{
    if (sessionSn.isEmpty())
        return {};
    const QJsonArray classes = m_file.value(QStringLiteral("classes")).toArray();
    for (const QJsonValue &v : classes) {
        const QJsonObject c = v.toObject();
        if (c.value(QStringLiteral("sessionSn")).toString() == sessionSn)
            return c;
    }
    return {};
}

QStringList ClassFixtures::demoRooms() const
{
    QStringList out;
    const QJsonArray rooms = m_file.value(QStringLiteral("demoRooms")).toArray();
    for (const QJsonValue &v : rooms)
        out.append(v.toString());
    return out;
}
