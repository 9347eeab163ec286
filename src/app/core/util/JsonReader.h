#pragma once

#include <QJsonValue>
#include <QString>

// Lenient reads of reply members: services send numbers as texts and texts as numbers, and flags
// in several forms. Every read takes any QJsonValue (an object member, undefined when absent).
class JsonReader
{
public:
    // The member of an object; undefined when the value is no object or lacks the key.
    static QJsonValue member(const QJsonValue &object, const QString &key);

    // Set when true, a non-zero number or any non-empty text ("0" and "false" included); absent,
    // null, false, the number 0 and the empty text are not set. Arrays and objects are no flag at
    // all and count as not set, so a reply that puts one there takes its refusal path.
    static bool flag(const QJsonValue &value);
    static bool flag(const QJsonValue &object, const QString &key) { return flag(member(object, key)); }

    // A text: texts as they are, numbers as their shortest decimal text (5, not 5.0; whole numbers
    // up to 2^53 in full), Booleans as
    // "true"/"false"; null, absent, arrays and objects give the empty text.
    static QString text(const QJsonValue &value);
    static QString text(const QJsonValue &object, const QString &key) { return text(member(object, key)); }

    // A number: numbers as they are, texts that hold a decimal number (blanks around allowed).
    // Anything else gives fallback and ok = false.
    static double number(const QJsonValue &value, bool *ok = nullptr, double fallback = 0);
    static double number(const QJsonValue &object, const QString &key, bool *ok = nullptr,
                         double fallback = 0)
    {
        return number(member(object, key), ok, fallback);
    }

    // A whole number: number() with the fraction cut toward zero; not a number gives 0. Values
    // beyond the int range are clamped.
    static int wholeNumber(const QJsonValue &value);
    static int wholeNumber(const QJsonValue &object, const QString &key)
    {
        return wholeNumber(member(object, key));
    }

    // Present: the member exists and its text is not empty ("0" is present).
    static bool isPresent(const QJsonValue &object, const QString &key);

    // A switch: on only for the exact text "1" (the number 1 counts as its text).
    static bool isSwitchOn(const QJsonValue &value) { return text(value) == QLatin1String("1"); }
    static bool isSwitchOn(const QJsonValue &object, const QString &key)
    {
        return isSwitchOn(member(object, key));
    }
};
