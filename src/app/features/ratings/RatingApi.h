#pragma once

#include "core/net/RequestObject.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

struct HttpRequestObjects;
class AppraisalDetail;
class ClassmateInfo;

// The class rating API: eight endpoints on the rating host, each request one URL whose query
// holds the parameters in the endpoint's order, nothing in a body. Values are written here as
// they go on the wire (component-encoded, or as they are where they cannot change).
class RatingApi
{
public:
    // The ordered query: names and values already in their wire form.
    using Query = QList<QPair<QString, QString>>;

    RatingApi(HttpRequestObjects &requests, std::function<QString()> clientSn, std::function<qint64()> clock);

    // Every character but A-Z a-z 0-9 - _ . ! ~ * ' ( ) as %XX of its UTF-8 bytes.
    static QString componentEncode(const QString &text);
    // "http://" + host + "/" + endpoint + "?" + the query.
    static QString url(const QString &endpoint, const Query &query);
    // A reply is a success only as an object whose "errorCode" is "0000".
    static bool isSuccess(const QString &replyText, QJsonObject *reply = nullptr);

    // The classmate items of the form's list, in its order, between brackets.
    static QString classmateData(const QList<const ClassmateInfo *> &classmates);

    Query classListQuery() const;
    Query classRatingQuery(const QString &sessionSn) const;
    Query favoriteQuery(const QString &consultantSn, bool add) const;
    Query consultantQuery(const AppraisalDetail &d) const;
    Query materialQuery(const AppraisalDetail &d) const;
    Query connectionQuery(const AppraisalDetail &d) const;
    Query classmateQuery(const AppraisalDetail &d) const;
    Query sessionQuery(const QString &sessionSn, const QString &suggestion, const QString &compliment,
                       bool contact) const;

    RequestObject *classList() const;
    RequestObject *classRating() const;
    RequestObject *favorite() const;
    RequestObject *submit(int page) const;
    static QString submitEndpoint(int page);

    // Points the request at the endpoint's URL and sends it; the token its reply carries.
    quint64 send(RequestObject *request, const QString &endpoint, const Query &query) const;

private:
    Query withMember(const Query &rest) const;

    HttpRequestObjects &m_requests;
    std::function<QString()> m_clientSn;
    std::function<qint64()> m_clock;
};
