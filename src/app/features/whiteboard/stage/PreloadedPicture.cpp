/*
 * Fetches and decodes one picture ahead of its use. load() starts the work once, and success,
 * refusal and failure all end in finish(), which sets the done flag before signalling. Without a
 * usable picture the image stays null, which is how isLoaded() tells failure.
 */
#include "features/whiteboard/stage/PreloadedPicture.h"

#include "core/net/HttpFetch.h"
#include "features/whiteboard/stage/ImageHolder.h"

#include <QBuffer>
#include <QImageReader>
#include <QTimer>
#include <QUrl>

namespace wb {

QImage decodePicture(const QByteArray &bytes, int maxDecodedMiB)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // An image that needs more memory than this many MiB fails to read and comes back null.
    reader.setAllocationLimit(maxDecodedMiB);
    reader.setAutoTransform(true);
    return reader.read();
}

PreloadedPicture::PreloadedPicture(const PictureSource *source, QString url, QObject *parent)
    : QObject(parent), m_source(source), m_url(std::move(url))
{
}

PreloadedPicture::~PreloadedPicture()
{
    if (m_fetch)
        m_fetch->abort();
}

void PreloadedPicture::load()
{
    if (m_started)
        return;
    m_started = true;
    if (!m_source || !m_source->nam || !m_source->allows(m_url)) {
        // Deferred to the event loop, so done() is not emitted from inside load().
        QTimer::singleShot(0, this, [this] { finish(); });
        return;
    }
    HttpFetch *f = HttpFetch::get(m_source->nam, QUrl(m_url),
                                  {m_source->maxBytes, m_source->idleMs, m_source->deadlineMs}, this);
    m_fetch = f;
    connect(f, &HttpFetch::finished, this, [this, f] {
        m_fetch = nullptr;
        if (f->ok())
            m_picture = decodePicture(f->body(), m_source->maxDecodedMiB);
        finish();
    });
}

void PreloadedPicture::finish()
{
    m_done = true;
    Q_EMIT done();
}

} // namespace wb
