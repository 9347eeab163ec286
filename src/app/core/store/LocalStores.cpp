#include "core/store/LocalStores.h"

#include "core/store/PlainStore.h"

LocalStores::LocalStores(QObject *parent) : QObject(parent), m_secure(this) {}

QString LocalStores::prefix(bool mestrelDisplayMode)
{
    return mestrelDisplayMode ? MestrelPrefix : LumoraPrefix;
}

void LocalStores::readLocalUserFile(bool mestrelDisplayMode, SignInDone done)
{
    const QString store = userStoreName(mestrelDisplayMode);
    if (PlainStore::readBool(store, SignedOutKey, false)) {
        // Finish a clear that may not have reached the keychain.
        m_secure.write(store, UserKey, QString(), nullptr);
        StoredSignIn result;
        result.ok = true;
        if (done)
            done(result);
        return;
    }
    m_secure.read(store, UserKey, [this, store, done = std::move(done)](const SecureReadResult &r) {
        StoredSignIn result;
        if (!r.ok) {
            result.error = r.error;
            if (done)
                done(result);
            return;
        }
        const QString legacy = PlainStore::read(store, UserKey).toString();
        if (r.found && !r.value.isEmpty()) {
            if (!legacy.isEmpty())
                PlainStore::write(store, UserKey, QString());
            result.ok = true;
            result.value = r.value;
            if (done)
                done(result);
            return;
        }
        if (!legacy.isEmpty()) {
            migrateLegacy(store, legacy, done);
            return;
        }
        result.ok = true;
        if (done)
            done(result);
    });
}

void LocalStores::migrateLegacy(const QString &storeName, const QString &legacy, SignInDone done)
{
    m_secure.write(storeName, UserKey, legacy, [storeName, legacy, done](bool ok, const QString &error) {
        StoredSignIn result;
        if (ok) {
            PlainStore::write(storeName, UserKey, QString());
            result.ok = true;
            result.value = legacy;
        } else {
            // Left in place so the next start tries again; never handed out from plain text.
            result.error = error;
        }
        if (done)
            done(result);
    });
}

void LocalStores::saveUserFile(bool mestrelDisplayMode, const QString &memberUsername,
                               const QString &memberPassword, bool clear, SaveDone done)
{
    const QString store = userStoreName(mestrelDisplayMode);
    const QString value = clear ? QString() : memberUsername + QLatin1Char('|') + memberPassword;
    // The plain key never keeps a password, whatever the secure store answers.
    PlainStore::write(store, UserKey, QString());
    if (clear)
        PlainStore::write(store, SignedOutKey, true);
    m_secure.write(store, UserKey, value, [store, clear, done = std::move(done)](bool ok, const QString &error) {
        // Signed in again only once the keychain holds the new sign-in.
        if (ok && !clear)
            PlainStore::write(store, SignedOutKey, false);
        if (done)
            done(ok, error);
    });
}

bool LocalStores::readKavantOpenFile() const
{
    return PlainStore::readBool(KavantStore, OpenKey, false);
}

bool LocalStores::saveKavantOpenFile(bool value, bool clear)
{
    return PlainStore::write(KavantStore, OpenKey, clear ? false : value);
}

QString LocalStores::readMicTestFile(bool mestrelDisplayMode) const
{
    return PlainStore::read(prefix(mestrelDisplayMode) + MicTestStore, MicTestKey).toString();
}

bool LocalStores::saveMicTestFile(bool mestrelDisplayMode, const QString &value)
{
    return PlainStore::write(prefix(mestrelDisplayMode) + MicTestStore, MicTestKey, value);
}
