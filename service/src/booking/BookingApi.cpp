#include "booking/BookingApi.h"

#include "booking/LessonBook.h"

#include "fixtures/Fixtures.h"
#include "member/CheckedRoute.h"

#include <QJsonObject>

namespace {

CheckedRoute byClientSn(const QString &path, const QString &field, const QString &key,
                        HttpReply (*fallback)(const Fixtures &))
{
    CheckedRoute r;
    r.path = path;
    r.rule = FieldRule{{{field, FieldSpec::Digits}}, true};
    r.answer = [field, key, fallback](const ReceivedFields &f, const Fixtures &fx) {
        return fx.reply(fx.memberByClientSn(f.value(field)), key, fallback(fx));
    };
    return r;
}

} // namespace

void addBookingApiRoutes(CheckedRoutes &routes, const QString &prefix, const LessonBook *lessons)
{
    const QString clientSn = QStringLiteral("clientSn");

    routes.add(
        byClientSn(prefix + QStringLiteral("/ReservationService/ViewMaterial"), clientSn,
                   QStringLiteral("viewMaterial"), [](const Fixtures &fx) {
                       return fx.jsonReply(QJsonObject{
                           {QStringLiteral("result"), QJsonObject{{QStringLiteral("canView"), false}}}});
                   }));

    // Lower-case "r" in the path, as the client calls it.
    routes.add(
        byClientSn(prefix + QStringLiteral("/reservationService/entersession"), clientSn,
                   QStringLiteral("enterSession"), [](const Fixtures &fx) {
                       return fx.jsonReply(QJsonObject{
                           {QStringLiteral("result"), QJsonObject{{QStringLiteral("canEnter"), false}}}});
                   }));

    // Answers 1 while the member is a first reserver, anything else once not.
    CheckedRoute firstReserve = byClientSn(prefix + QStringLiteral("/ReservationService/FirstReserve"),
                                           QStringLiteral("clientsn"), QStringLiteral("firstReserve"),
                                           [](const Fixtures &) { return HttpReply::text(200, "0"); });
    firstReserve.answer = [lessons, fixtureAnswer = firstReserve.answer](const ReceivedFields &f,
                                                                         const Fixtures &fx) {
        if (lessons->bookedThisRun(f.value(QStringLiteral("clientsn"))))
            return HttpReply::text(200, "0");
        return fixtureAnswer(f, fx);
    };
    routes.add(firstReserve);

    // The feedback may come as a query or as a form; its fields are a record, in no fixed order.
    CheckedRoute evaluation;
    evaluation.path = prefix + QStringLiteral("/Reservation/Evaluation");
    evaluation.formBody = true;
    evaluation.rule = FieldRule{{{QStringLiteral("sessionSN")},
                                 {QStringLiteral("clientSN"), FieldSpec::Digits},
                                 {QStringLiteral("consultantRating"), FieldSpec::Digits},
                                 {QStringLiteral("materialRating"), FieldSpec::Digits},
                                 {QStringLiteral("overallRating"), FieldSpec::Digits},
                                 {QStringLiteral("suggestion"), FieldSpec::Text, false},
                                 {QStringLiteral("compliment"), FieldSpec::Text, false}},
                                false};
    evaluation.answer = [](const ReceivedFields &f, const Fixtures &fx) {
        return fx.reply(fx.memberByClientSn(f.value(QStringLiteral("clientSN"))),
                        QStringLiteral("evaluation"),
                        fx.jsonReply(QJsonObject{{QStringLiteral("result"), true}}));
    };
    routes.add(evaluation);
}
