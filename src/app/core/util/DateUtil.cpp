#include "core/util/DateUtil.h"

#include <QTimeZone>

#include <cmath>

QString DateUtil::createSessionTimeString(const QDateTime &date)
{
    if (!date.isValid())
        return QString();
    const QDateTime local = date.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return QString::number(d.year()) + QLatin1Char('/') + two(d.month()) + QLatin1Char('/') + two(d.day()) +
           QLatin1Char(' ') + two(t.hour()) + QLatin1Char(':') + two(t.minute());
}

std::optional<QDateTime> DateUtil::parseJSONUnixTickDateToDate(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const qsizetype open = text.indexOf(QLatin1Char('('));
    const qsizetype close = text.indexOf(QLatin1Char(')'));
    if (open < 0 || close <= open)
        return QDateTime();
    QString ticks = text.mid(open + 1, close - open - 1);
    const qsizetype plus = ticks.indexOf(QLatin1Char('+'));
    if (plus >= 0)
        ticks.truncate(plus);
    bool ok = false;
    const double ms = ticks.toDouble(&ok);
    // Outside the range of an ECMAScript date there is no instant to give.
    if (!ok || !std::isfinite(ms) || std::fabs(ms) > 8.64e15)
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms), QTimeZone::utc());
}

int DateUtil::getDayCount(int year, int month)
{
    // Normalise the month the way a calendar rolls "day 0 of month + 1".
    const int zeroBased = month - 1;
    const int yearShift = zeroBased >= 0 ? zeroBased / 12 : -((11 - zeroBased) / 12);
    const long long y = static_cast<long long>(year) + yearShift;
    const int m = zeroBased - yearShift * 12 + 1;
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return (m == 2 && leap) ? 29 : days[m - 1];
}
