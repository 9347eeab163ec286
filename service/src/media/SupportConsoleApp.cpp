#include "media/SupportConsoleApp.h"

#include "media/ConnectGate.h"
#include "rtmp/ServerConnection.h"
#include "rtmp/ServerSharedObjectService.h"

#include <QPointer>
#include <QTime>
#include <QTimer>

#include <cstdio>

using rtmp::AmfValue;

namespace {

constexpr int maxKept = 200;

void keep(QJsonArray &list, const QJsonValue &v)
{
    list.append(v);
    while (list.size() > maxKept)
        list.removeFirst();
}

bool isWhole(const AmfValue &v)
{
    return v.isNumber() && v.toDouble() == double(qint64(v.toDouble()));
}

// The twelve arguments of a help message: texts, the chat flag, type and index, texts. Names
// only the position, never a value.
QString checkMessage(const QList<AmfValue> &a)
{
    if (a.size() != 12)
        return QStringLiteral("custSuptMsgFromClient5 takes 12 arguments");
    for (int i : {0, 1, 2, 3, 4, 8, 9, 10, 11}) {
        if (!a.at(i).isString())
            return QStringLiteral("argument %1 is not a text").arg(i + 1);
    }
    if (a.at(0).toString().isEmpty())
        return QStringLiteral("argument 1 (the help text) is empty");
    if (a.at(2).toString() != QLatin1String("CustSupt"))
        return QStringLiteral("argument 3 is not the receiver \"CustSupt\"");
    if (!a.at(5).isBool())
        return QStringLiteral("argument 6 (chat) is not a Boolean");
    if (!isWhole(a.at(6)) || a.at(6).toDouble() < 1 || a.at(6).toDouble() > 8)
        return QStringLiteral("argument 7 is not a help message type (1 to 8)");
    if (!isWhole(a.at(7)))
        return QStringLiteral("argument 8 (index) is not a whole number");
    return {};
}

// The chat line markup of a line to one participant, the text escaped as a typed line is.
QString chatLine(const QString &sender, const QString &receiverLabel, const QString &text)
{
    QString body = text;
    body.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
        .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
        .replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return QStringLiteral("<h1>") + sender.section(QLatin1Char('~'), 0, 0) + QStringLiteral(" to ") +
           receiverLabel + QLatin1Char(' ') + QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) +
           QStringLiteral("</h1><h4>") + body + QStringLiteral("</h4>");
}

QJsonValue plain(const AmfValue &v)
{
    if (v.isBool())
        return v.toBool();
    if (v.isNumber())
        return v.toDouble();
    return v.toString();
}

} // namespace

SupportConsoleApp::SupportConsoleApp(ConnectGate *media, QObject *parent)
    : rtmp::ServerApplication(parent), m_media(media), m_objects(new rtmp::ServerSharedObjectService(this))
{
    // The console writes nothing there; members only join it.
    m_objects->setMaxObjects(1);
}

void SupportConsoleApp::installServices(rtmp::ServerConnection *connection)
{
    m_objects->attach(connection);
}

rtmp::ConnectDecision SupportConsoleApp::onConnect(rtmp::ServerConnection *connection,
                                                   const QList<AmfValue> &args)
{
    if (!m_media->admitConnect(connection))
        return rtmp::ConnectDecision::pending();
    QString reason;
    if (connection->instanceName() != QLatin1String("custsupt"))
        reason = QStringLiteral("the instance is not custsupt");
    else if (args.size() != 4)
        reason = QStringLiteral("a connect takes 4 arguments");
    else if (!args.at(0).isString() || !args.at(0).toString().contains(QLatin1Char('~')))
        reason = QStringLiteral("argument 1 is not a full user name");
    else if (!args.at(1).isString() || !args.at(1).toString().isEmpty())
        reason = QStringLiteral("argument 2 is not the empty password");
    else if (!args.at(2).isString() || args.at(2).toString().isEmpty())
        reason = QStringLiteral("argument 3 is not a class room");
    else if (!args.at(3).isString())
        reason = QStringLiteral("argument 4 is not a role text");
    m_media->recordConnect(connection, reason.isEmpty(), reason);
    if (!reason.isEmpty()) {
        keep(m_refused, reason);
        return rtmp::ConnectDecision::reject(AmfValue(), reason);
    }
    connection->setProperty("supportUser", args.at(0).toString());
    return rtmp::ConnectDecision::accept();
}

void SupportConsoleApp::onCall(rtmp::ServerConnection *connection, const QString &name,
                               const QList<AmfValue> &args, rtmp::CallReply reply)
{
    if (name != QLatin1String("custSuptMsgFromClient5")) {
        reply.error(AmfValue::object({{QStringLiteral("level"), QStringLiteral("error")},
                                      {QStringLiteral("code"), QStringLiteral("NetConnection.Call.Failed")},
                                      {QStringLiteral("description"), QStringLiteral("no such method")}}));
        return;
    }
    const QString why = checkMessage(args);
    if (!why.isEmpty()) {
        std::fprintf(stderr, "lumora-service: support console: %s\n", qPrintable(why));
        keep(m_refused, why);
        reply.error(AmfValue::object({{QStringLiteral("level"), QStringLiteral("error")},
                                      {QStringLiteral("code"), QStringLiteral("NetConnection.Call.Failed")},
                                      {QStringLiteral("description"), why}}));
        return;
    }
    QJsonArray values;
    for (const AmfValue &a : args)
        values.append(plain(a));
    keep(m_messages, QJsonObject{{QStringLiteral("user"), connection->property("supportUser").toString()},
                                 {QStringLiteral("args"), values}});
    reply.result();
    const int type = int(args.at(6).toDouble());
    if (!m_confirm || (type != 6 && type != 7))
        return;
    const QString user = connection->property("supportUser").toString();
    const QString id = args.at(8).toString();
    const QString room = args.at(4).toString();
    const bool chat = args.at(5).toBool();
    QPointer<rtmp::ServerConnection> to(connection);
    to->call(QStringLiteral("custSuptMsgFromSrvr"), nullptr,
             {AmfValue(chatLine(user, args.at(3).toString(), args.at(0).toString())), AmfValue(user),
              AmfValue(QString()), AmfValue(room), AmfValue(QString()), AmfValue(QString()), AmfValue(chat),
              AmfValue(0.0)});
    for (int status : {2, 3}) {
        QTimer::singleShot(m_confirmDelayMs * (status - 1), this, [to, id, status] {
            if (to)
                to->call(QStringLiteral("helpMsgConfirmFromSrvr"), nullptr,
                         {AmfValue(id), AmfValue::integer(status)});
        });
    }
}

void SupportConsoleApp::setConfirm(bool on, int delayMs)
{
    m_confirm = on;
    m_confirmDelayMs = qBound(0, delayMs, 60000);
}

QJsonObject SupportConsoleApp::report() const
{
    return {{QStringLiteral("connections"), int(connections().size())},
            {QStringLiteral("usersObject"), m_objects->findObject(QStringLiteral("users_so")) != nullptr},
            {QStringLiteral("messages"), m_messages},
            {QStringLiteral("refused"), m_refused},
            {QStringLiteral("confirm"), m_confirm},
            {QStringLiteral("confirmDelayMs"), m_confirmDelayMs}};
}

void SupportConsoleApp::reset()
{
    m_messages = {};
    m_refused = {};
    m_confirm = true;
    m_confirmDelayMs = 300;
}
