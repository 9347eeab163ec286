#pragma once

#include "core/net/HttpService.h"
#include "core/net/RequestTable.h"
#include "core/state/RequestUrlState.h"

#include <QList>

class QNetworkAccessManager;

// The request objects, one per endpoint, all over one QNetworkAccessManager; they live as long
// as their owner.
struct HttpRequestObjects
{
#define LUMORA_DECLARE_REQUEST(obj, ...) HttpService *obj = nullptr;
    LUMORA_HTTP_REQUESTS(LUMORA_DECLARE_REQUEST, LUMORA_DECLARE_REQUEST)
#undef LUMORA_DECLARE_REQUEST

    QNetworkAccessManager *networkAccess = nullptr;

    // Creates every object as a child of owner, bound to its URL field in urls.
    void createRequestObjects(QObject *owner, RequestUrlState &urls);
    QList<HttpService *> allRequestObjects() const;
};
