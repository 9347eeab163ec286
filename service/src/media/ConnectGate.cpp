#include "media/ConnectGate.h"

#include "media/ConnectRecord.h"
#include "rtmp/ServerConnection.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int maxConnects = 200;

bool overUdp(rtmp::ServerConnection *c)
{
    return c->connectObject().member(u"tcUrl").toString().startsWith(QLatin1String("rtmfp:"),
                                                                     Qt::CaseInsensitive);
}

bool isTunnelled(rtmp::ServerConnection *c)
{
    return c->connectObject().member(u"tcUrl").toString().startsWith(QLatin1String("rtmpt:"),
                                                                     Qt::CaseInsensitive);
}

} // namespace

bool ConnectGate::admitConnect(rtmp::ServerConnection *connection)
{
    const Mode mode = overUdp(connection) ? m_rtmfpMode : modeFor(isTunnelled(connection));
    if (mode == Mode::Drop) {
        recordConnect(connection, false, QStringLiteral("dropped (test mode)"));
        QPointer<rtmp::ServerConnection> c(connection);
        QTimer::singleShot(0, this, [c] {
            if (c)
                c->close();
        });
        return false;
    }
    if (mode == Mode::Silent) {
        recordConnect(connection, false, QStringLiteral("left unanswered (test mode)"));
        return false;
    }
    return true;
}

void ConnectGate::recordConnect(rtmp::ServerConnection *connection, bool accepted, const QString &reason,
                                const QJsonObject &decision)
{
    const rtmp::AmfValue object = connection->connectObject();
    QJsonArray args;
    DescribeBudget argsBudget; // one for all the arguments, however many
    for (const rtmp::AmfValue &a : connection->connectArgs())
        args.append(describeAmf(a, 0, &argsBudget));
    const QString app = object.member(u"app").toString();
    QJsonObject entry{{QStringLiteral("id"), QString::number(connection->id())},
                      {QStringLiteral("app"), app},
                      {QStringLiteral("appName"), connection->appName()},
                      {QStringLiteral("instance"), connection->instanceName()},
                      {QStringLiteral("tcUrl"), object.member(u"tcUrl").toString()},
                      {QStringLiteral("relay"), app.startsWith(QLatin1Char('?'))},
                      {QStringLiteral("objectEncoding"), object.member(u"objectEncoding").toDouble()},
                      {QStringLiteral("args"), args},
                      {QStringLiteral("accepted"), accepted},
                      {QStringLiteral("reason"), reason},
                      {QStringLiteral("time"), QDateTime::currentMSecsSinceEpoch()}};
    if (connection->connectArgs().size() == 1 && connection->connectArgs().first().isObject())
        entry.insert(QStringLiteral("record"), describeMembers(connection->connectArgs().first()));
    for (auto it = decision.begin(); it != decision.end(); ++it)
        entry.insert(it.key(), it.value());
    m_connects.append(entry);
    while (m_connects.size() > maxConnects)
        m_connects.removeFirst();
    std::fprintf(stderr, "lumora-service: media: connect to %s %s%s%s\n",
                 connection->appName().toUtf8().constData(), accepted ? "accepted" : "not accepted",
                 reason.isEmpty() ? "" : ": ", reason.toUtf8().constData());
    std::fflush(stderr);
}

void ConnectGate::reset()
{
    m_connects = {};
    m_rtmpMode = m_rtmptMode = m_rtmfpMode = Mode::Normal;
}
