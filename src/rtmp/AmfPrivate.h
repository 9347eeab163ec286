#pragma once

// Internal to the AMF codecs.
#include "rtmp/AmfValue.h"

#include <QHash>

namespace rtmp {

// Shared state of the complex kinds. One struct for all of them keeps the value type small and
// the decoders simple; unused lists cost only their empty headers.
struct AmfComplex : QSharedData
{
    AmfMembers members;     // object members, associative part of an ECMA array
    QList<AmfValue> items;  // dense part of an array, Vector<object>
    QByteArray bytes;
    QList<qint32> ints;
    QList<quint32> uints;
    QList<double> doubles;
    QList<AmfDictionaryEntry> entries;
    QString name;           // class name of an object, type name of a Vector<object>
    int sealedCount = 0;
    bool dynamic = true;
    bool fixed = false;
    bool weakKeys = false;
    // Built once an object grows past a few members, so inserting n members stays linear.
    QHash<QString, qsizetype> index;

    static constexpr qsizetype IndexThreshold = 12;

    qsizetype find(QStringView key) const
    {
        if (!index.isEmpty())
            return index.value(key.toString(), -1);
        for (qsizetype i = 0; i < members.size(); ++i) {
            if (members.at(i).first == key)
                return i;
        }
        return -1;
    }
    void rebuildIndex()
    {
        index.clear();
        if (members.size() <= IndexThreshold)
            return;
        index.reserve(members.size());
        for (qsizetype i = 0; i < members.size(); ++i)
            index.insert(members.at(i).first, i);
    }
    void insert(const QString &key, const AmfValue &value)
    {
        const qsizetype at = find(key);
        if (at >= 0) {
            members[at].second = value;
            return;
        }
        members.append(AmfMember(key, value));
        if (!index.isEmpty())
            index.insert(key, members.size() - 1);
        else if (members.size() > IndexThreshold)
            rebuildIndex();
    }
};

} // namespace rtmp
