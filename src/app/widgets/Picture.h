#pragma once

#include <QMetaMethod>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <future>

class QSvgRenderer;

// A picture control: shows the packed SVG picture of its name (":/pictures/<name>.svg"), kept in
// proportion and centred, so it stays sharp at every scale. A name without a packed picture
// shows nothing.
class Picture : public QWidget
{
    Q_OBJECT
public:
    explicit Picture(QWidget *parent = nullptr);

    void setPicture(const QString &name);
    QString pictureName() const { return m_name; }
    bool hasPicture() const;

    // Extra scale of the picture inside its box (the layout's scale settings).
    void setScale(double s);
    double scale() const { return m_scale; }

    QSize sizeHint() const override;

    // Held: draws nothing until released, for a picture whose final size is not known yet (the
    // texts around it still to come); each size it is drawn at costs a full render.
    void setHeld(bool held);

    // Draws the picture at the control's present size on a helper thread, for its next paint to
    // copy: a window laid out before it is shown gets its pictures drawn while it finishes.
    void prerender();

    // Something takes its taps.
    bool isTappable() const { return isSignalConnected(QMetaMethod::fromSignal(&Picture::clicked)); }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    QSvgRenderer *renderer() const;
    // The picture's own size (its renderer's default size), read from the file's root element
    // when it gives plain pixel sizes: laying a page out parses no picture on this thread.
    QSize pictureSize() const;
    // Where the picture goes: the pixmap's top left in the control and the box inside it.
    bool place(QPoint *origin, QRectF *inside) const;

    QString m_name;
    mutable QSvgRenderer *m_renderer = nullptr;
    mutable bool m_loaded = false;
    mutable QSize m_size;
    mutable bool m_sized = false;
    double m_scale = 1;
    bool m_held = false;
    // The picture drawn at its last size, and the box it fills inside that pixmap.
    QPixmap m_cache;
    QRectF m_cacheRect;
    // A drawing under way on a helper thread, for this box and pixel ratio.
    std::future<QImage> m_pending;
    QRectF m_pendingRect;
    qreal m_pendingDpr = 0;
};
