#pragma once

#include "rtmp/AmfValue.h"

#include <QHash>
#include <QString>

#include <functional>

namespace rtmp {

// The only way a server call reaches client code: an explicit table of allowed method names
// with their argument counts and, optionally, kinds. Nothing is looked up by reflection.
class ClientCallTable
{
public:
    // Kind check of one argument.
    enum class Arg
    {
        Any,
        String,
        Number,
        Boolean,
        Object,
        Array
    };
    static constexpr int AnyCount = -1;

    using Handler = std::function<AmfValue(const QList<AmfValue> &args)>;

    enum class Outcome
    {
        Handled,
        UnknownName,
        WrongArguments
    };

    // Exactly argCount arguments (AnyCount: any number), any kinds.
    void add(const QString &name, int argCount, Handler handler);
    // One argument per entry of kinds, each checked.
    void add(const QString &name, const QList<Arg> &kinds, Handler handler);
    void remove(const QString &name);
    bool contains(const QString &name) const { return m_entries.contains(name); }
    QStringList names() const { return m_entries.keys(); }

    // Runs the handler when name and arguments fit; result gets its answer.
    Outcome invoke(const QString &name, const QList<AmfValue> &args, AmfValue *result) const;

    static bool fits(Arg kind, const AmfValue &value);

private:
    struct Entry
    {
        int count = 0;
        QList<Arg> kinds;
        Handler handler;
    };
    QHash<QString, Entry> m_entries;
};

} // namespace rtmp
