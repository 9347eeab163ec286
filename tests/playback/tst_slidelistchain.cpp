// Where a replayed class's slide list is looked for: the candidates in order for ordinary and
// meeting rooms (list request and slide folder), the end of the chain, and the list replies.
#include "features/playback/core/SlideListChain.h"

#include <QtTest>

class TestSlideListChain : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void candidates_data();
    void candidates();
    void chainEnds_data();
    void chainEnds();
    void unsafeIds();
    void replies_data();
    void replies();
};

namespace {
const SlideListChain::Hosts hosts{QStringLiteral("http://pb.test"), QStringLiteral("http://web.test")};

SlideListChain::Ids ids(bool meeting)
{
    return {meeting ? QStringLiteral("meeting000x") : QStringLiteral("room7"), QStringLiteral("20261230123"),
            QStringLiteral("ACME"), meeting, false};
}
} // namespace

void TestSlideListChain::candidates_data()
{
    QTest::addColumn<bool>("meeting");
    QTest::addColumn<int>("attempt");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("folder");
    const QString own = QStringLiteral("room7_20261230123");
    const auto req = [](const QString &base, const QString &root, const QString &folder) -> QString {
        return base + QLatin1Char('/') + root + QStringLiteral("/php/listFiles.php?filepath=") + folder +
               QStringLiteral("&dir=202612&rnd=77");
    };
    const QString pb = QStringLiteral("http://pb.test"), web = QStringLiteral("http://web.test");
    QTest::newRow("ordinary 0 mr4") << false << 0 << req(pb, "mr4", own) << QString(pb + "/mr4/202612/" + own + "/");
    QTest::newRow("ordinary 1 mr3") << false << 1 << req(pb, "mr3", own) << QString(pb + "/mr3/202612/" + own + "/");
    QTest::newRow("ordinary 2 mr2") << false << 2 << req(pb, "mr2", own) << QString(pb + "/mr2/202612/" + own + "/");
    QTest::newRow("ordinary 3 mr1") << false << 3 << req(pb, "mr1", own) << QString(pb + "/mr1/202612/" + own + "/");
    QTest::newRow("ordinary 4 mr") << false << 4 << req(pb, "mr", own) << QString(pb + "/mr/202612/" + own + "/");
    QTest::newRow("ordinary 5 materials") << false << 5 << req(web, "materials", own)
                                          << QString(web + "/materials/" + own + "/");
    const QString mOwn = QStringLiteral("meeting000x_20261230123"), mStatus = QStringLiteral("ACMEmeeting000x");
    QTest::newRow("meeting 0 mr4 own") << true << 0 << req(pb, "mr4", mOwn) << QString(pb + "/mr4/202612/" + mOwn + "/");
    QTest::newRow("meeting 1 mr4 status") << true << 1 << req(pb, "mr4", mStatus)
                                          << QString(pb + "/mr4/202612/" + mStatus + "/");
    QTest::newRow("meeting 5 mr2 status") << true << 5 << req(pb, "mr2", mStatus)
                                          << QString(pb + "/mr2/202612/" + mStatus + "/");
    QTest::newRow("meeting 8 mr own") << true << 8 << req(pb, "mr", mOwn) << QString(pb + "/mr/202612/" + mOwn + "/");
    QTest::newRow("meeting 11 materials status") << true << 11 << req(web, "materials", mStatus)
                                                 << QString(web + "/materials/" + mStatus + "/");
}

void TestSlideListChain::candidates()
{
    QFETCH(bool, meeting);
    QFETCH(int, attempt);
    SlideListChain chain;
    chain.start(ids(meeting), hosts);
    for (int i = 0; i < attempt; ++i)
        QVERIFY(chain.advance());
    QCOMPARE(chain.attempt(), attempt);
    QFETCH(QString, request);
    QFETCH(QString, folder);
    QCOMPARE(chain.requestUrl(77), request);
    QCOMPARE(chain.slideFolderUrl(), folder);
}

void TestSlideListChain::chainEnds_data()
{
    QTest::addColumn<bool>("meeting");
    QTest::addColumn<int>("requests");
    QTest::newRow("ordinary: six") << false << 6;
    QTest::newRow("meeting: twelve") << true << 12;
}

void TestSlideListChain::chainEnds()
{
    QFETCH(bool, meeting);
    QFETCH(int, requests);
    SlideListChain chain;
    chain.start(ids(meeting), hosts);
    QSet<QString> asked{chain.requestUrl(1)};
    int n = 1;
    while (chain.advance()) {
        asked.insert(chain.requestUrl(1));
        ++n;
    }
    QCOMPARE(n, requests);
    // Each candidate is another request.
    QCOMPARE(int(asked.size()), requests);
    QVERIFY(!chain.advance());
    // A new recording starts at the first candidate again.
    chain.start(ids(meeting), hosts);
    QCOMPARE(chain.attempt(), 0);
}

void TestSlideListChain::unsafeIds()
{
    SlideListChain chain;
    chain.start({QStringLiteral("room/../x"), QStringLiteral("2026"), {}, false, false}, hosts);
    QVERIFY(!chain.valid());
    chain.start({QStringLiteral("room7"), QStringLiteral("2026&rnd=1"), {}, false, false}, hosts);
    QVERIFY(!chain.valid());
    chain.start(ids(false), hosts);
    QVERIFY(chain.valid());
}

void TestSlideListChain::replies_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("directory");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<bool>>("kept");
    QTest::newRow("no directory") << QByteArray("<?xml version=\"1.0\"?><nofolder/>") << false << QStringList()
                                  << QList<bool>();
    QTest::newRow("not xml") << QByteArray("Not Found") << false << QStringList() << QList<bool>();
    QTest::newRow("empty directory") << QByteArray("<directory/>") << true << QStringList() << QList<bool>();
    QTest::newRow("one file") << QByteArray(R"(<directory><file name="a.png" size="10"/></directory>)") << true
                              << QStringList{"a.png"} << QList<bool>{true};
    QTest::newRow("Thumbs.db between two slides")
        << QByteArray(R"(<directory><file name="a.png" size="1"/><file name="Thumbs.db" size="2"/>)"
                      R"(<file name="b.png" size="3"/></directory>)")
        << true << QStringList{"a.png", "Thumbs.db", "b.png"} << QList<bool>{true, false, true};
    QTest::newRow("child elements") << QByteArray("<directory><file><name>c.png</name><size>5</size></file></directory>")
                                    << true << QStringList{"c.png"} << QList<bool>{true};
    QTest::newRow("names that leave the folder")
        << QByteArray(R"(<directory><file name="../x.png"/><file name="a/b.png"/><file name="ok.png"/></directory>)")
        << true << QStringList{"../x.png", "a/b.png", "ok.png"} << QList<bool>{false, false, true};
}

void TestSlideListChain::replies()
{
    QFETCH(QByteArray, xml);
    QFETCH(bool, directory);
    QFETCH(QStringList, names);
    QFETCH(QList<bool>, kept);
    const SlideListChain::Listing l = SlideListChain::readReply(xml);
    QCOMPARE(l.directory, directory);
    QStringList gotNames;
    QList<bool> gotKept;
    for (const auto &f : l.files) {
        gotNames.append(f.name);
        gotKept.append(f.kept);
    }
    QCOMPARE(gotNames, names);
    QCOMPARE(gotKept, kept);
}

QTEST_GUILESS_MAIN(TestSlideListChain)
#include "tst_slidelistchain.moc"
