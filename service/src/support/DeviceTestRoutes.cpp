/*
 * Answers the device-test calls and the speed-test picture requests with made-up replies that a
 * test can steer. Each of the two add functions makes one state object, and its handlers capture
 * the same shared pointer, so a change made through a test route shows in later replies and the
 * state lives as long as a handler holds it. The device calls are registered through CheckedRoutes
 * with a field rule, while the pictures and the test routes go straight onto the HTTP host. The
 * two states do not affect each other.
 */
#include "support/DeviceTestRoutes.h"

#include "fixtures/Fixtures.h"
#include "http/HttpHost.h"
#include "member/CheckedRoute.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <memory>

namespace {

// Shared by both serial calls and the test route. A reset assigns a fresh object, so these initial
// values are also what a test returns to.
struct DeviceTestState
{
    int nextSn = 7001;
    int nextLogSn = 9001;
    // Holds back both serial replies; the two headset and microphone reports are answered without
    // it.
    int serialDelayMs = 0;
};

// Has no reset, unlike the device state: a setting stays until a later request names it again.
struct SpeedTestState
{
    // Used as units of 1024 bytes per second, not as kilobits.
    double kbps = 200;
    int bytes = 16 * 1024;
    bool fail = false;
};

// A list with a single entry pins the field to one constant, as for deviceSn.
FieldSpec oneOf(const QString &name, const QStringList &allowed)
{
    FieldSpec f(name, FieldSpec::OneOf);
    f.allowed = allowed;
    return f;
}

HttpReply json(const QJsonObject &o, int delayMs = 0)
{
    HttpReply r;
    r.contentType = "application/json";
    r.body = QJsonDocument(o).toJson(QJsonDocument::Compact);
    r.delayMs = delayMs;
    return r;
}

} // namespace

void addDeviceTestRoutes(CheckedRoutes &routes, bool testRoutes)
{
    auto state = std::make_shared<DeviceTestState>();
    const QStringList brands{QStringLiteral("mestrel"), QStringLiteral("quenda")};
    const FieldSpec client(QStringLiteral("mobileClientSn"), FieldSpec::Digits);
    const FieldSpec device = oneOf(QStringLiteral("deviceSn"), {QStringLiteral("mobile")});
    const FieldSpec brand = oneOf(QStringLiteral("brand"), brands);

    CheckedRoute sn;
    sn.path = QStringLiteral("/api/EnvTest/GetSnByMobile");
    sn.rule = FieldRule{{client, brand, device}, true};
    // The first reply carries 7001 and leaves the counter at 7002, so a serial does not repeat
    // until a reset.
    sn.answer = [state](const ReceivedFields &, const Fixtures &) {
        return json({{QStringLiteral("result"), state->nextSn++}}, state->serialDelayMs);
    };
    routes.add(sn);

    CheckedRoute logSn;
    logSn.path = QStringLiteral("/api/EnvTestLog/GetSnByMobile");
    // Here clientIp and logSn are the literal word "null"; the two reports below take digits for
    // logSn instead.
    logSn.rule =
        FieldRule{{client, brand, device, oneOf(QStringLiteral("clientIp"), {QStringLiteral("null")}),
                   oneOf(QStringLiteral("logSn"), {QStringLiteral("null")})},
                  true};
    logSn.answer = [state](const ReceivedFields &, const Fixtures &) {
        return json({{QStringLiteral("result"), state->nextLogSn++}}, state->serialDelayMs);
    };
    routes.add(logSn);

    const FieldSpec os(QStringLiteral("os"));
    const FieldSpec version(QStringLiteral("mobileVersion"));
    CheckedRoute pass;
    pass.path = QStringLiteral("/api/EnvTest/UpdateMobileHeadsetMicPass");
    pass.rule =
        FieldRule{{client, FieldSpec(QStringLiteral("logSn"), FieldSpec::Digits),
                   FieldSpec(QStringLiteral("envTestRecordSn"), FieldSpec::Digits),
                   FieldSpec(QStringLiteral("clientIp"), FieldSpec::MaybeEmpty, false),
                   oneOf(QStringLiteral("headsetVol"), {QStringLiteral("80")}),
                   oneOf(QStringLiteral("micVol"), {QStringLiteral("75")}), device, os, version, brand},
                  true};
    pass.answer = [](const ReceivedFields &, const Fixtures &) {
        return json({{QStringLiteral("result"), 1}});
    };
    routes.add(pass);

    CheckedRoute fail;
    fail.path = QStringLiteral("/api/EnvTest/UpdateMobileHeadsetMicErrReason");
    fail.rule = FieldRule{
        {client, FieldSpec(QStringLiteral("logSn"), FieldSpec::Digits),
         oneOf(QStringLiteral("testStatus"), {QStringLiteral("2"), QStringLiteral("4")}),
         FieldSpec(QStringLiteral("envTestRecordSn"), FieldSpec::Digits),
         FieldSpec(QStringLiteral("clientIp"), FieldSpec::MaybeEmpty, false),
         oneOf(QStringLiteral("headsetReason"), {QStringLiteral("沒有聲音"), QStringLiteral("未完成")}),
         oneOf(QStringLiteral("micReason"), {QStringLiteral("沒有聲音"), QStringLiteral("未完成")}), device,
         os, version, brand},
        true};
    // The rule looks at each field alone; this check ties three of them together. Status 2 needs
    // 沒有聲音 in both reasons and status 4 needs 未完成 in both, so status 2 with one reason 未完成 yields
    // the mismatch text.
    fail.check = [](const ReceivedFields &f, const Fixtures &) {
        const QString reason = f.value(QStringLiteral("testStatus")) == QLatin1String("2")
                                   ? QStringLiteral("沒有聲音")
                                   : QStringLiteral("未完成");
        if (f.value(QStringLiteral("headsetReason")) != reason ||
            f.value(QStringLiteral("micReason")) != reason)
            return QStringLiteral("the reasons do not match testStatus");
        return QString();
    };
    fail.answer = [](const ReceivedFields &, const Fixtures &) {
        return json({{QStringLiteral("result"), 1}});
    };
    routes.add(fail);

    if (testRoutes) {
        routes.http->addExactRoute(QStringLiteral("/_test/devicetest"), [state](const HttpRequest &request,
                                                                                const HttpRespond &respond) {
            const QString delay = request.query.queryItemValue(QStringLiteral("delay"));
            // A missing or empty delay keeps the current one. Text that is not a number reads as
            // 0, and 90000 is cut to 60000.
            if (!delay.isEmpty())
                state->serialDelayMs = qBound(0, delay.toInt(), 60000);
            // Runs after the delay is stored, so a request with both ends at delay 0. Assigning
            // through the pointer keeps the object that the serial handlers hold.
            if (request.query.hasQueryItem(QStringLiteral("reset")))
                *state = DeviceTestState();
            // Reading the counters does not advance them: nextSn is the serial that the next call
            // will get.
            respond(json({{QStringLiteral("delayMs"), state->serialDelayMs},
                          {QStringLiteral("nextSn"), state->nextSn},
                          {QStringLiteral("nextLogSn"), state->nextLogSn}}));
        });
    }
}

void addSpeedTestRoutes(HttpHost *http, bool testRoutes)
{
    auto state = std::make_shared<SpeedTestState>();
    // Copied into both picture routes, but the copies point at one state, so a setting steers both
    // editions alike.
    const auto picture = [state](const HttpRequest &, const HttpRespond &respond) {
        // The failure is answered without the hold that a picture gets.
        if (state->fail) {
            respond(HttpReply::notFound());
            return;
        }
        HttpReply r;
        r.contentType = "image/jpeg";
        // Filler of the set length. With the defaults, 16384 bytes are 16 units, and 1000 * 16 /
        // 200 gives 80 ms; the lower bound on the rate keeps the division away from zero.
        r.body = QByteArray(state->bytes, '\xff');
        // Held back as long as the set rate needs for this many bytes.
        r.delayMs = int(1000.0 * (state->bytes / 1024.0) / qMax(0.001, state->kbps));
        respond(r);
    };
    for (const char *path : {"/mestrel_ts_speedtest.jpg", "/quenda_ts_speedtest.jpg"})
        http->addExactRoute(QString::fromLatin1(path), picture);
    // Without the test route nothing writes the state, so its defaults hold for the whole run.
    if (!testRoutes)
        return;
    http->addExactRoute(
        QStringLiteral("/_test/speedtest"), [state](const HttpRequest &request, const HttpRespond &respond) {
            const QUrlQuery &q = request.query;
            // Settings that the query leaves out keep their values. A rate that is not a number
            // reads as 0 and is raised to 0.001.
            if (q.hasQueryItem(QStringLiteral("kbps")))
                state->kbps = qBound(0.001, q.queryItemValue(QStringLiteral("kbps")).toDouble(), 1.0e6);
            if (q.hasQueryItem(QStringLiteral("bytes")))
                state->bytes = qBound(0, q.queryItemValue(QStringLiteral("bytes")).toInt(), 8 * 1024 * 1024);
            // Only "1" turns failing on; an empty or different value turns it off.
            if (q.hasQueryItem(QStringLiteral("fail")))
                state->fail = q.queryItemValue(QStringLiteral("fail")) == QLatin1String("1");
            // Reports the values after clamping, so a test sees what is in force.
            respond(json({{QStringLiteral("kbps"), state->kbps},
                          {QStringLiteral("bytes"), state->bytes},
                          {QStringLiteral("fail"), state->fail}}));
        });
}
