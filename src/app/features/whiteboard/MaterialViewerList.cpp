#include "features/whiteboard/MaterialViewerList.h"

#include "core/KavantConstants.h"

#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>

namespace wb {

using K = KavantConstants;

namespace {
QString enc(const QString &v)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(v));
}

QString root(const QString &course)
{
    const QString host = course.isEmpty() ? QStringLiteral("http://") + K::LUMORA_DEMO_HOST : K::WEB_SERVER_URL;
    return host + QStringLiteral("/materials-png");
}
} // namespace

bool MaterialViewerList::isCourseNumber(const QString &course)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-]{1,40}$"));
    return re.match(course).hasMatch();
}

QString MaterialViewerList::listUrl(const QString &course, int r)
{
    if (!course.isEmpty() && !isCourseNumber(course))
        return {};
    const QString folder = course.isEmpty() ? QString::fromLatin1(DEMO_FOLDER) : course;
    return root(course) + QStringLiteral("/php/listFiles.php?filepath=") + enc(folder) + QStringLiteral("&rnd=") +
           QString::number(r);
}

QString MaterialViewerList::pageUrl(const QString &course, const QString &file)
{
    const QString folder = course.isEmpty() ? QString::fromLatin1(DEMO_FOLDER) : course;
    // A file name never leaves the folder: every character that would is encoded.
    return root(course) + QLatin1Char('/') + enc(folder) + QLatin1Char('/') + enc(file);
}

bool MaterialViewerList::resultLoadMaterialViewer(const QByteArray &reply, const QString &course)
{
    QXmlStreamReader xml(reply);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("directory"))
        return false;
    QStringList names;
    while (xml.readNextStartElement() && names.size() < MAX_PAGES) {
        if (xml.name() != QLatin1String("file")) {
            xml.skipCurrentElement();
            continue;
        }
        QString name = xml.attributes().value(QStringLiteral("name")).toString();
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("name"))
                name = xml.readElementText(QXmlStreamReader::SkipChildElements);
            else
                xml.skipCurrentElement();
        }
        names.append(name);
    }
    materialViewerUrlList.clear();
    for (const QString &name : std::as_const(names))
        materialViewerUrlList.append(pageUrl(course, name));
    materialVIewerUrlIndex = 0;
    return true;
}

bool MaterialViewerList::prevMaterialViewerPage()
{
    --materialVIewerUrlIndex;
    if (materialVIewerUrlIndex >= 0 && materialVIewerUrlIndex < materialViewerUrlList.size())
        return true;
    materialVIewerUrlIndex = 0;
    return false;
}

bool MaterialViewerList::nextMaterialViewerPage()
{
    ++materialVIewerUrlIndex;
    if (materialVIewerUrlIndex < materialViewerUrlList.size())
        return true;
    materialVIewerUrlIndex = qMax(0, int(materialViewerUrlList.size()) - 1);
    return false;
}

} // namespace wb
