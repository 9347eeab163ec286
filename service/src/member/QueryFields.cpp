#include "member/QueryFields.h"

#include <QStringDecoder>

namespace {

// No request of ours comes near these; more is refused, not parsed.
constexpr int maxFields = 32;

bool isUnreserved(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '-':
    case '_':
    case '.':
    case '!':
    case '~':
    case '*':
    case '\'':
    case '(':
    case ')':
        return true;
    default:
        return false;
    }
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Whether the raw text is made only of unreserved characters and well-formed %XX escapes.
bool wellEncoded(const QByteArray &raw, bool plusIsSpace)
{
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw.at(i);
        if (c == '%') {
            if (i + 2 >= raw.size() || !isHex(raw.at(i + 1)) || !isHex(raw.at(i + 2)))
                return false;
            i += 2;
        } else if (!(isUnreserved(c) || (plusIsSpace && c == '+'))) {
            return false;
        }
    }
    return true;
}

bool decodeUtf8(const QByteArray &raw, bool plusIsSpace, QString *out)
{
    QByteArray bytes = raw;
    if (plusIsSpace)
        bytes.replace('+', ' ');
    bytes = QByteArray::fromPercentEncoding(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    *out = decoder(bytes);
    return !decoder.hasError();
}

const FieldSpec *specFor(const FieldRule &rule, const QString &name)
{
    for (const FieldSpec &s : rule.fields) {
        if (s.name == name)
            return &s;
    }
    return nullptr;
}

QString expectedList(const FieldRule &rule)
{
    QStringList names;
    for (const FieldSpec &s : rule.fields)
        names.append(s.required ? s.name : s.name + QStringLiteral(" (optional)"));
    return names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "));
}

bool allDigits(const QString &v)
{
    if (v.isEmpty() || v.size() > 18)
        return false;
    for (QChar c : v) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

bool ReceivedFields::has(const QString &name) const
{
    for (const auto &i : items) {
        if (i.first == name)
            return true;
    }
    return false;
}

QString ReceivedFields::value(const QString &name) const
{
    for (const auto &i : items) {
        if (i.first == name)
            return i.second;
    }
    return {};
}

QStringList fieldNames(const FieldRule &rule)
{
    QStringList names;
    for (const FieldSpec &s : rule.fields)
        names.append(s.name);
    return names;
}

bool parseEncodedFields(const QByteArray &raw, bool plusIsSpace, const QStringList &knownNames,
                        ReceivedFields *out, QString *reason)
{
    out->items.clear();
    if (raw.isEmpty())
        return true;
    const QList<QByteArray> pieces = raw.split('&');
    if (pieces.size() > maxFields) {
        *reason = QStringLiteral("more than %1 fields").arg(maxFields);
        return false;
    }
    for (qsizetype n = 0; n < pieces.size(); ++n) {
        const QByteArray &piece = pieces.at(n);
        const qsizetype eq = piece.indexOf('=');
        if (piece.isEmpty() || eq <= 0) {
            // Field numbers only: a stray piece may be part of a value that was not encoded.
            *reason = QStringLiteral("field #%1 is not name=value").arg(n + 1);
            return false;
        }
        QString name;
        QString value;
        if (!wellEncoded(piece.left(eq), plusIsSpace) || !decodeUtf8(piece.left(eq), plusIsSpace, &name)) {
            *reason = QStringLiteral("the name of field #%1 is not percent-encoded UTF-8").arg(n + 1);
            return false;
        }
        out->items.append({name, QString()});
        const QByteArray rawValue = piece.mid(eq + 1);
        if (!wellEncoded(rawValue, plusIsSpace) || !decodeUtf8(rawValue, plusIsSpace, &value)) {
            const QString shown = knownNames.contains(name) ? QStringLiteral(" ('%1')").arg(name) : QString();
            *reason =
                QStringLiteral("the value of field #%1%2 is not percent-encoded UTF-8").arg(n + 1).arg(shown);
            return false;
        }
        out->items.last().second = value;
    }
    return true;
}

bool checkFields(const ReceivedFields &fields, const FieldRule &rule, QString *reason)
{
    const QString expected = QStringLiteral(" (expected: %1)").arg(expectedList(rule));
    QStringList seen;
    for (qsizetype n = 0; n < fields.items.size(); ++n) {
        const QString &name = fields.items.at(n).first;
        if (!specFor(rule, name)) {
            for (const FieldSpec &s : rule.fields) {
                if (s.name.compare(name, Qt::CaseInsensitive) == 0) {
                    *reason = QStringLiteral("field '%1' is spelt '%2' here").arg(s.name, name) + expected;
                    return false;
                }
            }
            *reason = QStringLiteral("unexpected field #%1").arg(n + 1) + expected;
            return false;
        }
        if (seen.contains(name)) {
            *reason = QStringLiteral("field '%1' given twice").arg(name);
            return false;
        }
        seen.append(name);
    }
    for (const FieldSpec &s : rule.fields) {
        if (s.required && !seen.contains(s.name)) {
            *reason = QStringLiteral("missing field '%1'").arg(s.name) + expected;
            return false;
        }
    }
    if (rule.ordered) {
        qsizetype last = -1;
        for (const QString &name : seen) {
            qsizetype at = 0;
            while (rule.fields.at(at).name != name)
                ++at;
            if (at < last) {
                *reason = QStringLiteral("fields out of order") + expected;
                return false;
            }
            last = at;
        }
    }
    for (const auto &item : fields.items) {
        const FieldSpec *s = specFor(rule, item.first);
        if (item.second.isEmpty() && s->kind != FieldSpec::MaybeEmpty) {
            *reason = QStringLiteral("field '%1' is empty").arg(s->name);
            return false;
        }
        if (s->kind == FieldSpec::Digits && !allDigits(item.second)) {
            *reason = QStringLiteral("field '%1' is not a whole number").arg(s->name);
            return false;
        }
        if (s->kind == FieldSpec::OneOf && !s->allowed.contains(item.second)) {
            *reason = QStringLiteral("field '%1' is none of: %2")
                          .arg(s->name, s->allowed.join(QStringLiteral(", ")));
            return false;
        }
    }
    return true;
}
