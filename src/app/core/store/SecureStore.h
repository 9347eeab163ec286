#pragma once

#include <QObject>
#include <QString>

#include <functional>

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
    template <typename JobType> JobType *start(const QString &storeName, const QString &key);

    int m_pending = 0;
};
