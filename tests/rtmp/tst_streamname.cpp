#include "rtmp/StreamName.h"

#include <QTest>

using rtmp::StreamName;

class TestStreamName : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("query");
        QTest::newRow("bare") << "Ann~3"
                              << ""
                              << "Ann~3"
                              << ""
                              << "";
        QTest::newRow("prefix and format") << "flv:Ann~3.flv"
                                           << "flv"
                                           << "Ann~3"
                                           << ".flv"
                                           << "";
        QTest::newRow("recorded folder") << "mp4:room_12/12_presenter.flv"
                                         << "mp4"
                                         << "room_12/12_presenter"
                                         << ".flv"
                                         << "";
        QTest::newRow("query") << "live?token=a:b"
                               << ""
                               << "live"
                               << ""
                               << "token=a:b";
        QTest::newRow("dot in a folder only") << "a.b/c"
                                              << ""
                                              << "a.b/c"
                                              << ""
                                              << "";
        QTest::newRow("tilde name with dot") << "J.~x"
                                             << ""
                                             << "J.~x"
                                             << ""
                                             << "";
    }
    void parse()
    {
        QFETCH(QString, name);
        const StreamName n = StreamName::parse(name);
        QTEST(n.prefix, "prefix");
        QTEST(n.path, "path");
        QTEST(n.suffix, "suffix");
        QTEST(n.query, "query");
    }

    void livePublisherMeetsBarePlayer()
    {
        QCOMPARE(StreamName::parse(QStringLiteral("flv:Ann~3.flv")).key(),
                 StreamName::parse(QStringLiteral("Ann~3")).key());
    }

    void filePath_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("relative"); // empty: refused
        QTest::newRow("plain") << "lesson"
                               << "lesson.flv";
        QTest::newRow("folder") << "flv:r_1/1_presenter.flv"
                                << "r_1/1_presenter.flv";
        QTest::newRow("parent") << "../etc/passwd"
                                << "";
        QTest::newRow("inner parent") << "a/../../x"
                                      << "";
        QTest::newRow("absolute") << "/etc/passwd"
                                  << "";
        QTest::newRow("empty segment") << "a//b"
                                       << "";
        QTest::newRow("backslash") << "a\\..\\b"
                                   << "";
        QTest::newRow("control char") << QStringLiteral("a\nb") << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("query only") << "?x"
                                    << "";
    }
    void filePath()
    {
        QFETCH(QString, name);
        QFETCH(QString, relative);
        const QString root = QStringLiteral("/srv/rec");
        const QString path = StreamName::parse(name).filePath(root);
        QCOMPARE(path, relative.isEmpty() ? QString() : root + QLatin1Char('/') + relative);
    }
};

QTEST_GUILESS_MAIN(TestStreamName)
#include "tst_streamname.moc"
