#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>

class QAudioSource;
class QIODevice;
class QTimer;

// Where the member's microphone samples come from: 16-bit mono at the rate asked for.
class SoundSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QString name() const = 0;
    virtual void start(int sampleRate) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

Q_SIGNALS:
    void samplesReady(const QByteArray &pcmMono16);
    // The platform refused (false) or granted (true) access.
    void accessChanged(bool granted);
};

// A steady tone in 20 ms blocks on an event-loop timer: the tests' and the run command's voice.
class ToneSource : public SoundSource
{
    Q_OBJECT
public:
    explicit ToneSource(double frequency = 440, QObject *parent = nullptr);
    QString name() const override { return QStringLiteral("tone"); }
    void start(int sampleRate) override;
    void stop() override;
    bool isActive() const override;

private:
    void tick();
    QTimer *m_timer;
    double m_frequency;
    int m_rate = 22050;
    qint64 m_sent = 0;
    qint64 m_startMs = 0;
};

// A capture device through Qt Multimedia (the default one, or one by name).
class DeviceSoundSource : public SoundSource
{
    Q_OBJECT
public:
    explicit DeviceSoundSource(const QByteArray &deviceId = {}, QObject *parent = nullptr);
    ~DeviceSoundSource() override;
    QString name() const override { return m_name; }
    void start(int sampleRate) override;
    void stop() override;
    bool isActive() const override { return m_source != nullptr; }

    // The names of the capture devices, the default first.
    static QStringList deviceNames();
    static QByteArray deviceIdAt(int index);

private:
    QByteArray m_id;
    QString m_name;
    QAudioSource *m_source = nullptr;
    QPointer<QIODevice> m_io;
};
