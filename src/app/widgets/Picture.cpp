#include "widgets/Picture.h"

#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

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
    const QString path = QStringLiteral(":/pictures/") + name + QStringLiteral(".svg");
    if (!name.isEmpty() && QFile::exists(path)) {
        m_renderer = new QSvgRenderer(path, this);
        if (!m_renderer->isValid()) {
            delete m_renderer;
            m_renderer = nullptr;
        }
    }
    updateGeometry();
    update();
}

bool Picture::hasPicture() const
{
    return m_renderer != nullptr;
}

void Picture::setScale(double s)
{
    m_scale = s;
    update();
}

QSize Picture::sizeHint() const
{
    return m_renderer ? m_renderer->defaultSize() : QSize(0, 0);
}

void Picture::paintEvent(QPaintEvent *)
{
    if (!m_renderer)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QSizeF box = QSizeF(m_renderer->defaultSize()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    if (m_scale > 0 && m_scale < 1)
        box *= m_scale;
    const QRectF target((width() - box.width()) / 2, (height() - box.height()) / 2, box.width(),
                        box.height());
    m_renderer->render(&p, target);
}

void Picture::mouseReleaseEvent(QMouseEvent *e)
{
    if (rect().contains(e->position().toPoint()))
        Q_EMIT clicked();
    QWidget::mouseReleaseEvent(e);
}
