/*
 * Gives loosely typed property values one comparison, one reading as a number and one canonical
 * text. looselyEqual settles nulls, complex values and same-kind texts and Booleans first and
 * leaves the rest to toNumber. echoText writes a value recursively through writeCanonical, with
 * numbers formatted by numberText so that equal numbers share a text.
 */
#include "features/whiteboard/board/BoardValue.h"

#include <cmath>

namespace wb {

namespace {

QString numberText(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Whole numbers below 1e15 fit qint64 exactly and are written without a decimal point or a
    // signed zero, so 120.0 gives "120" and -0.0 gives "0".
    if (d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    // Seventeen significant digits keep any two different doubles apart, so 0.1 comes out as
    // 0.10000000000000001.
    return QString::number(d, 'g', 17);
}

void writeCanonical(const Value &v, QString &out)
{
    if (v.isNumber()) {
        out += numberText(v.toDouble());
    } else if (v.isString()) {
        // Bare at the top level, so the text "120" and the number 120 give the same result.
        out += v.toString();
    } else if (v.isBool()) {
        out += v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    } else if (v.isNull()) {
        out += QStringLiteral("null");
    } else if (v.isUndefined()) {
        out += QStringLiteral("undefined");
    } else if (v.isStrictArray() || v.isVector()) {
        out += QLatin1Char('[');
        const qsizetype n = v.itemCount();
        for (qsizetype i = 0; i < n; ++i) {
            if (i)
                out += QLatin1Char(',');
            // Text inside a list is quoted, so "1,2" and [1,2] differ.
            const Value item = v.at(i);
            if (item.isString())
                out += QLatin1Char('"') + item.toString() + QLatin1Char('"');
            else
                writeCanonical(item, out);
        }
        out += QLatin1Char(']');
    } else if (v.isObject() || v.isEcmaArray()) {
        out += QLatin1Char('{');
        const qsizetype n = v.memberCount();
        for (qsizetype i = 0; i < n; ++i) {
            if (i)
                out += QLatin1Char(',');
            out += v.memberName(i) + QLatin1Char(':');
            const Value &item = v.memberValue(i);
            if (item.isString())
                out += QLatin1Char('"') + item.toString() + QLatin1Char('"');
            else
                writeCanonical(item, out);
        }
        // An ECMA array's indexed items follow its named members without a name; each is led by a
        // comma, even the first.
        if (v.isEcmaArray()) {
            for (qsizetype i = 0; i < v.itemCount(); ++i) {
                out += QLatin1Char(',');
                writeCanonical(v.at(i), out);
            }
        }
        out += QLatin1Char('}');
    } else {
        out += v.toString();
    }
}

} // namespace

double toNumber(const Value &v, bool *ok)
{
    bool good = true;
    double d = 0;
    if (v.isNumber())
        d = v.toDouble();
    else if (v.isBool())
        d = v.toBool() ? 1 : 0;
    else if (v.isString())
        d = v.toString().trimmed().toDouble(&good);
    else
        good = false;
    if (ok)
        *ok = good;
    return good ? d : 0;
}

bool looselyEqual(const Value &a, const Value &b)
{
    // Null and undefined equal only each other and themselves, never 0 or false.
    if (a.isNullOrUndefined() || b.isNullOrUndefined())
        return a.isNullOrUndefined() && b.isNullOrUndefined();
    if (a.isComplex() || b.isComplex())
        return a.isComplex() && b.isComplex() && a.identity() == b.identity();
    if (a.isString() && b.isString())
        return a.toString() == b.toString();
    if (a.isBool() && b.isBool())
        return a.toBool() == b.toBool();
    // A number against a number or its text: compare as numbers.
    bool okA = false, okB = false;
    const double x = toNumber(a, &okA);
    const double y = toNumber(b, &okB);
    // Mixed kinds get here too: true equals 1 and "1", while "abc" against a number fails to parse
    // and is unequal. Two texts never get here, so "1" and "1.0" differ.
    return okA && okB && x == y;
}

QString echoText(const Value &v)
{
    QString out;
    writeCanonical(v, out);
    return out;
}

} // namespace wb
