#include "rtmp/ClientCallTable.h"

namespace rtmp {

void ClientCallTable::add(const QString &name, int argCount, Handler handler)
{
    m_entries.insert(name, Entry{argCount, {}, std::move(handler)});
}

void ClientCallTable::add(const QString &name, const QList<Arg> &kinds, Handler handler)
{
    m_entries.insert(name, Entry{int(kinds.size()), kinds, std::move(handler)});
}

void ClientCallTable::remove(const QString &name)
{
    m_entries.remove(name);
}

bool ClientCallTable::fits(Arg kind, const AmfValue &v)
{
    switch (kind) {
    case Arg::Any:
        return true;
    case Arg::String:
        return v.isString();
    case Arg::Number:
        return v.isNumber();
    case Arg::Boolean:
        return v.isBool();
    case Arg::Object:
        return v.isObject() || v.isEcmaArray();
    case Arg::Array:
        return v.isArray();
    }
    return false;
}

ClientCallTable::Outcome ClientCallTable::invoke(const QString &name, const QList<AmfValue> &args,
                                                 AmfValue *result) const
{
    const auto it = m_entries.constFind(name);
    if (it == m_entries.constEnd())
        return Outcome::UnknownName;
    const Entry &e = it.value();
    if (e.count != AnyCount && args.size() != e.count)
        return Outcome::WrongArguments;
    for (qsizetype i = 0; i < e.kinds.size(); ++i) {
        if (!fits(e.kinds.at(i), args.at(i)))
            return Outcome::WrongArguments;
    }
    // Copy: the handler may change the table.
    const Handler h = e.handler;
    AmfValue r = h ? h(args) : AmfValue();
    if (result)
        *result = r;
    return Outcome::Handled;
}

} // namespace rtmp
