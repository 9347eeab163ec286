#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A private D-Bus session bus with a Secret Service provider (gnome-keyring) for one test
// process: HOME and every per-user XDG folder of the bus and the keyring in a fresh folder, an unlocked login
// keyring, and DBUS_SESSION_BUS_ADDRESS set for this process while the session runs. Qt keeps its first
// session-bus connection for the life of the process, so start one session per test program.
class KeyringSession
{
public:
    KeyringSession() = default;
    ~KeyringSession();
    KeyringSession(const KeyringSession &) = delete;
    KeyringSession &operator=(const KeyringSession &) = delete;

    // Starts the bus and the keyring; false with a reason when either cannot run.
    bool start(QString *error = nullptr);
    // Stops only the keyring: the bus stays, so credential jobs now fail.
    void stopKeyring();
    void stop();

    QString busAddress() const { return m_address; }
    // The folder that holds HOME and the XDG folders of the bus and the keyring.
    QString folder() const;
    bool keyringRunning() const;

private:
    bool startKeyring(QString *error);
    bool waitForSecretService(int timeoutMs);

    std::unique_ptr<QTemporaryDir> m_dir;
    QProcessEnvironment m_env;
    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QProcess> m_keyring;
    QString m_address;
    QByteArray m_oldAddress;
    bool m_hadAddress = false;
};
