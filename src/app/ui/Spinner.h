#pragma once

#include <QTimer>
#include <QWidget>

// The busy indicator: a turning arc, animated only while it is visible.
class Spinner : public QWidget
{
    Q_OBJECT
public:
    explicit Spinner(QWidget *parent = nullptr);

    void setColor(const QColor &c) { m_color = c; }
    bool isTurning() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    QTimer m_timer;
    int m_angle = 0;
    QColor m_color;
};
