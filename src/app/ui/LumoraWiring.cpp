// The wiring rule for request faults: a fault that no handler of its own takes goes to the shared
// fault handler; the one request object without any handler drops its faults.
#include "ui/Lumora.h"

void Lumora::wireRequestObjects()
{
    for (HttpService *request : allRequestObjects()) {
        if (request == updateHelpMsgHttpService)
            continue; // its reply and its fault are dropped
        request->setDefaultFaultHandler([this](const HttpFault &f) { handleHttpServiceFault(f); });
    }
}
