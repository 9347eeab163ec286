// A picture control drawn ahead on a helper thread shows the pixels it shows when drawn at its
// paint, also when its size or scale changed in between.
#include "widgets/Picture.h"

#include <QImage>
#include <QTest>

static void initPackedFiles()
{
    Q_INIT_RESOURCE(lumora);
}

class TestPicture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initPackedFiles(); }
    void drawnAheadLooksTheSame_data();
    void drawnAheadLooksTheSame();
};

void TestPicture::drawnAheadLooksTheSame_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("ahead"); // its size and scale when drawn ahead
    QTest::addColumn<double>("aheadScale");
    QTest::addColumn<QSize>("shown"); // its size and scale when painted
    QTest::addColumn<double>("shownScale");
    const QString banner = QStringLiteral("homeBanner");
    const QString topic = QStringLiteral("topicBook");
    QTest::newRow("banner, as drawn ahead") << banner << QSize(360, 200) << 1.0 << QSize(360, 200) << 1.0;
    QTest::newRow("logo, as drawn ahead")
        << QStringLiteral("iconLogoMestrel") << QSize(128, 32) << 1.0 << QSize(128, 32) << 1.0;
    QTest::newRow("topic, as drawn ahead") << topic << QSize(151, 97) << 0.6 << QSize(151, 97) << 0.6;
    QTest::newRow("topic, resized since") << topic << QSize(150, 150) << 0.6 << QSize(180, 120) << 0.6;
    QTest::newRow("topic, scaled since") << topic << QSize(150, 150) << 1.0 << QSize(150, 150) << 0.5;
}

void TestPicture::drawnAheadLooksTheSame()
{
    QFETCH(QString, name);
    QFETCH(QSize, ahead);
    QFETCH(double, aheadScale);
    QFETCH(QSize, shown);
    QFETCH(double, shownScale);
    const auto look = [&](bool drawnAhead) {
        Picture picture;
        picture.setPicture(name);
        picture.resize(ahead);
        picture.setScale(aheadScale);
        if (drawnAhead)
            picture.prerender();
        picture.resize(shown);
        picture.setScale(shownScale);
        return picture.grab().toImage();
    };
    const QImage atPaint = look(false);
    const QImage drawnAhead = look(true);
    QCOMPARE(atPaint.size(), shown);
    // The picture is there: some of its pixels are not transparent.
    int covered = 0;
    for (int y = 0; y < atPaint.height(); ++y) {
        for (int x = 0; x < atPaint.width(); ++x)
            covered += qAlpha(atPaint.pixel(x, y)) != 0;
    }
    QVERIFY(covered > atPaint.width() * atPaint.height() / 10);
    QVERIFY(drawnAhead == atPaint);
}

QTEST_MAIN(TestPicture)
#include "tst_picture.moc"
