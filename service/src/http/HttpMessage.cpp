/*
 * Header lookup, plain-text replies and status phrases shared by the HTTP code; HttpHost.cpp puts
 * the phrase into the status line it writes.
 */
#include "http/HttpMessage.h"

QByteArray HttpRequest::header(const QByteArray &name) const
{
    // The first match wins, so a repeated header shows its first value here. An absent header and
    // one sent with an empty value both give an empty result.
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

HttpReply HttpReply::notFound()
{
    return text(404, "Not Found\n");
}

HttpReply HttpReply::text(int status, const QByteArray &body)
{
    // The content type stays the struct's plain-text default and the delay stays 0.
    HttpReply r;
    r.status = status;
    r.body = body;
    return r;
}

QByteArray httpReasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Payload Too Large";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        break;
    }
    // Codes outside the table still get a phrase by range: 414 gives "Client Error", 307 falls
    // through to "Status".
    if (status >= 200 && status < 300)
        return "OK";
    if (status >= 400 && status < 500)
        return "Client Error";
    if (status >= 500)
        return "Server Error";
    return "Status";
}
