#pragma once

#include "core/store/SecureStore.h"

#include <QObject>
#include <QString>

#include <functional>

struct StoredSignIn
{
    bool ok = false; // false: the secure store failed, error says why
    QString value;   // null when nothing is stored; "name|password" otherwise
    QString error;
};

// The application's small device stores: the stored sign-in (secure store, named after the
// display edition), the first-visit mark of the class page and the headset self-test result.
class LocalStores : public QObject
{
    Q_OBJECT

public:
    using SignInDone = std::function<void(const StoredSignIn &)>;
    using SaveDone = std::function<void(bool ok, const QString &error)>;

    static inline const QString MestrelPrefix = QStringLiteral("MestrelMobile_");
    static inline const QString LumoraPrefix = QStringLiteral("Lumora_");
    static inline const QString UserStore = QStringLiteral("user");
    static inline const QString UserKey = QStringLiteral("login");
    // Set at the logout before the secure store is cleared: a clear the keychain never got (the
    // app closed first) must not sign the member in again at the next start.
    static inline const QString SignedOutKey = QStringLiteral("signedOut");
    static inline const QString KavantStore = QStringLiteral("Kavant");
    static inline const QString OpenKey = QStringLiteral("open");
    static inline const QString MicTestStore = QStringLiteral("mic_test");
    static inline const QString MicTestKey = QStringLiteral("test");

    explicit LocalStores(QObject *parent = nullptr);

    static QString prefix(bool mestrelDisplayMode);
    static QString userStoreName(bool mestrelDisplayMode) { return prefix(mestrelDisplayMode) + UserStore; }

    // The stored sign-in of that display edition. A value still kept in the plain store (the
    // older clear form) is moved into the secure store and erased from the plain one.
    void readLocalUserFile(bool mestrelDisplayMode, SignInDone done);
    // Stores "name|password" (or the empty text when clearing) in the secure store; the plain
    // key is emptied either way.
    void saveUserFile(bool mestrelDisplayMode, const QString &memberUsername, const QString &memberPassword,
                      bool clear = false, SaveDone done = {});

    bool readKavantOpenFile() const;
    bool saveKavantOpenFile(bool value, bool clear = false);

    QString readMicTestFile(bool mestrelDisplayMode) const;
    bool saveMicTestFile(bool mestrelDisplayMode, const QString &value);

    SecureStore *secureStore() { return &m_secure; }

private:
    void migrateLegacy(const QString &storeName, const QString &legacy, SignInDone done);

    SecureStore m_secure;
};
