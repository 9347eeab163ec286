#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace QKeychain {
class Job;
}

struct SecureReadResult
{
    bool ok = false;    // the credential store answered
    bool found = false; // an entry exists under that name and key
    QString value;
    QString error; // why the store did not answer; never holds the value
};

// The device's secure credential store (QtKeychain: Keychain, Keystore or the Secret Service),
// entries filed under a store name and a key. Every job is asynchronous and reports through its
// callback on the event loop; a failure is reported, never replaced by a plain-text copy.
class SecureStore : public QObject
{
    Q_OBJECT

public:
    using ReadDone = std::function<void(const SecureReadResult &)>;
    using WriteDone = std::function<void(bool ok, const QString &error)>;

    explicit SecureStore(QObject *parent = nullptr);

    void read(const QString &storeName, const QString &key, ReadDone done);
    void write(const QString &storeName, const QString &key, const QString &value, WriteDone done);
    // Removing an entry that does not exist succeeds.
    void remove(const QString &storeName, const QString &key, WriteDone done);

    // Jobs started by this store that have not answered yet.
    int pendingJobs() const { return m_pending; }

private:
    // Starts the job; then runs on the event loop once it has answered, unless the store is gone.
    void whenFinished(QKeychain::Job *job, std::function<void()> then);

    int m_pending = 0;
};

// One job's answer, handed on to the store that started it; a child of that store, so an answer
// that comes after the store is gone reaches nobody.
class SecureJobWatch : public QObject
{
    Q_OBJECT

public:
    SecureJobWatch(QObject *store, std::function<void()> finished);

private Q_SLOTS:
    void finished();

private:
    std::function<void()> m_finished;
};
