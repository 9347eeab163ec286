#include "core/net/PackedFileService.h"

#include <QFile>
#include <QTimer>

PackedFileService::PackedFileService(const QString &name, QObject *parent) : RequestObject(name, parent) {}

void PackedFileService::overridePath(const QString &packagePath, const QString &localFile)
{
    m_texts.remove(packagePath);
    m_overrides.insert(packagePath, localFile);
}

void PackedFileService::overrideText(const QString &packagePath, const QByteArray &text)
{
    m_overrides.remove(packagePath);
    m_texts.insert(packagePath, text);
}

void PackedFileService::start(quint64 token, const QString &url, const HttpParams &)
{
    // Replies arrive on a later turn of the event loop, like any other request's.
    QTimer::singleShot(0, this, [this, token, url] {
        if (m_texts.contains(url)) {
            deliverResult(token, QString::fromUtf8(m_texts.value(url)));
            return;
        }
        const bool packed = !m_overrides.contains(url);
        const QString path = packed ? QStringLiteral(":/") + url : m_overrides.value(url);
        if (url.isEmpty() || url.contains(QLatin1String(".."))) {
            deliverFault(token, HttpFault{0, 0, QStringLiteral("invalid package path")});
            return;
        }
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            deliverFault(token, HttpFault{0, 0, QStringLiteral("file cannot be read")});
            return;
        }
        if (f.size() > MaxFileBytes) {
            deliverFault(token, HttpFault{0, 0, QStringLiteral("file too large")});
            return;
        }
        // Sized to the file where it has one: a buffer of the full limit is allocated up front.
        const qint64 want = f.isSequential() ? MaxFileBytes : qMin<qint64>(f.size(), MaxFileBytes);
        const QByteArray data = f.read(want + 1);
        if (data.size() > MaxFileBytes) {
            deliverFault(token, HttpFault{0, 0, QStringLiteral("file too large")});
            return;
        }
        deliverResult(token, QString::fromUtf8(data));
    });
}
