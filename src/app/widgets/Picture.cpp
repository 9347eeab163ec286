#include "widgets/Picture.h"

#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QThreadPool>
#include <QXmlStreamReader>
#include <QtMath>

Picture::Picture(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void Picture::setPicture(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    delete m_renderer;
    m_renderer = nullptr;
    m_loaded = false;
    m_sized = false;
    m_size = QSize();
    m_cache = QPixmap();
    m_pending = {};
    updateGeometry();
    update();
}

// The picture is read when first asked for (its size, whether it exists, a paint), so the
// pictures of pages not shown cost nothing at start-up.
QSvgRenderer *Picture::renderer() const
{
    if (m_loaded)
        return m_renderer;
    m_loaded = true;
    const QString path = QStringLiteral(":/pictures/") + m_name + QStringLiteral(".svg");
    if (!m_name.isEmpty() && QFile::exists(path)) {
        auto *r = new QSvgRenderer(path, const_cast<Picture *>(this));
        if (r->isValid())
            m_renderer = r;
        else
            delete r;
    }
    return m_renderer;
}

namespace {
// A plain pixel length ("48", "48px"); 0 for anything else.
int plainPixels(QStringView v)
{
    if (v.endsWith(QLatin1String("px")))
        v.chop(2);
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok && n > 0 ? n : 0;
}
} // namespace

QSize Picture::pictureSize() const
{
    if (m_sized)
        return m_size;
    m_sized = true;
    if (m_loaded) {
        m_size = m_renderer ? m_renderer->defaultSize() : QSize();
        return m_size;
    }
    const QString path = QStringLiteral(":/pictures/") + m_name + QStringLiteral(".svg");
    QFile f(path);
    if (!m_name.isEmpty() && f.open(QIODevice::ReadOnly)) {
        QXmlStreamReader xml(&f);
        while (!xml.atEnd() && !xml.isStartElement())
            xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("svg")) {
            const QXmlStreamAttributes a = xml.attributes();
            m_size = QSize(plainPixels(a.value(QLatin1String("width"))), plainPixels(a.value(QLatin1String("height"))));
        }
    }
    // Other lengths (units, percentages, a view box alone) are the renderer's to work out.
    if (m_size.width() <= 0 || m_size.height() <= 0) {
        QSvgRenderer *r = renderer();
        m_size = r ? r->defaultSize() : QSize();
    }
    return m_size;
}

bool Picture::hasPicture() const
{
    return renderer() != nullptr;
}

void Picture::setScale(double s)
{
    if (s != m_scale) {
        m_cache = QPixmap();
        m_pending = {};
    }
    m_scale = s;
    update();
}

QSize Picture::sizeHint() const
{
    const QSize s = pictureSize();
    return s.isValid() ? s : QSize(0, 0);
}

void Picture::setHeld(bool held)
{
    if (held == m_held)
        return;
    m_held = held;
    if (!held)
        update();
}

bool Picture::place(QPoint *origin, QRectF *inside) const
{
    const QSize own = pictureSize();
    if (own.isEmpty())
        return false;
    QSizeF box = QSizeF(own).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    if (m_scale > 0 && m_scale < 1)
        box *= m_scale;
    const QRectF drawn((width() - box.width()) / 2, (height() - box.height()) / 2, box.width(),
                        box.height());
    if (drawn.isEmpty())
        return false;
    *origin = QPoint(qFloor(drawn.left()), qFloor(drawn.top()));
    *inside = QRectF(drawn.topLeft() - QPointF(*origin), drawn.size());
    return true;
}

namespace {
// The picture drawn into a transparent image of the pixmap's size; the same raster painting a
// pixmap gets on this platform.
QImage draw(QSvgRenderer &r, const QRectF &inside, qreal dpr)
{
    const QSize logical(qCeil(inside.right()), qCeil(inside.bottom()));
    QImage image(logical * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter pp(&image);
    pp.setRenderHint(QPainter::Antialiasing);
    r.render(&pp, inside);
    pp.end();
    return image;
}

// A picture without a see-through pixel, as an image that says so: what the pixmap would make of
// it, found out here on the helper instead of by a scan of every pixel on the interface thread.
QImage opaqueIfSo(QImage image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 255)
                return image;
        }
    }
    // Opaque premultiplied pixels are already what the opaque format holds.
    image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
}
} // namespace

void Picture::prerender()
{
    QPoint origin;
    QRectF inside;
    if (m_held || !place(&origin, &inside))
        return;
    const qreal dpr = devicePixelRatioF();
    if (!m_cache.isNull() && m_cacheRect == inside && m_cache.devicePixelRatio() == dpr)
        return;
    if (m_pending.valid() && m_pendingRect == inside && m_pendingDpr == dpr)
        return;
    // The helper reads the picture with a renderer of its own: nothing is shared with this thread.
    const QString path = QStringLiteral(":/pictures/") + m_name + QStringLiteral(".svg");
    auto task = std::make_shared<std::packaged_task<QImage()>>([path, inside, dpr] {
        QSvgRenderer r(path);
        return r.isValid() ? opaqueIfSo(draw(r, inside, dpr)) : QImage();
    });
    m_pending = task->get_future();
    m_pendingRect = inside;
    m_pendingDpr = dpr;
    QThreadPool::globalInstance()->start([task] { (*task)(); });
}

void Picture::paintEvent(QPaintEvent *)
{
    QPoint origin;
    QRectF inside;
    if (m_held || !place(&origin, &inside))
        return;
    // Drawn once per size: later paints (exposes, text changes around it) copy the pixels.
    const qreal dpr = devicePixelRatioF();
    if (m_pending.valid()) {
        if (m_pendingRect == inside && m_pendingDpr == dpr) {
            QImage image = m_pending.get();
            if (!image.isNull()) {
                m_cache = QPixmap::fromImage(std::move(image), Qt::NoOpaqueDetection);
                m_cacheRect = inside;
            }
        }
        m_pending = {};
    }
    if (m_cache.isNull() || m_cacheRect != inside || m_cache.devicePixelRatio() != dpr) {
        QSvgRenderer *r = renderer();
        if (!r)
            return;
        m_cache = QPixmap::fromImage(draw(*r, inside, dpr));
        m_cacheRect = inside;
    }
    QPainter p(this);
    p.drawPixmap(origin, m_cache);
}

void Picture::mouseReleaseEvent(QMouseEvent *e)
{
    if (rect().contains(e->position().toPoint()))
        Q_EMIT clicked();
    QWidget::mouseReleaseEvent(e);
}
