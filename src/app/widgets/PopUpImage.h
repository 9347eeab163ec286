#pragma once

#include <QDialog>
#include <QPixmap>

class QLabel;

// A modal pop-up holding one picture (popUpImage) over a dimmed cover of the application window.
// A tap anywhere on it (the picture or the cover) closes it and emits closed(), so no tap is lost
// on a window that takes none while it is open. One instance is reused for every notice.
class PopUpImage : public QDialog
{
    Q_OBJECT

public:
    explicit PopUpImage(QWidget *parent = nullptr);

    QLabel *popUpImage() const { return m_image; }

    // The picture at the given pixel size: an SVG file is drawn at that size, so it stays sharp.
    void setPicture(const QPixmap &picture, const QSize &size);
    bool setSvgPicture(const QString &svgFile, const QSize &size);

    // Opens modally over app's window with the picture width x height layout units times
    // dpiRate, centred.
    void openCentred(QWidget *app, double width, double height, double dpiRate);
    // Closes it as a tap does.
    void dismiss();

Q_SIGNALS:
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void render(const QSize &size);

    QLabel *m_image = nullptr;
    QPixmap m_source;
    QString m_svgFile;
    bool m_pressed = false;
};
