#include "classroom/ClassroomWebApp.h"

#include "classroom/ClassFixtures.h"
#include "http/HttpHost.h"
#include "member/CheckedRoute.h"
#include "member/QueryFields.h"
#include "recordings/RecordStore.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr int maxReceived = 500;

// One field of a classroom request. Unlike the member services, the class requests send some
// fields empty (a company status, a random room text), so emptiness is a kind of its own.
struct ClassField
{
    enum Kind
    {
        Any,      // any text, also empty
        NonEmpty, // any non-empty text
        Integer,  // digits, optionally after one "-"
        Fixed,    // exactly `value`
    };
    QString name;
    Kind kind = Any;
    bool optional = false;
    QString value;
};

using ClassRule = QList<ClassField>;

ClassField any(const QString &n)
{
    return {n, ClassField::Any, false, {}};
}
ClassField nonEmpty(const QString &n)
{
    return {n, ClassField::NonEmpty, false, {}};
}
ClassField integer(const QString &n)
{
    return {n, ClassField::Integer, false, {}};
}
ClassField fixed(const QString &n, const QString &v)
{
    return {n, ClassField::Fixed, false, v};
}
ClassField optional(ClassField f)
{
    f.optional = true;
    return f;
}

bool isInteger(const QString &v)
{
    const QString digits = v.startsWith(QLatin1Char('-')) ? v.mid(1) : v;
    if (digits.isEmpty() || digits.size() > 18)
        return false;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Names exact and in the rule's order, each once, optional ones may be left out, nothing else.
// The reason names only the rule's fields, never a value.
bool checkRule(const ReceivedFields &got, const ClassRule &rule, QString *reason)
{
    qsizetype at = 0;
    for (qsizetype i = 0; i < got.items.size(); ++i) {
        const QString &name = got.items.at(i).first;
        const QString &value = got.items.at(i).second;
        qsizetype found = -1;
        for (qsizetype r = at; r < rule.size(); ++r) {
            if (rule.at(r).name == name) {
                found = r;
                break;
            }
            if (!rule.at(r).optional) {
                *reason = QStringLiteral("field #%1: expected %2").arg(i + 1).arg(rule.at(r).name);
                return false;
            }
        }
        if (found < 0) {
            bool known = false;
            for (const ClassField &f : rule)
                known = known || f.name == name;
            *reason = known ? QStringLiteral("field #%1 (%2) repeated or out of order").arg(i + 1).arg(name)
                            : QStringLiteral("field #%1 is not one of this action's fields").arg(i + 1);
            return false;
        }
        const ClassField &f = rule.at(found);
        at = found + 1;
        switch (f.kind) {
        case ClassField::Any:
            break;
        case ClassField::NonEmpty:
            if (value.isEmpty()) {
                *reason = QStringLiteral("%1 is empty").arg(f.name);
                return false;
            }
            break;
        case ClassField::Integer:
            if (!isInteger(value)) {
                *reason = QStringLiteral("%1 is not a whole number").arg(f.name);
                return false;
            }
            break;
        case ClassField::Fixed:
            if (value != f.value) {
                *reason = QStringLiteral("%1 is not \"%2\"").arg(f.name, f.value);
                return false;
            }
            break;
        }
    }
    for (qsizetype r = at; r < rule.size(); ++r) {
        if (!rule.at(r).optional) {
            *reason = QStringLiteral("%1 is missing").arg(rule.at(r).name);
            return false;
        }
    }
    return true;
}

QStringList namesOf(const QList<ClassRule> &rules)
{
    QStringList out;
    for (const ClassRule &rule : rules) {
        for (const ClassField &f : rule) {
            if (!out.contains(f.name))
                out.append(f.name);
        }
    }
    return out;
}

// The actions of one path, each with one or more accepted field lists.
using ActionTable = QList<QPair<QString, QList<ClassRule>>>;

ActionTable loginActions()
{
    return {{QStringLiteral("kavantLogin"),
             {{fixed(QStringLiteral("action"), QStringLiteral("kavantLogin")),
               nonEmpty(QStringLiteral("session_sn")), optional(integer(QStringLiteral("user_sn"))),
               any(QStringLiteral("session_room_id")), any(QStringLiteral("session_room_rand_str")),
               integer(QStringLiteral("class_type")), any(QStringLiteral("comp_status"))}}}};
}

ActionTable userActions()
{
    const ClassField action = nonEmpty(QStringLiteral("action"));
    const ClassField userSn = optional(integer(QStringLiteral("userSn")));
    return {
        {QStringLiteral("updateUserInfo"),
         {// At logout.
          {action, userSn, integer(QStringLiteral("userType")), any(QStringLiteral("comp_status")),
           any(QStringLiteral("sessionSn")), integer(QStringLiteral("micGainSetting")),
           integer(QStringLiteral("micSetting")), integer(QStringLiteral("volumeSetting")),
           integer(QStringLiteral("lang")), any(QStringLiteral("ip")),
           optional(integer(QStringLiteral("talkTime"))), any(QStringLiteral("totalTime"))},
          // After the server changed the microphone gain.
          {action, userSn, integer(QStringLiteral("userType")), any(QStringLiteral("comp_status")),
           integer(QStringLiteral("micGainSetting"))}}},
        {QStringLiteral("updateTalkTime"),
         {{action, userSn, integer(QStringLiteral("userType")), any(QStringLiteral("comp_status")),
           any(QStringLiteral("sessionSn")), integer(QStringLiteral("talkTime"))}}},
        {QStringLiteral("loginStatus"),
         {{action, userSn, any(QStringLiteral("userType")), any(QStringLiteral("sessionSn")),
           fixed(QStringLiteral("status"), QStringLiteral("1")), optional(any(QStringLiteral("ip"))),
           any(QStringLiteral("comp_status"))}}},
        {QStringLiteral("teachingNotes"),
         {{action, any(QStringLiteral("materialSn")), any(QStringLiteral("compStatus"))}}},
    };
}

ActionTable logActions()
{
    const ClassField action = nonEmpty(QStringLiteral("action"));
    return {
        {QStringLiteral("addSessionLog"),
         {{action, integer(QStringLiteral("userSn")), fixed(QStringLiteral("logType"), QStringLiteral("1")),
           integer(QStringLiteral("userType")), any(QStringLiteral("sessionSn")),
           nonEmpty(QStringLiteral("event")), optional(nonEmpty(QStringLiteral("content"))),
           any(QStringLiteral("compStatus"))}}},
        {QStringLiteral("addHelpMsg"),
         {{action, nonEmpty(QStringLiteral("name")), integer(QStringLiteral("userSn")),
           integer(QStringLiteral("userType")), nonEmpty(QStringLiteral("sessionSn")),
           integer(QStringLiteral("type")), nonEmpty(QStringLiteral("msg")), any(QStringLiteral("compStatus")),
           integer(QStringLiteral("rnd"))}}},
        {QStringLiteral("updateConfirmHelpMsg"),
         {{action, integer(QStringLiteral("helpMsgId")), nonEmpty(QStringLiteral("flag")),
           integer(QStringLiteral("rnd"))}}},
        {QStringLiteral("addChatLog"),
         {{action, nonEmpty(QStringLiteral("sessionSn")), integer(QStringLiteral("senderUserSn")),
           integer(QStringLiteral("senderUserType")), integer(QStringLiteral("receiverUserSn")),
           integer(QStringLiteral("receiverUserType")), any(QStringLiteral("msg")),
           any(QStringLiteral("compStatus"))}}},
    };
}

ActionTable recordActions()
{
    return {{QStringLiteral("getRecoding"),
             {{fixed(QStringLiteral("action"), QStringLiteral("getRecoding")), nonEmpty(QStringLiteral("fileName")),
               any(QStringLiteral("clientSn")), any(QStringLiteral("compStatus"))}}}};
}

bool wholeIn(const QString &v, qint64 low, qint64 high)
{
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok && n >= low && n <= high;
}

// What the kinds of a rule leave open: the ranges of the help-message fields. Names no value.
QString checkValues(const QString &action, const ReceivedFields &f)
{
    if (action == QLatin1String("addHelpMsg")) {
        if (!wholeIn(f.value(QStringLiteral("type")), 1, 8))
            return QStringLiteral("type is not a help message type (1 to 8)");
        if (!wholeIn(f.value(QStringLiteral("rnd")), 0, 100000))
            return QStringLiteral("rnd is not within 0 to 100000");
    } else if (action == QLatin1String("addChatLog")) {
        // The two group recipients go with their own types: "IT" -1 and 12, everyone -2 and 1.
        const QString sn = f.value(QStringLiteral("receiverUserSn"));
        const QString type = f.value(QStringLiteral("receiverUserType"));
        if (sn == QLatin1String("-1") && type != QLatin1String("12"))
            return QStringLiteral("receiverUserType is not 12 for the IT staff");
        if (sn == QLatin1String("-2") && type != QLatin1String("1"))
            return QStringLiteral("receiverUserType is not 1 for everyone");
        if (sn.startsWith(QLatin1Char('-')) && sn != QLatin1String("-1") && sn != QLatin1String("-2"))
            return QStringLiteral("receiverUserSn is neither a member nor -1 or -2");
    } else if (action == QLatin1String("updateConfirmHelpMsg")) {
        const QString flag = f.value(QStringLiteral("flag"));
        if (flag != QLatin1String("Y") && flag != QLatin1String("A") && flag != QLatin1String("N"))
            return QStringLiteral("flag is not Y, A or N");
        if (!wholeIn(f.value(QStringLiteral("rnd")), 0, 1000))
            return QStringLiteral("rnd is not within 0 to 1000");
    }
    return {};
}

HttpReply jsonReply(const QJsonObject &o)
{
    HttpReply r;
    r.contentType = "application/json; charset=utf-8";
    r.body = QJsonDocument(o).toJson(QJsonDocument::Compact);
    return r;
}

// The class login: the fixture class of the session serial. A class that is not there, or whose
// room or room text differs from what was sent, gets a refusal record.
HttpReply answerLogin(const ReceivedFields &f, ClassFixtures *fixtures, QString *note)
{
    const QJsonObject refused{{QStringLiteral("status"), QStringLiteral("1")}};
    const QJsonObject c = fixtures->classBySessionSn(f.value(QStringLiteral("session_sn")));
    if (c.isEmpty()) {
        *note = QStringLiteral("no such class session");
        return jsonReply(refused);
    }
    for (const auto &[key, field] :
         {QPair<QString, QString>{QStringLiteral("sessionRoomId"), QStringLiteral("session_room_id")},
          {QStringLiteral("sessionRoomRandStr"), QStringLiteral("session_room_rand_str")}}) {
        if (c.contains(key) && c.value(key).toString() != f.value(field)) {
            *note = QStringLiteral("%1 is not the class's").arg(field);
            return jsonReply(refused);
        }
    }
    if (c.value(QStringLiteral("loginText")).isString()) {
        HttpReply r;
        r.contentType = "text/plain; charset=utf-8";
        r.body = c.value(QStringLiteral("loginText")).toString().toUtf8();
        return r;
    }
    QJsonObject record = c.value(QStringLiteral("record")).toObject();
    // A broadcast's room is shared: each watching member is named in its own record.
    const QString name =
        c.value(QStringLiteral("memberNames")).toObject().value(f.value(QStringLiteral("user_sn"))).toString();
    if (!name.isEmpty()) {
        for (const char *key : {"ename", "cname", "firstName"})
            record.insert(QLatin1String(key), name);
    }
    // A class may seat a member in another role than its record's (a student in the host's class).
    const QString role =
        c.value(QStringLiteral("memberRoles")).toObject().value(f.value(QStringLiteral("user_sn"))).toString();
    if (!role.isEmpty())
        record.insert(QStringLiteral("role"), role);
    return jsonReply(record);
}

} // namespace

ClassroomWebApp::ClassroomWebApp(ClassFixtures *fixtures, bool testRoutes, QObject *parent)
    : QObject(parent), m_fixtures(fixtures), m_testRoutes(testRoutes)
{
}

ClassroomWebApp::~ClassroomWebApp() = default;

void ClassroomWebApp::addRoutes(HttpHost *http)
{
    const QList<QPair<QString, ActionTable>> paths{{QStringLiteral("/kavantweb/login.do"), loginActions()},
                                                   {QStringLiteral("/kavantweb/user.do"), userActions()},
                                                   {QStringLiteral("/kavantweb/log.do"), logActions()},
                                                   {QStringLiteral("/kavantweb/record.do"), recordActions()}};
    for (const auto &[path, actions] : paths) {
        http->addExactRoute(path, [this, actions](const HttpRequest &request, const HttpRespond &respond) {
            QJsonObject entry{{QStringLiteral("method"), QString::fromLatin1(request.method)},
                              {QStringLiteral("path"), request.path}};
            QJsonArray fieldList;
            auto finish = [&](HttpReply reply, const QString &reason) {
                if (!reason.isEmpty()) {
                    complainAbout(request.path, reply.status, reason);
                    if (reply.status != 200) {
                        reply.body = reason.toUtf8() + '\n';
                        reply.contentType = "text/plain; charset=utf-8";
                    }
                }
                if (m_testRoutes) {
                    entry.insert(QStringLiteral("fields"), fieldList);
                    entry.insert(QStringLiteral("status"), reply.status);
                    entry.insert(QStringLiteral("reason"), reason);
                    m_received.append(entry);
                    while (m_received.size() > maxReceived)
                        m_received.removeFirst();
                }
                respond(reply);
            };

            QList<ClassRule> allRules;
            for (const auto &a : actions)
                allRules += a.second;
            FieldIntake intake;
            const bool taken = takeFields(request, true, namesOf(allRules), &intake);
            for (const auto &i : std::as_const(intake.fields.items))
                fieldList.append(
                    QJsonObject{{QStringLiteral("name"), i.first}, {QStringLiteral("value"), i.second}});
            if (!taken) {
                finish(HttpReply::text(intake.status, {}), intake.reason);
                return;
            }
            const ReceivedFields &fields = intake.fields;
            if (fields.items.isEmpty() || fields.items.first().first != QLatin1String("action")) {
                finish(HttpReply::text(400, {}), QStringLiteral("field #1: expected action"));
                return;
            }
            const QString action = fields.items.first().second;
            const QList<ClassRule> *rules = nullptr;
            for (const auto &a : actions) {
                if (a.first == action)
                    rules = &a.second;
            }
            if (!rules) {
                finish(HttpReply::text(400, {}), QStringLiteral("unknown action"));
                return;
            }
            entry.insert(QStringLiteral("action"), action);
            QString firstReason;
            bool ok = false;
            for (const ClassRule &rule : *rules) {
                QString why;
                if (checkRule(fields, rule, &why)) {
                    ok = true;
                    break;
                }
                if (firstReason.isEmpty())
                    firstReason = why;
            }
            if (!ok) {
                finish(HttpReply::text(400, {}), action + QStringLiteral(": ") + firstReason);
                return;
            }
            if (const QString why = checkValues(action, fields); !why.isEmpty()) {
                finish(HttpReply::text(400, {}), action + QStringLiteral(": ") + why);
                return;
            }
            if (action == QLatin1String("addHelpMsg")) {
                // The stored message's id and its type, as the client reads them back.
                const QString code = QString::number(++m_lastHelpMsgId) + QLatin1Char('|') +
                                     QString::number(fields.value(QStringLiteral("type")).toInt());
                finish(jsonReply({{QStringLiteral("status"), QStringLiteral("0")}, {QStringLiteral("code"), code}}),
                       {});
                return;
            }
            if (action == QLatin1String("getRecoding")) {
                finish(jsonReply(m_records ? m_records->lookup(fields.value(QStringLiteral("fileName")),
                                                               fields.value(QStringLiteral("compStatus")))
                                           : QJsonObject{{QStringLiteral("status"), QStringLiteral("1")}}),
                       {});
                return;
            }
            if (action != QLatin1String("kavantLogin")) {
                finish(jsonReply({{QStringLiteral("status"), QStringLiteral("0")}}), {});
                return;
            }
            QString error;
            if (!m_fixtures->load(&error)) {
                finish(HttpReply::text(500, {}), error);
                return;
            }
            QString note;
            HttpReply reply = answerLogin(fields, m_fixtures, &note);
            finish(reply, note);
        });
    }
    if (!m_testRoutes)
        return;
    http->addExactRoute(QStringLiteral("/_test/kavantweb/requests"),
                        [this](const HttpRequest &, const HttpRespond &respond) {
                            respond(jsonReply({{QStringLiteral("requests"), m_received}}));
                        });
    http->addExactRoute(QStringLiteral("/_test/kavantweb/reset"),
                        [this](const HttpRequest &, const HttpRespond &respond) {
                            m_received = {};
                            respond(HttpReply::text(200, "reset\n"));
                        });
}
