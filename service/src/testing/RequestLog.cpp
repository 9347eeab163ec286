/*
 * Keeps the latest requests in memory and hands them to tests as JSON. Entries are appended by
 * record, the requests route reads the tail of the list through toJson, and the reset route
 * empties it. Both handlers capture a plain pointer to the log, so it must outlive their use by
 * the host.
 */
#include "testing/RequestLog.h"

#include "http/HttpHost.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

constexpr int maxEntries = 500;
constexpr int defaultLast = 100;

} // namespace

void RequestLog::record(Entry entry)
{
    m_entries.append(std::move(entry));
    // Trimming after the append means the 501st entry pushes out the first.
    while (m_entries.size() > maxEntries)
        m_entries.removeFirst();
}

QJsonObject RequestLog::toJson(int last) const
{
    QJsonArray list;
    // With 120 entries and last at 100 the loop starts at index 20, oldest first. Asking for more
    // than there are gives them all, and 0 gives an empty list.
    for (qsizetype i = qMax<qsizetype>(0, m_entries.size() - last); i < m_entries.size(); ++i) {
        const Entry &e = m_entries.at(i);
        // An array of name and value pairs keeps the order and repeated names, which a JSON object
        // would lose.
        QJsonArray fields;
        for (const auto &f : e.fields)
            fields.append(
                QJsonObject{{QStringLiteral("name"), f.first}, {QStringLiteral("value"), f.second}});
        list.append(QJsonObject{{QStringLiteral("method"), QString::fromLatin1(e.method)},
                                {QStringLiteral("path"), e.path},
                                {QStringLiteral("raw"), e.rawFields},
                                {QStringLiteral("fields"), fields},
                                {QStringLiteral("status"), e.status},
                                {QStringLiteral("reason"), e.reason}});
    }
    return QJsonObject{{QStringLiteral("requests"), list}};
}

void RequestLog::addRoutes(HttpHost *http)
{
    http->addExactRoute(
        QStringLiteral("/_test/requests"), [this](const HttpRequest &request, const HttpRespond &respond) {
            int last = defaultLast;
            if (request.query.hasQueryItem(QStringLiteral("last"))) {
                bool ok = false;
                last = request.query.queryItemValue(QStringLiteral("last")).toInt(&ok);
                // An empty value also fails the conversion and gets 400; only leaving the
                // parameter out means 100.
                if (!ok || last < 0) {
                    respond(HttpReply::text(400, "last needs a whole number from 0\n"));
                    return;
                }
            }
            HttpReply r;
            r.contentType = "application/json; charset=utf-8";
            r.body = QJsonDocument(toJson(qMin(last, maxEntries))).toJson(QJsonDocument::Compact);
            respond(r);
        });
    http->addExactRoute(QStringLiteral("/_test/reset"),
                        [this](const HttpRequest &, const HttpRespond &respond) {
                            clear();
                            respond(HttpReply::text(200, "reset\n"));
                        });
}
