#include "features/playback/core/SlideListChain.h"

#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>

namespace {
const QStringList &roots()
{
    static const QStringList r = {QStringLiteral("mr4"), QStringLiteral("mr3"), QStringLiteral("mr2"),
                                  QStringLiteral("mr1"), QStringLiteral("mr"),  QStringLiteral("materials")};
    return r;
}

bool isSafeId(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]{1,80}$"));
    return re.match(s).hasMatch();
}

bool isSafeFileName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._ -]{0,127}$"));
    return re.match(name).hasMatch() && !name.contains(QLatin1String(".."));
}

QString enc(const QString &s)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(s));
}
} // namespace

void SlideListChain::start(const Ids &ids, const Hosts &hosts)
{
    m_ids = ids;
    m_hosts = hosts;
    m_attempt = 0;
}

bool SlideListChain::advance()
{
    if (m_attempt >= lastAttempt())
        return false;
    ++m_attempt;
    return true;
}

bool SlideListChain::valid() const
{
    return isSafeId(m_ids.roomId) && isSafeId(m_ids.sessionSn) &&
           (!m_ids.isMeeting || m_ids.compStatus.isEmpty() || isSafeId(m_ids.compStatus));
}

QString SlideListChain::root() const
{
    const int index = m_ids.isMeeting ? m_attempt / 2 : m_attempt;
    return roots().value(qBound(0, index, int(roots().size()) - 1));
}

QString SlideListChain::folderName() const
{
    if (m_ids.isMeeting && m_attempt % 2 == 1)
        return m_ids.compStatus + m_ids.roomId;
    return m_ids.roomId + QLatin1Char('_') + m_ids.sessionSn;
}

QString SlideListChain::requestUrl(int rnd) const
{
    const QString r = root();
    const QString base = r == QLatin1String("materials") ? m_hosts.web : m_hosts.playbackWeb;
    return base + QLatin1Char('/') + r + QStringLiteral("/php/listFiles.php?filepath=") + enc(folderName()) +
           QStringLiteral("&dir=") + enc(m_ids.sessionSn.left(6)) + QStringLiteral("&rnd=") +
           QString::number(rnd);
}

QString SlideListChain::slideFolderUrl() const
{
    const QString dir = enc(m_ids.sessionSn.left(6));
    if (m_ids.integrationMode) {
        const QString own = enc(m_ids.roomId + QLatin1Char('_') + m_ids.sessionSn);
        if (m_attempt == 0)
            return m_hosts.web + QStringLiteral("/materials/") + own + QLatin1Char('/');
        return m_hosts.playbackWeb + QStringLiteral("/mr/") + dir + QLatin1Char('/') + own + QLatin1Char('/');
    }
    const QString r = root();
    if (r == QLatin1String("materials"))
        return m_hosts.web + QStringLiteral("/materials/") + enc(folderName()) + QLatin1Char('/');
    return m_hosts.playbackWeb + QLatin1Char('/') + r + QLatin1Char('/') + dir + QLatin1Char('/') +
           enc(folderName()) + QLatin1Char('/');
}

SlideListChain::Listing SlideListChain::readReply(const QByteArray &bytes)
{
    Listing out;
    QXmlStreamReader xml(bytes);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("directory"))
        return out;
    out.directory = true;
    // A list is a few dozen slides; far more is no class material.
    constexpr int maxFiles = 500;
    while (xml.readNextStartElement() && out.files.size() < maxFiles) {
        if (xml.name() != QLatin1String("file")) {
            xml.skipCurrentElement();
            continue;
        }
        Listing::File f;
        for (const QXmlStreamAttribute &a : xml.attributes()) {
            if (a.name() == QLatin1String("name"))
                f.name = a.value().toString();
            else if (a.name() == QLatin1String("size"))
                f.size = a.value().toDouble();
        }
        while (xml.readNextStartElement()) {
            const QString name = xml.name().toString();
            const QString text = xml.readElementText(QXmlStreamReader::SkipChildElements);
            if (name == QLatin1String("name"))
                f.name = text;
            else if (name == QLatin1String("size"))
                f.size = text.toDouble();
        }
        f.kept = !f.name.contains(QLatin1String("Thumbs.db")) && isSafeFileName(f.name);
        out.files.append(f);
    }
    return out;
}
