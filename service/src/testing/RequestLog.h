#pragma once

#include "http/HttpMessage.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

class HttpHost;

// What the checked routes received, for tests: method, path, the query as it came over the wire,
// the decoded fields in order, and the status and reason of the answer. Bounded; the oldest go
// first. Served only with --test-routes; nothing of it reaches the request log.
class RequestLog
{
public:
    struct Entry
    {
        QByteArray method;
        QString path;
        QString rawFields;
        QList<QPair<QString, QString>> fields;
        int status = 0;
        QString reason;
    };

    void record(Entry entry);
    void clear() { m_entries.clear(); }

    // GET /_test/requests[?last=N] and /_test/reset.
    void addRoutes(HttpHost *http);

private:
    QJsonObject toJson(int last) const;

    QList<Entry> m_entries;
};
