#include "rtmp/StreamName.h"

#include <QDir>
#include <QStringList>

namespace rtmp {

StreamName StreamName::parse(const QString &name)
{
    StreamName out;
    QString rest = name.trimmed();
    const qsizetype q = rest.indexOf(QLatin1Char('?'));
    if (q >= 0) {
        out.query = rest.mid(q + 1);
        rest.truncate(q);
    }
    const qsizetype colon = rest.indexOf(QLatin1Char(':'));
    if (colon > 0 && colon < 8 && !rest.left(colon).contains(QLatin1Char('/'))) {
        out.prefix = rest.left(colon);
        rest = rest.mid(colon + 1);
    }
    const qsizetype slash = rest.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = rest.lastIndexOf(QLatin1Char('.'));
    if (dot > slash + 1 && rest.size() - dot <= 5) {
        const QString ext = rest.mid(dot + 1);
        bool alpha = !ext.isEmpty();
        for (QChar c : ext)
            alpha = alpha && c.isLetterOrNumber() && c.unicode() < 128;
        if (alpha) {
            out.suffix = rest.mid(dot);
            rest.truncate(dot);
        }
    }
    out.path = rest;
    return out;
}

QString StreamName::filePath(const QString &root) const
{
    if (path.isEmpty() || path.size() > 1024)
        return {};
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString &p : parts) {
        if (p.isEmpty() || p == QLatin1String(".") || p == QLatin1String(".."))
            return {};
        for (QChar c : p) {
            if (c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20)
                return {};
        }
    }
    const QString base = QDir::cleanPath(QDir(root).absolutePath());
    const QString file = QDir::cleanPath(base + QLatin1Char('/') + path + QStringLiteral(".flv"));
    if (!file.startsWith(base + QLatin1Char('/')))
        return {};
    return file;
}

} // namespace rtmp
