#pragma once

#include "core/net/RequestObject.h"

#include <QHash>

// The request object for files packed with the application (configuration and bundles): its
// address is a package path such as "config/kavant_bootstrap.txt", read from the Qt resources
// under ":/". A deployment may put a local file in place of one package path.
class PackedFileService : public RequestObject
{
    Q_OBJECT
public:
    explicit PackedFileService(const QString &name, QObject *parent = nullptr);

    void overridePath(const QString &packagePath, const QString &localFile);
    // The given text in place of a package path (a deployment's bootstrap).
    void overrideText(const QString &packagePath, const QByteArray &text);

    static constexpr qint64 MaxFileBytes = 4 * 1024 * 1024;

protected:
    void start(quint64 token, const QString &url, const HttpParams &params) override;

private:
    QHash<QString, QString> m_overrides;
    QHash<QString, QByteArray> m_texts;
};
