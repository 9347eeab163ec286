// The local stores: forwarders that pass the display edition and the member's current name and
// password to the stores.
#include "ui/Lumora.h"

#include "core/store/LocalStores.h"

#include <QPointer>

// The stores live for the whole process: a credential job still under way when an application
// object goes (tests make many) must find its store alive, and nobody to call back.
LocalStores *Lumora::sharedStores()
{
    static LocalStores *stores = new LocalStores;
    return stores;
}

void Lumora::readLocalUserFile(std::function<void(const QString &)> done)
{
    QPointer<Lumora> self(this);
    m_stores->readLocalUserFile(isMestrelDisplayMode, [self, done](const StoredSignIn &stored) {
        if (!self)
            return;
        // A store that cannot be read holds no sign-in for the caller.
        done(stored.ok ? stored.value : QString());
    });
}

void Lumora::saveUserFile(bool clear)
{
    m_stores->saveUserFile(isMestrelDisplayMode, memberUsername, memberPassword, clear);
}

bool Lumora::readKavantOpenFile()
{
    return m_stores->readKavantOpenFile();
}

void Lumora::saveKavantOpenFile(bool value, bool clear)
{
    m_stores->saveKavantOpenFile(value, clear);
}
