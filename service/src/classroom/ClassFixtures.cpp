#include "classroom/ClassFixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

constexpr qint64 maxFixtureBytes = 4 * 1024 * 1024;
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
    for (const QString &root : m_roots) {
        const QString path = root + fixturePath;
        if (!QFileInfo::exists(path))
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly) || f.size() > maxFixtureBytes) {
            *error = QStringLiteral("class fixture file unreadable or too large: ") + path;
            return false;
        }
        QString text = QString::fromUtf8(f.readAll());
        for (const auto &p : std::as_const(m_placeholders))
            text.replace(p.first, p.second);
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
        if (!doc.isObject() || !doc.object().value(QStringLiteral("classes")).isArray()) {
            *error = QStringLiteral("class fixture file %1 is no object with a classes list: %2")
                         .arg(path, parseError.errorString());
            return false;
        }
        m_file = doc.object();
        return true;
    }
    *error = QStringLiteral("no class fixture file ") + fixturePath;
    return false;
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
