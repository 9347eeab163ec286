#pragma once

#include "http/HttpMessage.h"
#include "member/QueryFields.h"

#include <QStringList>

#include <functional>

class Fixtures;
class HttpHost;
class RequestLog;

// The fields of one request as they arrived, also of a refused one (for the request log).
struct FieldIntake
{
    int status = 200; // 405 or 400 when refused
    QString reason;   // why, naming no value
    QByteArray raw;   // the encoded fields, once taken from the query or the body
    ReceivedFields fields;
};

// Takes the fields of a GET or a POST from the query, or where `formBody` is set also from a
// form body of a POST. Refuses another method, fields both in the query and in a body, a body of
// another type, fields longer than 16 KiB and fields that do not decode.
// `plainMarks` are characters an endpoint's client writes unencoded inside values (a date's "/").
bool takeFields(const HttpRequest &request, bool formBody, const QStringList &knownNames, FieldIntake *out,
                const QByteArray &plainMarks = {});

// One refused request on standard error: status, path and reason, never a value.
void complainAbout(const QString &path, int status, const QString &reason);

// A route whose fields are checked before it answers. GET or POST; the fields travel in the
// query, or, where `formBody` is set, also as a form body of a POST. A request that breaks the
// rule gets 400 with a one-line reason, and the reason goes to standard error; values never do.
struct CheckedRoute
{
    QString path;
    FieldRule rule;
    bool formBody = false;
    // `path` is a prefix: the rest of the path carries values (the answer reads `ReceivedFields::path`).
    bool prefix = false;
    // Characters the client writes unencoded inside values; they are read as themselves.
    QByteArray plainMarks;
    // Answers a request that passed the checks; the fixtures are freshly loaded.
    std::function<HttpReply(const ReceivedFields &, const Fixtures &)> answer;
    // Checks the values beyond their kinds (dates, ranges); a non-empty reason refuses with 400.
    std::function<QString(const ReceivedFields &, const Fixtures &)> check;
    // Adds field rules that need the fixtures (the known site names).
    std::function<void(FieldRule *, const Fixtures &)> refineRule;
};

// Registers checked routes on one host and keeps their paths. `log` may be null (no test routes).
struct CheckedRoutes
{
    HttpHost *http = nullptr;
    Fixtures *fixtures = nullptr;
    RequestLog *log = nullptr;
    QStringList paths;

    void add(CheckedRoute route);
    // For a path that no route took: when it is one of ours in other case or without its host's
    // prefix, answers 404 with a reason naming ours and returns true, so a client that spells a
    // path wrong learns why.
    bool answerNearMiss(const HttpRequest &request, const HttpRespond &respond) const;
};
