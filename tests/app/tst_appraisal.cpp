/*
 * Checks the rating feature's text for a class's time, its once-per-class prompt with the stored
 * mark behind it, the classmates flag, and the countdown that makes the prompt due. The prompt
 * tests go through a detail object that keeps its state in a plain store, which init() points at a
 * fresh temporary folder, so marks do not pass from one test or row to the next. The countdown
 * tests use their own local object and real waiting time.
 */
#include "core/store/PlainStore.h"
#include "features/ratings/AfterClassPrompt.h"
#include "features/ratings/AppraisalDetail.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

class TestAppraisal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void classTimeLine_data();
    void classTimeLine();
    void promptOncePerClass();
    void promptMarkSurvivesRestart();
    void classmates_data();
    void classmates();
    void countdown_data();
    void countdown();
    void newEntryReplacesRunningCount();

private:
    // Deletes its folder when replaced or destroyed, so the store's files last for one test or
    // row.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AppraisalDetail> m_detail;
};

void TestAppraisal::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // The folder is set before the detail object is built, so anything that object reads from the
    // store comes from the new folder.
    PlainStore::setFolder(m_dir->path());
    m_detail = std::make_unique<AppraisalDetail>();
}

void TestAppraisal::classTimeLine_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("line");
    // The afternoon marker adds 12 to the hour: 07:30 becomes 19:30, and 45 minutes later is
    // 20:15.
    QTest::newRow("afternoon") << QString::fromUtf8("2014/3/5 下午 07:30:00") << 45
                               << "2014/3/5  19:30~20:15";
    // Hour 12 in the afternoon is already right; adding 12 would give 24:30.
    QTest::newRow("afternoon noon stays")
        << QString::fromUtf8("2014/3/5 下午 12:30:00") << 45 << "2014/3/5  12:30~13:15";
    QTest::newRow("other marker keeps hour") << "2014/3/5 X 09:05" << 30 << "2014/3/5  09:05~09:35";
    // Month and day lose their leading zeros, while hours and minutes keep two digits.
    QTest::newRow("morning, padded date")
        << QString::fromUtf8("2026/01/09 上午 08:00:00") << 25 << "2026/1/9  08:00~08:25";
    // 23:30 plus 45 minutes wraps to 00:15, and the line still shows only the starting date.
    QTest::newRow("runs past midnight")
        << QString::fromUtf8("2026/12/31 下午 11:30") << 45 << "2026/12/31  23:30~00:15";
    // From here on the input cannot be read as date, marker and time, so the expected line is the
    // unchanged input.
    QTest::newRow("no marker field") << "2014/3/5 09:05" << 30 << "2014/3/5 09:05";
    QTest::newRow("blank") << "" << 45 << "";
    QTest::newRow("letters for numbers") << "aaaa/b/c PM xx:yy" << 45 << "aaaa/b/c PM xx:yy";
    QTest::newRow("impossible date") << "2014/13/40 X 09:05" << 30 << "2014/13/40 X 09:05";
}

void TestAppraisal::classTimeLine()
{
    QFETCH(QString, start);
    QFETCH(int, minutes);
    QFETCH(QString, line);
    AppraisalDetail &d = *m_detail;
    d.setStartTime(start, minutes);
    QCOMPARE(d.startTime, line);
}

void TestAppraisal::promptOncePerClass()
{
    AppraisalDetail &d = *m_detail;
    // With no class saved yet the prompt already counts as due.
    QVERIFY(d.checkIsNeedTipsWrite());
    d.saveEnterClassInfo(QStringLiteral("S1"), QStringLiteral("U1"));
    QCOMPARE(d.getEnterClassSn(), QStringLiteral("S1"));
    QVERIFY(d.checkIsNeedTipsWrite());
    d.setHaveTips();
    QVERIFY(!d.checkIsNeedTipsWrite());
    // The same class again keeps the mark.
    d.saveEnterClassInfo(QStringLiteral("S1"), QStringLiteral("U1"));
    QVERIFY(!d.checkIsNeedTipsWrite());
    // Another user serial, or another class, makes the prompt due again.
    d.saveEnterClassInfo(QStringLiteral("S1"), QStringLiteral("U2"));
    QVERIFY(d.checkIsNeedTipsWrite());
    d.setHaveTips();
    d.saveEnterClassInfo(QStringLiteral("S2"), QStringLiteral("U2"));
    QVERIFY(d.checkIsNeedTipsWrite());
    QCOMPARE(d.getEnterClassSn(), QStringLiteral("S2"));
}

void TestAppraisal::promptMarkSurvivesRestart()
{
    AppraisalDetail &d = *m_detail;
    d.saveEnterClassInfo(QStringLiteral("S9"), QStringLiteral("U9"));
    d.setHaveTips();
    // What the next run reads is what the store file holds.
    QCOMPARE(PlainStore::read(AppraisalDetail::STORE_NAME, QStringLiteral("sn")).toString(),
             QStringLiteral("S9"));
    QCOMPARE(PlainStore::readBool(AppraisalDetail::STORE_NAME, QStringLiteral("haveTips")), true);
    // Points the store at the same folder again, as a new run would, and the mark must still be
    // found.
    PlainStore::setFolder(m_dir->path());
    QVERIFY(!d.checkIsNeedTipsWrite());
}

void TestAppraisal::classmates_data()
{
    QTest::addColumn<int>("maxMember");
    QTest::addColumn<bool>("classmates");
    QTest::newRow("alone") << 1 << false;
    QTest::newRow("two") << 2 << true;
    QTest::newRow("none given") << 0 << false;
}

void TestAppraisal::classmates()
{
    QFETCH(int, maxMember);
    QFETCH(bool, classmates);
    AppraisalDetail &d = *m_detail;
    // Starts from the opposite value, so a call that leaves the flag alone fails.
    d.isHaveClassmateRating = !classmates;
    d.setOnClassTime(QStringLiteral("ignored"), maxMember);
    QCOMPARE(d.isHaveClassmateRating, classmates);
}

// The first flag is the state right after the call, the second the state once the time has passed.
void TestAppraisal::countdown_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<bool>("atOnce");
    QTest::addColumn<bool>("later");
    QTest::newRow("zero") << 0.0 << true << true;
    QTest::newRow("negative") << -5.0 << true << true;
    QTest::newRow("one second") << 1.0 << false << true;
    // This input must neither show the prompt nor start a count.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << false << false;
}

void TestAppraisal::countdown()
{
    QFETCH(double, seconds);
    QFETCH(bool, atOnce);
    QFETCH(bool, later);
    AppraisalTipsCountdown count;
    count.setTipsTimeSec(seconds);
    QCOMPARE(count.canShowTips(), atOnce);
    if (later && !atOnce) {
        QVERIFY(count.isCounting());
        // Polls for up to five seconds, which leaves a slow machine room beyond the one second
        // counted.
        QTRY_VERIFY_WITH_TIMEOUT(count.canShowTips(), 5000);
        QVERIFY(!count.isCounting());
    } else {
        // Waits longer than the one-second count, so a count wrongly started for such input would
        // have ended and been noticed.
        QTest::qWait(1200);
        QCOMPARE(count.canShowTips(), later);
        QVERIFY(!count.isCounting());
    }
}

void TestAppraisal::newEntryReplacesRunningCount()
{
    AppraisalTipsCountdown count;
    count.setTipsTimeSec(1);
    count.setTipsTimeSec(600);
    // By now the first count of one second would have run out; only the 600-second one may still
    // be running.
    QTest::qWait(1500);
    QVERIFY(!count.canShowTips());
    QVERIFY(count.isCounting());
    // Zero makes the prompt due at once and must also stop the running count.
    count.setTipsTimeSec(0);
    QVERIFY(count.canShowTips());
    QVERIFY(!count.isCounting());
}

QTEST_MAIN(TestAppraisal)
#include "tst_appraisal.moc"
