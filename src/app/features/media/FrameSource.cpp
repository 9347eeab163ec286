#include "features/media/FrameSource.h"

#include "features/media/codec/CounterPicture.h"

#include <QTimer>

SyntheticCamera::SyntheticCamera(QObject *parent) : FrameSource(parent), m_timer(new QTimer(this))
{
    m_timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_timer, &QTimer::timeout, this, &SyntheticCamera::tick);
}

SyntheticCamera::SyntheticCamera(Position position, const QString &name, QObject *parent)
    : SyntheticCamera(parent)
{
    m_position = position;
    m_name = name;
}

void SyntheticCamera::start(int width, int height, int fps)
{
    m_width = qBound(16, width, 1920);
    m_height = qBound(16, height, 1080);
    m_timer->start(1000 / qBound(1, fps, 60));
}

void SyntheticCamera::stop()
{
    m_timer->stop();
}

bool SyntheticCamera::isActive() const
{
    return m_timer->isActive();
}

void SyntheticCamera::tick()
{
    Q_EMIT frameReady(CounterPicture::draw(m_width, m_height, m_counter++));
}
