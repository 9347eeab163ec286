#pragma once

#include <QLabel>

// A text label that acts as a button: a tap (press and release inside) emits clicked().
class TapLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TapLabel(const QString &text = QString(), QWidget *parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_pressed = false;
};
