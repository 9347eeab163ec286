#include "widgets/PopUpImage.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>

PopUpImage::PopUpImage(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("PopUpImage"));
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("popUpImage"));
    m_image->setCursor(Qt::PointingHandCursor);
    m_image->installEventFilter(this);
    box->addWidget(m_image, 0, Qt::AlignCenter);
}

void PopUpImage::setPicture(const QPixmap &picture, const QSize &size)
{
    m_source = picture;
    m_svgFile.clear();
    render(size);
}

bool PopUpImage::setSvgPicture(const QString &svgFile, const QSize &size)
{
    if (!QSvgRenderer(svgFile).isValid())
        return false;
    m_source = QPixmap();
    m_svgFile = svgFile;
    render(size);
    return true;
}

// Drawn from the source at the target size each time, never rescaled from an earlier size.
void PopUpImage::render(const QSize &size)
{
    const QSize target = size.isEmpty() ? QSize(1, 1) : size;
    m_image->setFixedSize(target);
    if (!m_svgFile.isEmpty()) {
        QPixmap pixmap(target);
        pixmap.fill(Qt::transparent);
        QSvgRenderer renderer(m_svgFile);
        QPainter p(&pixmap);
        renderer.render(&p);
        p.end();
        m_image->setPixmap(pixmap);
    } else if (!m_source.isNull()) {
        m_image->setPixmap(m_source.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    } else {
        m_image->clear();
    }
    adjustSize();
}

void PopUpImage::openCentred(QWidget *app, double width, double height, double dpiRate)
{
    render(QSize(qMax(1, qRound(width * dpiRate)), qMax(1, qRound(height * dpiRate))));
    if (app) {
        // The cover fills the window, the picture sits in its middle.
        const QWidget *win = app->window();
        setGeometry(QRect(win->mapToGlobal(QPoint(0, 0)), win->size()));
    }
    open();
}

void PopUpImage::dismiss()
{
    m_pressed = false;
    hide();
    Q_EMIT closed();
}

void PopUpImage::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void PopUpImage::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        dismiss();
    m_pressed = false;
}

void PopUpImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 110));
}

bool PopUpImage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_image) {
        if (event->type() == QEvent::MouseButtonPress) {
            m_pressed = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *me = static_cast<QMouseEvent *>(event);
            if (m_pressed && me->button() == Qt::LeftButton &&
                m_image->rect().contains(me->position().toPoint())) {
                dismiss();
            }
            m_pressed = false;
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void PopUpImage::keyPressEvent(QKeyEvent *event)
{
    // Closed by a tap on the picture only.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
