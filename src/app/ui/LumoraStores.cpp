// The local stores of the shell; the stored sign-in is the member feature's.
#include "ui/Lumora.h"

#include "core/store/LocalStores.h"

// The stores live for the whole process: a credential job still under way when an application
// object goes (tests make many) must find its store alive, and nobody to call back.
LocalStores *Lumora::sharedStores()
{
    static LocalStores *stores = new LocalStores;
    return stores;
}

bool Lumora::readKavantOpenFile()
{
    return m_stores->readKavantOpenFile();
}

void Lumora::saveKavantOpenFile(bool value, bool clear)
{
    m_stores->saveKavantOpenFile(value, clear);
}
