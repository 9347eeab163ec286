#include "core/net/RequestObject.h"

RequestObject::RequestObject(const QString &name, QObject *parent) : QObject(parent)
{
    setObjectName(name);
}

quint64 RequestObject::send(const HttpParams &params)
{
    return send(params, nullptr, nullptr);
}

quint64 RequestObject::send(const HttpParams &params, ResultFn onResult, FaultFn onFault)
{
    const quint64 token = m_nextToken++;
    ++m_sendCount;
    if (onResult || onFault)
        m_handlers.insert(token, qMakePair(std::move(onResult), std::move(onFault)));
    start(token, url(), params);
    return token;
}

void RequestObject::deliverResult(quint64 token, const QString &text)
{
    const auto handlers = m_handlers.take(token);
    if (handlers.first)
        handlers.first(text);
    Q_EMIT result(text, token);
}

void RequestObject::deliverFault(quint64 token, const HttpFault &f)
{
    const auto handlers = m_handlers.take(token);
    if (handlers.second)
        handlers.second(f);
    else if (m_defaultFault && faultHandlerCount() == 0)
        m_defaultFault(f);
    Q_EMIT fault(f, token);
}

int RequestObject::resultHandlerCount() const
{
    return receivers(SIGNAL(result(QString, quint64)));
}

int RequestObject::faultHandlerCount() const
{
    return receivers(SIGNAL(fault(HttpFault, quint64)));
}
