#include "member/CheckedRoute.h"

#include "fixtures/Fixtures.h"
#include "http/HttpHost.h"
#include "testing/RequestLog.h"

#include <QUrl>

#include <cstdio>
#include <memory>

namespace {

// Far beyond any request of ours; longer ones are refused unread.
constexpr qsizetype maxFieldBytes = 16 * 1024;

bool refuse(FieldIntake *out, int status, const QString &reason)
{
    out->status = status;
    out->reason = reason;
    return false;
}

} // namespace

void complainAbout(const QString &path, int status, const QString &reason)
{
    std::fprintf(stderr, "lumora-service: %d %s: %s\n", status, path.toUtf8().constData(),
                 reason.toUtf8().constData());
    std::fflush(stderr);
}

bool takeFields(const HttpRequest &request, bool formBody, const QStringList &knownNames, FieldIntake *out,
                const QByteArray &plainMarks)
{
    if (request.method != "GET" && request.method != "POST")
        return refuse(out, 405, QStringLiteral("method not allowed here (GET or POST)"));
    QByteArray raw = request.query.query(QUrl::FullyEncoded).toUtf8();
    bool plusIsSpace = false;
    if (request.method == "POST" && !request.body.isEmpty()) {
        if (!formBody)
            return refuse(out, 400, QStringLiteral("fields belong in the query, not in a body"));
        if (!raw.isEmpty())
            return refuse(out, 400, QStringLiteral("fields both in the query and in the body"));
        if (!request.header("Content-Type").toLower().startsWith("application/x-www-form-urlencoded"))
            return refuse(out, 400, QStringLiteral("the body is not application/x-www-form-urlencoded"));
        raw = request.body;
        plusIsSpace = true;
    }
    out->raw = raw.left(maxFieldBytes);
    if (raw.size() > maxFieldBytes)
        return refuse(out, 400, QStringLiteral("fields longer than %1 bytes").arg(maxFieldBytes));
    QString reason;
    for (char mark : plainMarks)
        raw.replace(mark, QByteArray(QByteArray("%") + QByteArray::number(uchar(mark), 16).toUpper()));
    if (!parseEncodedFields(raw, plusIsSpace, knownNames, &out->fields, &reason))
        return refuse(out, 400, reason);
    return true;
}

void CheckedRoutes::add(CheckedRoute route)
{
    paths.append(route.path);
    auto shared = std::make_shared<CheckedRoute>(std::move(route));
    Fixtures *fixtures = this->fixtures;
    RequestLog *log = this->log;
    auto handler = [shared, fixtures, log](const HttpRequest &request, const HttpRespond &respond) {
        RequestLog::Entry entry;
        entry.method = request.method;
        entry.path = request.path;

        auto finish = [&](HttpReply reply, const QString &reason) {
            if (!reason.isEmpty()) {
                complainAbout(request.path, reply.status, reason);
                reply.body = reason.toUtf8() + '\n';
                reply.contentType = "text/plain; charset=utf-8";
            }
            entry.status = reply.status;
            entry.reason = reason;
            if (log)
                log->record(entry);
            respond(reply);
        };

        FieldIntake intake;
        const bool taken =
            takeFields(request, shared->formBody, fieldNames(shared->rule), &intake, shared->plainMarks);
        entry.rawFields = QString::fromUtf8(intake.raw);
        entry.fields = intake.fields.items;
        if (!taken) {
            finish(HttpReply::text(intake.status, {}), intake.reason);
            return;
        }
        ReceivedFields &fields = intake.fields;
        QString reason;
        QString error;
        if (!fixtures->load(&error)) {
            finish(HttpReply::text(500, {}), error);
            return;
        }
        FieldRule rule = shared->rule;
        if (shared->refineRule)
            shared->refineRule(&rule, *fixtures);
        if (!checkFields(fields, rule, &reason)) {
            finish(HttpReply::text(400, {}), reason);
            return;
        }
        fields.path = request.path;
        if (shared->check) {
            reason = shared->check(fields, *fixtures);
            if (!reason.isEmpty()) {
                finish(HttpReply::text(400, {}), reason);
                return;
            }
        }
        finish(shared->answer(fields, *fixtures), {});
    };
    if (shared->prefix)
        http->addPrefixRoute(shared->path, handler);
    else
        http->addExactRoute(shared->path, handler);
}

bool CheckedRoutes::answerNearMiss(const HttpRequest &request, const HttpRespond &respond) const
{
    QString meant;
    for (const QString &p : paths) {
        if (request.path.size() > 1 && p.endsWith(request.path, Qt::CaseInsensitive))
            meant = p;
    }
    if (meant.isEmpty())
        return false;
    const QString reason = QStringLiteral("no such path; the one of this name is ") + meant;
    complainAbout(request.path, 404, reason);
    if (log) {
        RequestLog::Entry entry;
        entry.method = request.method;
        entry.path = request.path;
        entry.status = 404;
        entry.reason = reason;
        log->record(entry);
    }
    respond(HttpReply::text(404, reason.toUtf8() + '\n'));
    return true;
}
