#pragma once

#include <QJsonObject>
#include <QString>

// The class session record that the classroom web application answers the class login with: one
// JSON object of text values. Numbers and Booleans sent by a lenient server are read as their text.
class ClassSessionRecord
{
public:
    enum class Outcome
    {
        Accepted,
        Blank,    // empty reply or empty object
        NotJson,  // not a JSON object
        Refused   // "status" present and not "0"
    };

    static ClassSessionRecord parse(const QString &reply);

    Outcome outcome() const { return m_outcome; }
    bool accepted() const { return m_outcome == Outcome::Accepted; }
    const QJsonObject &fields() const { return m_fields; }

    bool has(const QString &key) const;
    // The value as text; "" when absent or not a scalar.
    QString text(const QString &key) const;
    // A switch counts as on only when it equals the value exactly.
    bool is(const QString &key, const QString &value) const { return has(key) && text(key) == value; }
    // The value as an integer; fallback when absent or not a number.
    int integer(const QString &key, int fallback = 0) const;

    // "1" rtmfp, "2" rtmp, "3" rtmpt; anything else gives fallback.
    static QString protocolForCode(const QString &code, const QString &fallback);
    // "user", "host", "cohost", "staff" to the classroom roles; anything else a student.
    static QString roleFor(const QString &role);
    // Comma-separated version numbers: the first two joined with "."; blank gives 3.5.
    static double versionNumber(const QString &text);

private:
    Outcome m_outcome = Outcome::Blank;
    QJsonObject m_fields;
};
