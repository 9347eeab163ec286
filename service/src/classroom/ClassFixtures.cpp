#include "classroom/ClassFixtures.h"

#include "fixtures/Fixtures.h"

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
    m_file = {};
    return readFixtureObject(m_roots, fixturePath, QStringLiteral("classes"), &m_file, error,
                             [this](QString text) {
                                 for (const auto &p : std::as_const(m_placeholders))
                                     text.replace(p.first, p.second);
                                 return text;
                             });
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
    return m_runClasses.value(sessionSn);
}

QJsonObject ClassFixtures::broadcastTemplate() const
{
    return m_file.value(QStringLiteral("broadcastClass")).toObject();
}

void ClassFixtures::addRunClass(const QJsonObject &c)
{
    const QString sn = c.value(QStringLiteral("sessionSn")).toString();
    if (!sn.isEmpty())
        m_runClasses.insert(sn, c);
}

QStringList ClassFixtures::demoRooms() const
{
    QStringList out;
    const QJsonArray rooms = m_file.value(QStringLiteral("demoRooms")).toArray();
    for (const QJsonValue &v : rooms)
        out.append(v.toString());
    return out;
}

QJsonArray ClassFixtures::demoScript() const
{
    return m_file.value(QStringLiteral("demoScript")).toArray();
}
