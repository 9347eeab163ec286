#pragma once

#include "features/whiteboard/stage/PreloadedPicture.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>

class HttpFetch;
class QNetworkAccessManager;

namespace wb {

class PropertyBag;

// Where pictures may come from and how large they may be. Pictures come only over http(s)
// from the material host and the web hosts.
struct PictureSource
{
    QNetworkAccessManager *nam = nullptr;
    // "http://host[:port]": the live class loads every picture from it. Empty: the configured
    // material host, read when a picture is loaded (the configuration comes after the stage).
    QString materialHost;
    // The hosts pictures may come from; empty: the configured material and web hosts.
    QStringList allowedHosts;
    // A replayed class loads addresses unchanged.
    std::function<bool()> playback;
    // During a replay: the picture already loading for an address (the part before "?"), which
    // a holder adopts instead of loading it again; none for the first slide and unknown ones.
    std::function<PreloadedPicture *(const QString &address)> preloaded;
    qint64 maxBytes = 16 * 1024 * 1024;
    int maxDecodedMiB = 64;
    int idleMs = 20000;
    int deadlineMs = 120000;

    bool allows(const QString &url) const;
    QString material() const;
    QStringList hosts() const;
};

// The picture of one Image shape: loads its address once (the query not counted), shows a grey
// outline until the picture comes, and writes the picture's natural size into the shape.
class ImageHolder : public QObject
{
    Q_OBJECT
public:
    ImageHolder(const PictureSource *source, PropertyBag *bag);
    ~ImageHolder() override;

    void setSize(double w, double h);
    void load(const QString &url);
    // Takes a picture loaded ahead for `url`: shown at once when it came, else when it comes.
    void adopt(PreloadedPicture *picture, const QString &url);
    // The picture's natural size; (0, 0) before it came.
    QSizeF getAspect() const;
    bool isLoaded() const { return m_loaded; }
    const QImage &picture() const { return m_picture; }
    double width() const { return m_width; }
    double height() const { return m_height; }
    QString src() const { return m_src; }
    // The address the last request went to.
    QString requested() const { return m_requested; }
    void setBag(PropertyBag *bag) { m_bag = bag; }

Q_SIGNALS:
    void imgLoad();
    // The picture will not come: refused, failed, unreadable, or no address to load.
    void imgFailed();
    // What the holder shows changed (picture, size).
    void changed();

private:
    void fetch(const QString &url);
    void arrived(HttpFetch *fetch);
    void fitToPicture();
    void failLater();
    void complete(QImage picture);

    const PictureSource *m_source;
    PropertyBag *m_bag;
    QPointer<HttpFetch> m_fetch;
    QMetaObject::Connection m_adopted;
    QPointer<PreloadedPicture> m_adoptedPicture;
    QImage m_picture;
    QString m_src;
    QString m_requested;
    bool m_loaded = false;
    bool m_loadingMaterialHost = false;
    double m_width = -1, m_height = -1;
};

// The address rewritten to the material host: its port (when it had one), path and query kept.
// Empty when the address does not split into scheme, host, port, path and query.
QString toMaterialHost(const QString &url, const QString &materialHost);

} // namespace wb
