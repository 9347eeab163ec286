#pragma once

#include <QObject>

// Position and scale of a drawing surface (the whiteboard's stage): the zoom and pan gestures
// and the reset button change them, the surface draws through them.
class StageTransform : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    double x() const { return m_x; }
    double y() const { return m_y; }
    double scaleX() const { return m_scaleX; }
    double scaleY() const { return m_scaleY; }

    void setPosition(double x, double y)
    {
        m_x = x;
        m_y = y;
        Q_EMIT changed();
    }
    void setScale(double sx, double sy)
    {
        m_scaleX = sx;
        m_scaleY = sy;
        Q_EMIT changed();
    }
    // Position 0, 0 at the given scale.
    void reset(double scale)
    {
        m_x = m_y = 0;
        m_scaleX = m_scaleY = scale;
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    double m_x = 0;
    double m_y = 0;
    double m_scaleX = 1;
    double m_scaleY = 1;
};
