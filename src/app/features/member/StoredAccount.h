#pragma once

#include <QObject>
#include <QString>

#include <functional>

class LocalStores;
struct AppContext;
struct MemberSignInState;

// The stored sign-in: the name and password kept on the device after a sign-in, read back at
// start-up for the automatic sign-in.
class StoredAccount : public QObject
{
    Q_OBJECT
public:
    StoredAccount(AppContext &context, MemberSignInState &account, LocalStores &stores, QObject *parent);

    void readLocalUserFile(std::function<void(const QString &)> done);
    void saveUserFile(bool clear = false);
    // The automatic sign-in of start-up with the stored name and password, when there are both:
    // marks the sign-in automatic and tells the pair.
    void signInFromStore();

Q_SIGNALS:
    void storedSignInRead(const QString &username, const QString &password);

private:
    AppContext &m_ctx;
    MemberSignInState &m_account;
    LocalStores &m_stores;
};
