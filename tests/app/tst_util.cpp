/*
 * Checks small helpers for text, numbers, dates and URL queries against tables of inputs and
 * expected results. Qt Test calls a slot named with the suffix _data first, then runs the slot of
 * the same name once per row, and QFETCH picks up that row's columns by name and type. The helpers
 * are called as static functions, so the tests share no object; what they do share is the process
 * time zone. It is set once before the first table is built, because the rows with local dates
 * depend on it.
 */
#include "core/util/DateUtil.h"
#include "core/util/NumberUtil.h"
#include "core/util/StringUtil.h"
#include "core/util/URLParserUtil.h"

#include <QTest>
#include <QTimeZone>

#include <ctime>

// Qt Test finds the tests through the private slots, so a new test must be declared there. A table
// slot must keep the exact name of its test plus _data, or the test runs without its rows.
class TestUtil : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void trim_data();
    void trim();
    void trimAll_data();
    void trimAll();
    void replace_data();
    void replace();
    void randomNumberRounding_data();
    void randomNumberRounding();
    void randomNumberRange();
    void sessionTimeString_data();
    void sessionTimeString();
    void urlParams_data();
    void urlParams();
    void tickDate_data();
    void tickDate();
    void dayCount_data();
    void dayCount();
};

using Params = QMap<QString, QString>;

void TestUtil::initTestCase()
{
    // A zone eight hours east of UTC without daylight saving, so local and UTC differ.
    qputenv("TZ", "CST-8");
    // The C library may still hold a zone it read earlier; tzset makes it take the new TZ before
    // any local QDateTime is built.
    tzset();
}

void TestUtil::trim_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("ch");
    QTest::addColumn<QString>("expected");
    QTest::newRow("spaces around a b") << "  a b  "
                                       << " "
                                       << "a b";
    QTest::newRow("tab stays") << "\tx "
                               << " "
                               << "\tx";
    QTest::newRow("only spaces") << "   "
                                 << " "
                                 << "";
    QTest::newRow("empty") << ""
                           << " "
                           << "";
    QTest::newRow("line feeds stay") << "\n a \r\n"
                                     << " "
                                     << "\n a \r\n";
    QTest::newRow("inner spaces kept") << " a  b "
                                       << " "
                                       << "a  b";
    // Just the first character of the argument counts: x is stripped from both ends, while y stays
    // although it is also in "xyz".
    QTest::newRow("first letter of a longer argument") << "xxyhelloyxx"
                                                       << "xyz"
                                                       << "yhelloy";
    QTest::newRow("argument repeated at ends") << "xxxaxxx"
                                               << "xy"
                                               << "a";
    QTest::newRow("empty argument strips nothing") << " a "
                                                   << ""
                                                   << " a ";
}

void TestUtil::trim()
{
    QFETCH(QString, text);
    QFETCH(QString, ch);
    QFETCH(QString, expected);
    QCOMPARE(StringUtil::trim(text, ch), expected);
}

void TestUtil::trimAll_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("mixed ends") << " \r\nword\n "
                                << "word";
    // Stripping stops at the first character that is not a space, CR or LF, so the leading tab
    // also shields the line break behind it.
    QTest::newRow("leading tab stays") << "\t\r\nword\n"
                                       << "\t\r\nword";
    QTest::newRow("inner line feed kept") << "\na\nb\r"
                                          << "a\nb";
    QTest::newRow("only breaks") << "\r\n \n\r"
                                 << "";
}

void TestUtil::trimAll()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(StringUtil::trimAll(text), expected);
}

void TestUtil::replace_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("with");
    QTest::addColumn<QString>("expected");
    // Both matches take their surrounding spaces with them, so " 1  10", "12" and "host" close up
    // to " 1  1012host".
    QTest::newRow("traceroute ms") << " 1  10 ms 12 ms host"
                                   << " ms "
                                   << ""
                                   << " 1  1012host";
    QTest::newRow("carriage return only") << "a\r\nb"
                                          << "\r"
                                          << ""
                                          << "a\nb";
    // Matches are taken from the left: the first two letters become b and the third is left over,
    // giving "ba".
    QTest::newRow("no overlaps") << "aaa"
                                 << "aa"
                                 << "b"
                                 << "ba";
    QTest::newRow("inserted text not rescanned") << "ab"
                                                 << "a"
                                                 << "aa"
                                                 << "aab";
    QTest::newRow("no occurrence") << "abc"
                                   << "x"
                                   << "y"
                                   << "abc";
    // QString::replace would insert the new text around each character for an empty search string;
    // the helper must return the text as it is.
    QTest::newRow("empty find leaves text") << "abc"
                                            << ""
                                            << "y"
                                            << "abc";
}

void TestUtil::replace()
{
    QFETCH(QString, text);
    QFETCH(QString, find);
    QFETCH(QString, with);
    QFETCH(QString, expected);
    QCOMPARE(StringUtil::replace(text, find, with), expected);
}

// The rows fit min + round(r * (max - min)). The offset is rounded, not the sum: 0.3 * 10 gives 3,
// and adding 0.25 gives 3.25, where rounding the sum would lose the fraction.
void TestUtil::randomNumberRounding_data()
{
    QTest::addColumn<double>("r");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("expected");
    QTest::newRow("r 0 gives min") << 0.0 << 120.0 << 300.0 << 120.0;
    QTest::newRow("just below 1 gives max") << 0.9999999 << 120.0 << 300.0 << 300.0;
    QTest::newRow("half rounds up") << 0.5 << 0.0 << 1.0 << 1.0;
    QTest::newRow("just below half rounds down") << 0.49 << 0.0 << 1.0 << 0.0;
    QTest::newRow("fraction of min kept") << 0.3 << 0.25 << 10.25 << 3.25;
    QTest::newRow("equal ends") << 0.7 << 5.0 << 5.0 << 5.0;
    QTest::newRow("negative min") << 0.5 << -50.0 << 50.0 << 0.0;
}

void TestUtil::randomNumberRounding()
{
    QFETCH(double, r);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, expected);
    QCOMPARE(NumberUtil::randomNumberAt(r, min, max), expected);
}

void TestUtil::randomNumberRange()
{
    // Without arguments the result must be exactly zero, as the fuzzy comparison of doubles has no
    // tolerance around 0.
    QCOMPARE(NumberUtil::randomNumber(), 0.0);
    QCOMPARE(NumberUtil::randomNumber(5, 5), 5.0);
    bool sawMin = false, sawMax = false;
    // With uniform draws rounded as in the table above, each end of 120 to 130 gets half the share
    // of an inner number, about 1 in 20. Over 20000 draws, missing an end is practically
    // impossible.
    for (int i = 0; i < 20000; ++i) {
        const double v = NumberUtil::randomNumber(120, 130);
        QVERIFY(v >= 120 && v <= 130);
        QCOMPARE(v, std::floor(v));
        sawMin |= v == 120;
        sawMax |= v == 130;
    }
    QVERIFY(sawMin && sawMax);
}

void TestUtil::sessionTimeString_data()
{
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<QString>("expected");
    // Seconds are cut off, not rounded, so 23:59:59 stays in the old year.
    QTest::newRow("year end") << QDateTime(QDate(2013, 12, 31), QTime(23, 59, 59)) << "2013/12/31 23:59";
    QTest::newRow("year start") << QDateTime(QDate(2014, 1, 1), QTime(0, 0)) << "2014/01/01 00:00";
    QTest::newRow("padding") << QDateTime(QDate(2014, 3, 5), QTime(9, 7)) << "2014/03/05 09:07";
    // 20:30 UTC plus eight hours is 04:30 on the next day, so this row fails if the zone from
    // initTestCase is not in force.
    QTest::newRow("UTC instant written in local time")
        << QDateTime(QDate(2014, 3, 4), QTime(20, 30), QTimeZone::utc()) << "2014/03/05 04:30";
    QTest::newRow("invalid") << QDateTime() << "";
}

void TestUtil::sessionTimeString()
{
    QFETCH(QDateTime, date);
    QFETCH(QString, expected);
    const QString s = DateUtil::createSessionTimeString(date);
    QCOMPARE(s, expected);
    if (!s.isEmpty())
        QCOMPARE(s.count(QLatin1Char(' ')), 1);
}

void TestUtil::urlParams_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<Params>("expected");
    QTest::newRow("two keys") << "lumora://open?data=2&host=h" << Params{{"data", "2"}, {"host", "h"}};
    QTest::newRow("value keeps further =") << "x?a=b=c" << Params{{"a", "b=c"}};
    QTest::newRow("key without value") << "x?flag&a=1" << Params{{"flag", QString()}, {"a", "1"}};
    QTest::newRow("empty value") << "x?a=" << Params{{"a", ""}};
    QTest::newRow("no question mark") << "lumora://open" << Params{};
    QTest::newRow("second question mark ends query") << "x?a=1?b=2&c=3" << Params{{"a", "1"}};
    QTest::newRow("later key wins") << "x?a=1&a=2" << Params{{"a", "2"}};
    QTest::newRow("nothing decoded") << "x?host=a%20b+c" << Params{{"host", "a%20b+c"}};
}

void TestUtil::urlParams()
{
    QFETCH(QString, url);
    // The alias is needed here: the comma in QMap<QString, QString> would split the macro's
    // arguments.
    QFETCH(Params, expected);
    const Params got = URLParserUtil::getUrlParams(url);
    QCOMPARE(got, expected);
    // QString compares null and empty as equal, so the map comparison cannot tell "flag" (null)
    // from "a=" (empty). It must still come first: value() also returns null for a missing key.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(got.value(it.key()).isNull(), it.value().isNull());
}

// Empty text gives no value at all, while text without a usable number gives a value holding an
// invalid date. The zone suffix does not shift the instant: with or without +0800 the result is
// 1388534400000.
void TestUtil::tickDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hasValue");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("ms");
    QTest::newRow("zero") << "/Date(0)/" << true << true << qint64(0);
    QTest::newRow("with zone") << "/Date(1388534400000+0800)/" << true << true << qint64(1388534400000);
    QTest::newRow("without zone") << "/Date(1388534400000)/" << true << true << qint64(1388534400000);
    QTest::newRow("negative") << "(-86400000)" << true << true << qint64(-86400000);
    QTest::newRow("empty text") << "" << false << false << qint64(0);
    QTest::newRow("not a number") << "/Date(abc)/" << true << false << qint64(0);
    QTest::newRow("nothing between") << "/Date()/" << true << false << qint64(0);
    QTest::newRow("no parentheses") << "1388534400000" << true << false << qint64(0);
    QTest::newRow("out of range") << "(1e300)" << true << false << qint64(0);
}

void TestUtil::tickDate()
{
    QFETCH(QString, text);
    QFETCH(bool, hasValue);
    QFETCH(bool, valid);
    QFETCH(qint64, ms);
    const std::optional<QDateTime> d = DateUtil::parseJSONUnixTickDateToDate(text);
    QCOMPARE(d.has_value(), hasValue);
    // An empty optional must not be dereferenced, so the row ends here.
    if (!hasValue)
        return;
    QCOMPARE(d->isValid(), valid);
    // In the invalid rows ms is just a filler and is not compared.
    if (valid) {
        QCOMPARE(d->toMSecsSinceEpoch(), ms);
        if (ms == 0)
            QCOMPARE(d->toUTC(), QDateTime(QDate(1970, 1, 1), QTime(0, 0), QTimeZone::utc()));
    }
}

void TestUtil::dayCount_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("days");
    QTest::newRow("leap February") << 2012 << 2 << 29;
    QTest::newRow("common February") << 2013 << 2 << 28;
    QTest::newRow("December") << 2013 << 12 << 31;
    QTest::newRow("January") << 2014 << 1 << 31;
    QTest::newRow("April") << 2014 << 4 << 30;
    QTest::newRow("century not leap") << 1900 << 2 << 28;
    QTest::newRow("400 years leap") << 2000 << 2 << 29;
    // Month 14 of 2011 is February 2012, a leap year, hence 29; in the next row month 0 of 2014 is
    // December 2013.
    QTest::newRow("month 14 rolls to next February") << 2011 << 14 << 29;
    QTest::newRow("month 0 is last December") << 2014 << 0 << 31;
}

void TestUtil::dayCount()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, days);
    QCOMPARE(DateUtil::getDayCount(year, month), days);
}

// Runs on a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestUtil)
#include "tst_util.moc"
