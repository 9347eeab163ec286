#include "files/DataFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

constexpr qint64 maxMetaBytes = 64 * 1024;
constexpr qint64 maxFileBytes = 256 * 1024 * 1024;
const QString metaSuffix = QStringLiteral(".meta.json");

void warn(const QString &text)
{
    std::fprintf(stderr, "warning: %s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

bool readSmallFile(const QString &path, qint64 limit, QByteArray *out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > limit)
        return false;
    *out = f.readAll();
    return true;
}

// Applies a sidecar meta file; false when it is unreadable or malformed.
bool applyMeta(const QString &metaPath, HttpReply *reply)
{
    QByteArray raw;
    if (!readSmallFile(metaPath, maxMetaBytes, &raw))
        return false;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(raw, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    if (o.contains(QLatin1String("status"))) {
        const int status = o.value(QLatin1String("status")).toInt(-1);
        if (status < 100 || status > 599)
            return false;
        reply->status = status;
    }
    if (o.contains(QLatin1String("delayMs"))) {
        const int delay = o.value(QLatin1String("delayMs")).toInt(-1);
        if (delay < 0)
            return false;
        reply->delayMs = delay;
    }
    if (o.contains(QLatin1String("contentType"))) {
        const QByteArray type = o.value(QLatin1String("contentType")).toString().toUtf8();
        if (type.contains('\r') || type.contains('\n'))
            return false;
        reply->contentType = type;
    }
    return true;
}

} // namespace

DataFiles::DataFiles(QStringList roots) : m_roots(std::move(roots)) {}

void DataFiles::setPlaceholder(const QByteArray &name, const QByteArray &value)
{
    m_placeholders.append({"{{" + name + "}}", value});
}

QString DataFiles::relativeFilePath(const QString &urlPath)
{
    if (!urlPath.startsWith(QLatin1Char('/')) || urlPath.size() < 2)
        return {};
    const QStringList segments = urlPath.mid(1).split(QLatin1Char('/'));
    for (const QString &s : segments) {
        if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String(".."))
            return {};
        for (const QChar c : s) {
            if (c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
                return {};
        }
    }
    return segments.join(QLatin1Char('/'));
}

QByteArray DataFiles::contentTypeFor(const QString &fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("txt"))
        return "text/plain; charset=utf-8";
    if (ext == QLatin1String("json"))
        return "application/json; charset=utf-8";
    if (ext == QLatin1String("html") || ext == QLatin1String("htm") || ext == QLatin1String("php") ||
        ext == QLatin1String("jsp") || ext == QLatin1String("aspx"))
        return "text/html; charset=utf-8";
    if (ext == QLatin1String("xml"))
        return "application/xml; charset=utf-8";
    if (ext == QLatin1String("js"))
        return "text/javascript; charset=utf-8";
    if (ext == QLatin1String("css"))
        return "text/css; charset=utf-8";
    if (ext == QLatin1String("svg"))
        return "image/svg+xml";
    if (ext == QLatin1String("png"))
        return "image/png";
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return "image/jpeg";
    if (ext == QLatin1String("gif"))
        return "image/gif";
    if (ext == QLatin1String("flv"))
        return "video/x-flv";
    if (ext == QLatin1String("mp4"))
        return "video/mp4";
    if (ext == QLatin1String("mp3"))
        return "audio/mpeg";
    return "application/octet-stream";
}

bool DataFiles::isTextType(const QByteArray &contentType)
{
    return contentType.startsWith("text/") || contentType.startsWith("application/json") ||
           contentType.startsWith("application/xml") || contentType.startsWith("image/svg+xml");
}

bool DataFiles::insideRoot(const QString &root, const QString &filePath)
{
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QString canonicalFile = QFileInfo(filePath).canonicalFilePath();
    return !canonicalRoot.isEmpty() && !canonicalFile.isEmpty() &&
           canonicalFile.startsWith(canonicalRoot + QLatin1Char('/'));
}

HttpReply DataFiles::replyFor(const QString &path) const
{
    const QString rel = relativeFilePath(path);
    // Sidecars describe replies; they are never replies themselves.
    if (rel.isEmpty() || rel.endsWith(metaSuffix))
        return HttpReply::notFound();

    for (const QString &root : m_roots) {
        if (root.isEmpty())
            continue;
        const QString filePath = root + QLatin1Char('/') + rel;
        const QString metaPath = filePath + metaSuffix;
        const QFileInfo fileInfo(filePath);
        const bool hasFile = fileInfo.isFile() && insideRoot(root, filePath);
        const bool hasMeta = QFileInfo(metaPath).isFile() && insideRoot(root, metaPath);
        if (!hasFile && !hasMeta)
            continue;

        HttpReply reply;
        reply.contentType = contentTypeFor(rel);
        if (hasMeta && !applyMeta(metaPath, &reply)) {
            warn(QStringLiteral("unusable meta file for %1").arg(path));
            return HttpReply::text(500, "Unusable meta file\n");
        }
        if (hasFile) {
            if (!readSmallFile(filePath, maxFileBytes, &reply.body)) {
                warn(QStringLiteral("cannot read the file for %1").arg(path));
                return HttpReply::text(500, "Unreadable file\n");
            }
            if (isTextType(reply.contentType)) {
                for (const auto &p : m_placeholders)
                    reply.body.replace(p.first, p.second);
            }
        }
        return reply;
    }
    return HttpReply::notFound();
}
