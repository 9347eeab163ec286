#include "core/store/SecureStore.h"

#include <qt6keychain/keychain.h>

namespace {

template <typename JobType> JobType *makeJob(const QString &storeName, const QString &key, QObject *parent)
{
    auto *job = new JobType(storeName, parent);
    job->setKey(key);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    return job;
}

QString describe(const QKeychain::Job *job)
{
    const QString detail = job->errorString();
    return QStringLiteral("secure store error %1%2")
        .arg(static_cast<int>(job->error()))
        .arg(detail.isEmpty() ? QString() : QStringLiteral(": ") + detail);
}

} // namespace

SecureStore::SecureStore(QObject *parent) : QObject(parent) {}

void SecureStore::read(const QString &storeName, const QString &key, ReadDone done)
{
    auto *job = makeJob<QKeychain::ReadPasswordJob>(storeName, key, this);
    connect(job, &QKeychain::Job::finished, this, [job, done = std::move(done)]() {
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
    job->start();
}

void SecureStore::write(const QString &storeName, const QString &key, const QString &value, WriteDone done)
{
    auto *job = makeJob<QKeychain::WritePasswordJob>(storeName, key, this);
    job->setTextData(value);
    connect(job, &QKeychain::Job::finished, this, [job, done = std::move(done)]() {
        const bool ok = job->error() == QKeychain::NoError;
        if (done)
            done(ok, ok ? QString() : describe(job));
    });
    job->start();
}

void SecureStore::remove(const QString &storeName, const QString &key, WriteDone done)
{
    auto *job = makeJob<QKeychain::DeletePasswordJob>(storeName, key, this);
    connect(job, &QKeychain::Job::finished, this, [job, done = std::move(done)]() {
        const bool ok = job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
        if (done)
            done(ok, ok ? QString() : describe(job));
    });
    job->start();
}
