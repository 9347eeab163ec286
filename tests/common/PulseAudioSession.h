#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A private PulseAudio daemon for one test process: a null sink (the output device) and a null
// source (the capture device) behind a socket in a fresh folder; PULSE_SERVER points this
// process (and what it starts) at it while it runs. Start it before the first audio use.
class PulseAudioSession
{
public:
    PulseAudioSession() = default;
    ~PulseAudioSession();
    PulseAudioSession(const PulseAudioSession &) = delete;
    PulseAudioSession &operator=(const PulseAudioSession &) = delete;

    static bool available(QString *why = nullptr);
    bool start(QString *error = nullptr);
    void stop();
    QString server() const { return m_server; }
    // Lines of "pactl list short <what>" ("sink-inputs", "source-outputs", "sinks").
    QStringList list(const QString &what) const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_daemon;
    QString m_server;
    QByteArray m_oldServer;
    bool m_hadServer = false;
};
