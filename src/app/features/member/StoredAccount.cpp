// The stored sign-in, kept in the device's local store.
#include "features/member/StoredAccount.h"

#include "core/state/MemberSignInState.h"
#include "core/store/LocalStores.h"
#include "features/AppContext.h"

#include <QPointer>
#include <QStringList>

StoredAccount::StoredAccount(AppContext &context, MemberSignInState &account, LocalStores &stores,
                             QObject *parent)
    : QObject(parent), m_ctx(context), m_account(account), m_stores(stores)
{
}

void StoredAccount::readLocalUserFile(std::function<void(const QString &)> done)
{
    QPointer<StoredAccount> self(this);
    m_stores.readLocalUserFile(m_ctx.device.isMestrelDisplayMode, [self, done](const StoredSignIn &stored) {
        if (!self)
            return;
        // A store that cannot be read holds no sign-in for the caller.
        done(stored.ok ? stored.value : QString());
    });
}

void StoredAccount::signInFromStore()
{
    readLocalUserFile([this](const QString &stored) {
        if (stored.isEmpty())
            return;
        const QStringList pieces = stored.split(QLatin1Char('|'));
        // A value that is no name|password pair starts nothing, so it must not leave the
        // automatic mark behind for the next sign-in from the form.
        m_account.autoLoginFlag = pieces.size() == 2;
        if (m_account.autoLoginFlag)
            Q_EMIT storedSignInRead(pieces.at(0), pieces.at(1));
    });
}

void StoredAccount::saveUserFile(bool clear)
{
    m_stores.saveUserFile(m_ctx.device.isMestrelDisplayMode, m_account.memberUsername, m_account.memberPassword,
                          clear);
}
