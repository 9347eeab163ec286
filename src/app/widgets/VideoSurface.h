#pragma once

#include "widgets/PictureFrame.h"

#include <QImage>
#include <QWidget>

// A video surface: shows the latest picture scaled into its box with its aspect kept, or a
// placeholder text while there is none (no camera, nothing decoded, an undecodable stream).
// A decoder that makes its pictures at pictureBox()'s size (aspect kept, the box's device pixel
// ratio set) has them drawn as they are, without another scale.
class VideoSurface : public QWidget
{
    Q_OBJECT
public:
    explicit VideoSurface(QWidget *parent = nullptr);

    void showPicture(const QImage &picture) { showPicture(PictureFrame(picture)); }
    // A held frame is converted as it is painted; the one shown before is let go.
    void showPicture(const PictureFrame &picture);
    // Drops the picture and shows the text instead.
    void showPlaceholder(const QString &text);
    // The picture shown as an image (a held frame's made once, when asked).
    QImage picture() const { return m_picture.toImage(); }
    bool hasPicture() const { return !m_picture.isNull(); }
    QString placeholder() const { return m_placeholder; }
    // Where the picture is drawn: the largest box of its aspect that fits, centred; empty
    // without a picture.
    QRect pictureRect() const;
    // The box pictures are drawn into, in device pixels, and its device pixel ratio.
    QSize pictureBox() const;
    qreal pictureBoxRatio() const { return devicePixelRatioF(); }
    // Pictures shown since the surface was made.
    quint64 pictureCount() const { return m_count; }
    QSize sizeHint() const override { return QSize(158, 119); }

Q_SIGNALS:
    void pictureShown();
    // The surface's size or its screen's pixel ratio changed.
    void pictureBoxChanged(QSize box, qreal ratio);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    // Copies a picture that fills the surface at its painted size straight into the window's
    // image; false where a painter is needed.
    bool copyIntoWindow(const QRegion &region);

    PictureFrame m_picture;
    QString m_placeholder;
    quint64 m_count = 0;
};
