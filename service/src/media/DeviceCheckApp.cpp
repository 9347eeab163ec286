#include "media/DeviceCheckApp.h"

#include "media/ConnectGate.h"
#include "rtmp/ServerConnection.h"

#include <QPointer>
#include <QTimer>

using rtmp::AmfValue;

DeviceCheckApp::DeviceCheckApp(ConnectGate *media, QObject *parent)
    : rtmp::ServerApplication(parent), m_media(media)
{
}

rtmp::ConnectDecision DeviceCheckApp::onConnect(rtmp::ServerConnection *connection, const QList<AmfValue> &)
{
    if (!m_media->admitConnect(connection))
        return rtmp::ConnectDecision::pending();
    m_media->recordConnect(connection, true, {});
    return rtmp::ConnectDecision::accept();
}

void DeviceCheckApp::answerLater(rtmp::ServerConnection *connection, int delayMs, const QString &name,
                                 const AmfValue &value, int *answered)
{
    QPointer<rtmp::ServerConnection> c(connection);
    QTimer::singleShot(delayMs, this, [this, c, name, value, answered] {
        if (!c || !c->isConnected())
            return;
        c->call(name, nullptr, {value});
        ++*answered;
    });
}

void DeviceCheckApp::onCall(rtmp::ServerConnection *connection, const QString &name,
                            const QList<AmfValue> &args, rtmp::CallReply reply)
{
    if (name == QLatin1String("recData")) {
        ++m_recData;
        reply.result();
        answerLater(connection, m_ackDelayMs, QStringLiteral("ack"),
                    AmfValue::number(double(args.value(0).toString().size())), &m_acks);
    } else if (name == QLatin1String("echoData")) {
        ++m_echoData;
        reply.result();
        answerLater(connection, m_echoDelayMs, QStringLiteral("onEcho"),
                    AmfValue::number(args.value(0).toDouble()), &m_echoes);
    } else {
        reply.error(AmfValue::object({{QStringLiteral("level"), QStringLiteral("error")},
                                      {QStringLiteral("code"), QStringLiteral("NetConnection.Call.Failed")},
                                      {QStringLiteral("description"), QStringLiteral("no such method")}}));
    }
}

void DeviceCheckApp::setDelays(int ackMs, int echoMs)
{
    m_ackDelayMs = qBound(0, ackMs, 60000);
    m_echoDelayMs = qBound(0, echoMs, 60000);
}

QJsonObject DeviceCheckApp::report() const
{
    return {{QStringLiteral("ackDelayMs"), m_ackDelayMs},
            {QStringLiteral("echoDelayMs"), m_echoDelayMs},
            {QStringLiteral("recData"), m_recData},
            {QStringLiteral("echoData"), m_echoData},
            {QStringLiteral("acks"), m_acks},
            {QStringLiteral("echoes"), m_echoes}};
}

void DeviceCheckApp::reset()
{
    m_ackDelayMs = m_echoDelayMs = 0;
    m_recData = m_echoData = m_acks = m_echoes = 0;
}
