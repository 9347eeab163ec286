#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QObject>

class QTimer;

// Where the member's camera pictures come from. A phone's camera sits behind it on a device;
// this machine has none, so the run command and the tests use the synthetic source.
class FrameSource : public QObject
{
    Q_OBJECT
public:
    enum class Position
    {
        Unknown,
        Front,
        Back
    };
    using QObject::QObject;

    virtual QString name() const = 0;
    virtual Position position() const = 0;
    // Capture at about this size and rate; start again to change them.
    virtual void start(int width, int height, int fps) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

Q_SIGNALS:
    void frameReady(const QImage &picture);
    // The platform refused (false) or granted (true) access.
    void accessChanged(bool granted);
};

// A test picture with a moving bar and its frame counter burned in (CounterPicture), made on a
// timer of the event loop.
class SyntheticCamera : public FrameSource
{
    Q_OBJECT
public:
    explicit SyntheticCamera(QObject *parent = nullptr);
    // A stand-in for a camera at that side of the device, under that name.
    SyntheticCamera(Position position, const QString &name, QObject *parent = nullptr);

    QString name() const override { return m_name; }
    Position position() const override { return m_position; }
    void start(int width, int height, int fps) override;
    void stop() override;
    bool isActive() const override;
    quint32 counter() const { return m_counter; }

private:
    void tick();

    QTimer *m_timer;
    Position m_position = Position::Back;
    QString m_name = QStringLiteral("synthetic");
    int m_width = 158;
    int m_height = 135;
    quint32 m_counter = 0;
};
