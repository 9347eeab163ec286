/*
 * Loads the picture of one image shape and writes its natural size back into the shape's property
 * bag. load() either adopts a picture already loading, which happens only in playback, or starts a
 * fetch; outside playback the address is first rewritten to the material host, with one retry at
 * the given address. A picture that comes, fetched or adopted, passes through complete(), which
 * fits the size before it signals. Replacing the address drops the picture and the request in
 * progress.
 */
#include "features/whiteboard/stage/ImageHolder.h"

#include "core/KavantConstants.h"
#include "core/net/HttpFetch.h"
#include "features/whiteboard/board/BoardValue.h"
#include "features/whiteboard/board/PropertyBag.h"
#include "features/whiteboard/stage/PreloadedPicture.h"

#include <QBuffer>
#include <QImageReader>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <cmath>

namespace wb {

namespace {
// Two addresses that differ only after the first "?" count as the same picture: p.png?v=1 and
// p.png?v=2 both give p.png.
QString beforeQuery(const QString &url)
{
    const qsizetype q = url.indexOf(QLatin1Char('?'));
    return q < 0 ? url : url.left(q);
}
} // namespace

QString PictureSource::material() const
{
    return materialHost.isEmpty() ? KavantConstants::MATERIAL_SERVER_URL : materialHost;
}

QStringList PictureSource::hosts() const
{
    if (!allowedHosts.isEmpty())
        return allowedHosts;
    return {KavantConstants::MATERIAL_SERVER_URL, KavantConstants::WEB_SERVER_URL,
            KavantConstants::PLAYBACK_WEB_SERVER_URL};
}

bool PictureSource::allows(const QString &url) const
{
    const QUrl u(url, QUrl::StrictMode);
    if (!HttpFetch::isFetchable(u))
        return false;
    // Only host names are compared, without regard to case, so the port and path of a listed host
    // play no part. An entry that yields no host is skipped and cannot match.
    for (const QString &h : hosts()) {
        const QUrl allowed = QUrl::fromUserInput(h);
        if (!allowed.host().isEmpty() && allowed.host().compare(u.host(), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString toMaterialHost(const QString &url, const QString &materialHost)
{
    // The captures are scheme, host, port, path and query; the first two are discarded, since the
    // material host brings its own. With a material host that names no port, an address on port
    // 8080 with path /x/p.png and query ?v=1 becomes that host followed by :8080/x/p.png?v=1.
    static const QRegularExpression parts(QStringLiteral("^([A-Za-z]+)://([^:/]+)(?::(\\d+))?([^?]*)(.*)$"));
    const QRegularExpressionMatch m = parts.match(url);
    if (!m.hasMatch() || materialHost.isEmpty())
        return {};
    QString out = materialHost;
    // A material host named with its own port keeps it; one without takes the address's.
    static const QRegularExpression hostPort(QStringLiteral("^[A-Za-z]+://[^/]*:\\d+/?$"));
    // The captured path starts with its own slash, so one kept here would be doubled.
    if (out.endsWith(QLatin1Char('/')))
        out.chop(1);
    if (!m.captured(3).isEmpty() && !hostPort.match(materialHost).hasMatch())
        out += QLatin1Char(':') + m.captured(3);
    return out + m.captured(4) + m.captured(5);
}

ImageHolder::ImageHolder(const PictureSource *source, PropertyBag *bag) : m_source(source), m_bag(bag) {}

ImageHolder::~ImageHolder()
{
    if (m_fetch)
        m_fetch->abort();
}

QSizeF ImageHolder::getAspect() const
{
    return m_loaded ? QSizeF(m_picture.size()) : QSizeF(0, 0);
}

void ImageHolder::setSize(double w, double h)
{
    m_width = w;
    m_height = h;
    // Once the picture is there, a caller's size does not last: fitToPicture() replaces it with
    // the natural size unless a side is 0.
    if (m_loaded)
        fitToPicture();
    Q_EMIT changed();
}

void ImageHolder::load(const QString &url)
{
    const bool playback = m_source && m_source->playback && m_source->playback();
    if (playback && m_source->preloaded) {
        if (PreloadedPicture *ahead = m_source->preloaded(beforeQuery(url))) {
            adopt(ahead, url);
            return;
        }
    }
    // m_src is kept after a failure too, so asking again for a failed address does not start
    // another request.
    if (!m_src.isEmpty() && beforeQuery(url) == beforeQuery(m_src))
        return;
    m_adoptedPicture = nullptr;
    m_loaded = false;
    m_src = url;
    m_picture = QImage();
    if (m_fetch)
        m_fetch->abort();
    // arrived() compares against this pointer, so clearing it makes a late finish of the old
    // request count for nothing.
    m_fetch = nullptr;
    if (!m_source)
        return;
    if (playback) {
        m_loadingMaterialHost = false;
        fetch(url);
    } else {
        const QString material = toMaterialHost(url, m_source->material());
        if (material.isEmpty()) {
            failLater();
            return;
        }
        // Set before fetch(), because it is what entitles arrived() to one retry at the original
        // address after a 404.
        m_loadingMaterialHost = true;
        fetch(material);
    }
    Q_EMIT changed();
}

void ImageHolder::fetch(const QString &url)
{
    m_requested = url;
    // Only the material and web hosts are asked; any other address stays a grey outline.
    if (!m_source->nam || !m_source->allows(url)) {
        failLater();
        return;
    }
    HttpFetch *f = HttpFetch::get(m_source->nam, QUrl(url),
                                  {m_source->maxBytes, m_source->idleMs, m_source->deadlineMs}, this);
    m_fetch = f;
    connect(f, &HttpFetch::finished, this, [this, f] { arrived(f); });
}

void ImageHolder::arrived(HttpFetch *f)
{
    if (f != m_fetch)
        return;
    m_fetch = nullptr;
    if (!f->ok()) {
        // The material host lacks it: the address as given is tried once.
        if (f->failure() == HttpFetch::Failure::HttpStatus && f->httpStatus() == 404 &&
            m_loadingMaterialHost) {
            // Cleared before the retry, so a second 404 ends in imgFailed() and not in a loop. The
            // retry still has to pass the host check in fetch().
            m_loadingMaterialHost = false;
            fetch(m_src);
            return;
        }
        Q_EMIT imgFailed();
        return;
    }
    QImage img = decodePicture(f->body(), m_source->maxDecodedMiB);
    if (img.isNull()) {
        Q_EMIT imgFailed();
        return;
    }
    complete(std::move(img));
}

void ImageHolder::complete(QImage picture)
{
    m_picture = std::move(picture);
    m_loaded = true;
    // Fitting comes before both signals, so listeners already read the final size.
    fitToPicture();
    Q_EMIT changed();
    Q_EMIT imgLoad();
}

void ImageHolder::adopt(PreloadedPicture *picture, const QString &url)
{
    // Every draw asks again: one adoption per picture.
    if (m_adoptedPicture == picture && beforeQuery(url) == beforeQuery(m_src))
        return;
    m_adoptedPicture = picture;
    if (m_fetch)
        m_fetch->abort();
    m_fetch = nullptr;
    m_src = url;
    m_requested = picture->url();
    m_loaded = false;
    m_picture = QImage();
    // Cuts the link to a previously adopted picture, which could otherwise finish late and replace
    // this one.
    QObject::disconnect(m_adopted);
    // A picture that is already done will not signal again, so its result is taken here.
    if (picture->isDone()) {
        if (picture->isLoaded())
            complete(picture->picture());
        else
            failLater();
        return;
    }
    // Until it comes the holder shows the grey outline.
    m_adopted = connect(picture, &PreloadedPicture::done, this, [this, picture] {
        QObject::disconnect(m_adopted);
        if (picture->isLoaded())
            complete(picture->picture());
        else
            Q_EMIT imgFailed();
    });
    picture->load();
    Q_EMIT changed();
}

// Reported on a later turn: load() runs while the stage draws.
void ImageHolder::failLater()
{
    QTimer::singleShot(0, this, [this] { Q_EMIT imgFailed(); });
}

void ImageHolder::fitToPicture()
{
    // A side of 0 means there is no box to fit yet. A bag holding width -100 and height 50 with a
    // 640 by 480 picture ends as -640 and 480, while m_width and m_height stay positive.
    if (m_width == 0 || m_height == 0 || m_picture.isNull())
        return;
    const double nw = m_picture.width(), nh = m_picture.height();
    if (m_width != nw || m_height != nh) {
        m_width = nw;
        m_height = nh;
        // The picture shows at its natural size; a mirrored box keeps its direction.
        if (m_bag) {
            const double bw = toNumber(m_bag->getProperty(QStringLiteral("width")));
            const double bh = toNumber(m_bag->getProperty(QStringLiteral("height")));
            m_bag->setProperty(QStringLiteral("width"), Value(bw < 0 ? -nw : nw));
            m_bag->setProperty(QStringLiteral("height"), Value(bh < 0 ? -nh : nh));
        }
    }
}

} // namespace wb
