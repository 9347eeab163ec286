#include "core/store/SecureStore.h"

#include <qt6keychain/keychain.h>

namespace {

// Jobs have no parent: a store that goes away while the keychain is still answering must not
// delete a job in flight. Each job deletes itself when done; its callback is bound to the store
// and so never runs after the store is gone.
template <typename JobType> JobType *makeJob(const QString &storeName, const QString &key)
{
    auto *job = new JobType(storeName);
    job->setKey(key);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    return job;
}

QString describe(const QKeychain::Job *job)
{
    QString what;
    switch (job->error()) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::OtherError:
        what = QStringLiteral("secure credential store unavailable");
        break;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        what = QStringLiteral("secure credential store refused access");
        break;
    case QKeychain::CouldNotDeleteEntry:
        what = QStringLiteral("secure credential store could not delete the entry");
        break;
    default:
        what = QStringLiteral("secure credential store failed (code %1)").arg(static_cast<int>(job->error()));
        break;
    }
    const QString detail = job->errorString();
    return detail.isEmpty() ? what : what + QStringLiteral(": ") + detail;
}

} // namespace

SecureStore::SecureStore(QObject *parent) : QObject(parent) {}

void SecureStore::whenFinished(QKeychain::Job *job, std::function<void()> then)
{
    // The program opens the keychain's library on its first call, so its signal is connected by
    // name: a member pointer would need the library's class data when the program starts.
    ++m_pending;
    auto *watch = new SecureJobWatch(this, [this, then = std::move(then)] {
        --m_pending;
        then();
    });
    connect(job, SIGNAL(finished(QKeychain::Job *)), watch, SLOT(finished()));
    job->start();
}

void SecureStore::read(const QString &storeName, const QString &key, ReadDone done)
{
    auto *job = makeJob<QKeychain::ReadPasswordJob>(storeName, key);
    whenFinished(job, [job, done = std::move(done)]() {
        SecureReadResult result;
        if (job->error() == QKeychain::NoError) {
            result.ok = true;
            result.found = true;
            result.value = job->textData();
        } else if (job->error() == QKeychain::EntryNotFound) {
            result.ok = true;
        } else {
            result.error = describe(job);
        }
        if (done)
            done(result);
    });
}

void SecureStore::write(const QString &storeName, const QString &key, const QString &value, WriteDone done)
{
    auto *job = makeJob<QKeychain::WritePasswordJob>(storeName, key);
    job->setTextData(value);
    whenFinished(job, [job, done = std::move(done)]() {
        const bool ok = job->error() == QKeychain::NoError;
        if (done)
            done(ok, ok ? QString() : describe(job));
    });
}

void SecureStore::remove(const QString &storeName, const QString &key, WriteDone done)
{
    auto *job = makeJob<QKeychain::DeletePasswordJob>(storeName, key);
    whenFinished(job, [job, done = std::move(done)]() {
        const bool ok = job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
        if (done)
            done(ok, ok ? QString() : describe(job));
    });
}

SecureJobWatch::SecureJobWatch(QObject *store, std::function<void()> finished)
    : QObject(store), m_finished(std::move(finished))
{
}

void SecureJobWatch::finished()
{
    // A job answers once; its watch goes with it.
    auto run = std::move(m_finished);
    m_finished = nullptr;
    deleteLater();
    if (run)
        run();
}
