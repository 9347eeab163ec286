/*
 * Expands the LUMORA_HTTP_REQUESTS table once to create the request objects and once to list them,
 * so a new table entry needs no change here. createRequestObjects() has to run first, since until
 * then the list holds null pointers.
 */
#include "core/net/HttpRequestObjects.h"

#include <QNetworkAccessManager>

void HttpRequestObjects::createRequestObjects(QObject *owner, RequestUrlState &urls)
{
    networkAccess = new QNetworkAccessManager(owner);
// The table identifier names the member and, through #obj, also becomes the object's name.
#define LUMORA_CREATE_WITH_URL(obj, field)                                                                   \
    obj = new HttpService(QStringLiteral(#obj), networkAccess, owner);                                       \
    obj->bindUrl(&urls.field);
#define LUMORA_CREATE_OWN_URL(obj) obj = new HttpService(QStringLiteral(#obj), networkAccess, owner);
    LUMORA_HTTP_REQUESTS(LUMORA_CREATE_WITH_URL, LUMORA_CREATE_OWN_URL)
#undef LUMORA_CREATE_WITH_URL
#undef LUMORA_CREATE_OWN_URL
}

QList<HttpService *> HttpRequestObjects::allRequestObjects() const
{
    QList<HttpService *> out;
#define LUMORA_LIST_REQUEST(obj, ...) out.append(obj);
    LUMORA_HTTP_REQUESTS(LUMORA_LIST_REQUEST, LUMORA_LIST_REQUEST)
#undef LUMORA_LIST_REQUEST
    return out;
}
