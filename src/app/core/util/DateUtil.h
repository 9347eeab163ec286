#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class DateUtil
{
public:
    // Local "yyyy/MM/dd HH:mm" (year in plain decimal); empty for an invalid date.
    static QString createSessionTimeString(const QDateTime &date);

    // A web API date such as "/Date(1388534400000+0800)/": the milliseconds since 1970 UTC between
    // the first "(" and the first ")", cut at the first "+". No value for absent or empty text; an
    // invalid QDateTime when the part is no decimal number (or the parentheses are missing).
    static std::optional<QDateTime> parseJSONUnixTickDateToDate(const QString &text);

    // Days of a month counted from 1, Gregorian; months outside 1..12 roll into the next or
    // previous years, as "day 0 of the following month" would.
    static int getDayCount(int year, int month);
};
