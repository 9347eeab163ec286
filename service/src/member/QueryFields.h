#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// One field a request must (or may) carry.
struct FieldSpec
{
    enum Kind
    {
        Text,   // any non-empty text
        Digits, // a whole number written with digits only ("30001", not "3e4" or "4.0")
        OneOf,  // one of `allowed`
        // any text, the empty one too (a comment left blank)
        MaybeEmpty,
    };

    FieldSpec(QString n, Kind k = Text, bool r = true) : name(std::move(n)), kind(k), required(r) {}

    QString name;
    Kind kind = Text;
    bool required = true;
    QStringList allowed;
};

// The fields of one request: names are exact (case counts), every name at most once, nothing
// else; with `ordered` they come in the order listed (optional ones may be left out).
struct FieldRule
{
    QList<FieldSpec> fields;
    bool ordered = true;
};

// Decoded fields in the order they arrived.
struct ReceivedFields
{
    QList<QPair<QString, QString>> items;
    // The request's decoded path (for routes whose path carries values).
    QString path;

    bool has(const QString &name) const;
    QString value(const QString &name) const;
};

// Splits "a=b&c=d" as it came over the wire and decodes it. Every value must be percent-encoded
// as a URI component: letters, digits and - _ . ! ~ * ' ( ) as they are, everything else as %XX
// of its UTF-8 bytes. With `plusIsSpace` (form bodies) a '+' stands for a blank. On failure the
// reason gives the field's number, its name only when it is one of `knownNames` (a stray piece
// may be part of a value), and never a value.
bool parseEncodedFields(const QByteArray &raw, bool plusIsSpace, const QStringList &knownNames,
                        ReceivedFields *out, QString *reason);

QStringList fieldNames(const FieldRule &rule);

// Checks names, order and value kinds against the rule; the reason names only expected fields.
bool checkFields(const ReceivedFields &fields, const FieldRule &rule, QString *reason);
