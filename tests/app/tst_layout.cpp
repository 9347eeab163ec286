#include "LocalService.h"

#include "core/KavantConstants.h"
#include "core/config/EditionSettings.h"
#include "core/model/KavantModelLocator.h"
#include "core/platform/Platform.h"
#include "core/store/PlainStore.h"
#include "features/classroom/ClassroomController.h"
#include "ui/Lumora.h"
#include "widgets/LumoraStyle.h"
#include "widgets/Picture.h"
#include "widgets/TileGroup.h"
#include "widgets/VideoDisplay.h"
#include "widgets/VideoSurface.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using K = KavantConstants;

class TestLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void pagesFitTheScreen_data();
    void pagesFitTheScreen();
    void classPageLooksRight_data();
    void classPageLooksRight();

private:
    // The settings of a shell of that screen size talking to the local service; the bootstrap
    // file it reads, empty on failure. Before the shell is made.
    QString prepareShell(QTemporaryDir &dir, QSize screen);
    // Starts the shell with its bundle in that language.
    bool startShell(Lumora &app, const QString &bootstrap, QSize screen, int langId);

    LocalService m_service;
};

void TestLayout::initTestCase()
{
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
}

void TestLayout::cleanupTestCase()
{
    m_service.stop();
}

void TestLayout::pagesFitTheScreen_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("langId");
    for (const QSize s : {QSize(1080, 1920), QSize(720, 1280)})
        for (int lang : {1, 3})
            QTest::addRow("%dx%d-%s", s.width(), s.height(), lang == 1 ? "en" : "zh") << s << lang;
}

// Every control on screen lies inside the screen.
static QStringList outside(Lumora &app)
{
    QStringList bad;
    const QRect screen = app.rect();
    const auto widgets = app.findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (!w->isVisibleTo(&app) || w->width() <= 0 || w->height() <= 0 || w->isWindow())
            continue;
        const QRect r(w->mapTo(&app, QPoint(0, 0)), w->size());
        if (!screen.contains(r))
            bad << QStringLiteral("%1 %2,%3 %4x%5")
                       .arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                      : w->objectName())
                       .arg(r.x())
                       .arg(r.y())
                       .arg(r.width())
                       .arg(r.height());
    }
    return bad;
}

// What a control shows as its picture: a packed picture, a label's pixmap or a button's icon.
// Taking it away and putting it back changes no layout until events run.
struct ShownPicture
{
    QWidget *widget;
    std::function<void(bool)> show;
};

static QList<ShownPicture> shownPictures(Lumora &app)
{
    QList<ShownPicture> out;
    const auto widgets = app.findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (!w->isVisibleTo(&app) || w->width() <= 0 || w->height() <= 0 || w->isWindow())
            continue;
        if (auto *p = qobject_cast<Picture *>(w); p && p->hasPicture()) {
            out.append({w, [p, name = p->pictureName()](bool on) { p->setPicture(on ? name : QString()); }});
        } else if (auto *l = qobject_cast<QLabel *>(w); l && !l->pixmap().isNull()) {
            out.append({w, [l, pixmap = l->pixmap()](bool on) { l->setPixmap(on ? pixmap : QPixmap()); }});
        } else if (auto *b = qobject_cast<QAbstractButton *>(w); b && !b->icon().isNull()) {
            out.append({w, [b, icon = b->icon()](bool on) { b->setIcon(on ? icon : QIcon()); }});
        }
    }
    return out;
}

static bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) < 24 && qAbs(qGreen(a) - qGreen(b)) < 24 && qAbs(qBlue(a) - qBlue(b)) < 24;
}

// Every picture on screen stands out from what is behind it: of the pixels it paints, at most
// half may look like the background there. A white mark on a light page fails; a coloured mark
// with a white rim passes.
static QStringList invisiblePictures(Lumora &app)
{
    QStringList bad;
    for (const ShownPicture &pic : shownPictures(app)) {
        QWidget *w = pic.widget;
        const QRect r = QRect(w->mapTo(&app, QPoint(0, 0)), w->size()).intersected(app.rect());
        if (r.isEmpty())
            continue;
        auto alone = [w] {
            QImage img(w->size() * w->devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
            img.setDevicePixelRatio(w->devicePixelRatioF());
            img.fill(Qt::transparent);
            w->render(&img, QPoint(), QRegion(), QWidget::RenderFlags());
            return img;
        };
        const QImage withAlone = alone();
        const QImage with = app.grab(r).toImage().convertToFormat(QImage::Format_RGB32);
        pic.show(false);
        const QImage withoutAlone = alone();
        const QImage without = app.grab(r).toImage().convertToFormat(QImage::Format_RGB32);
        pic.show(true);
        const QPoint offset = r.topLeft() - w->mapTo(&app, QPoint(0, 0));
        int painted = 0;
        int lost = 0;
        for (int y = 0; y < with.height(); ++y) {
            for (int x = 0; x < with.width(); ++x) {
                const QPoint q(x + offset.x(), y + offset.y());
                if (!withAlone.valid(q) || withAlone.pixel(q) == withoutAlone.pixel(q))
                    continue;
                ++painted;
                lost += near(with.pixel(x, y), without.pixel(x, y));
            }
        }
        if (painted > 0 && lost * 2 > painted)
            bad << QStringLiteral("%1: %2 of %3 pixels like the background")
                       .arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                      : w->objectName())
                       .arg(lost)
                       .arg(painted);
    }
    return bad;
}

QString TestLayout::prepareShell(QTemporaryDir &dir, QSize screen)
{
    PlainStore::setFolder(dir.filePath(QStringLiteral("stores")));
    K::resetSettings();
    KavantModelLocator::getInstance()->reset();
    Lumora::dpiRate = 1;
    Lumora::isPhone = false;
    Platform &p = Platform::instance();
    p.resetToHost();
    p.setScreen(screen, 320);
    EditionSettings::Hosts::MESTREL_API_HOST = m_service.host();
    const QString bootstrap = dir.filePath(QStringLiteral("bootstrap.txt"));
    {
        QFile f(bootstrap);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(QByteArrayLiteral("{\"CN_WEB_HOST\": \"") + m_service.host().toUtf8() +
                QByteArrayLiteral("\", \"TEST_MODE\": \"0\"}"));
    }
    return bootstrap;
}

bool TestLayout::startShell(Lumora &app, const QString &bootstrap, QSize screen, int langId)
{
    app.setBootstrapOverride(bootstrap);
    app.resize(screen);
    app.show();
    QSignalSpy configured(&app, &Lumora::configured);
    app.start();
    if (!configured.wait(10000))
        return false;
    if (!QTest::qWaitFor([&app] { return app.model->hasBundle() && !app.bundleLoaded; }, 10000))
        return false;
    if (langId != app.currentLangId) {
        QSignalSpy labels(&app, &Lumora::labelsUpdated);
        app.loadResourceBundle(langId);
        if (!labels.wait(10000))
            return false;
    }
    // Later requests stay on loopback.
    K::LUMORA_API_HOST = m_service.host();
    K::LUMORA_BOOKING_API_HOST = m_service.host() + QStringLiteral("/ReservationAPI");
    return true;
}

void TestLayout::pagesFitTheScreen()
{
    QFETCH(QSize, screen);
    QFETCH(int, langId);

    QTemporaryDir dir;
    const QString bootstrap = prepareShell(dir, screen);
    QVERIFY(!bootstrap.isEmpty());
    Lumora app;
    QVERIFY(startShell(app, bootstrap, screen, langId));
    app.videoThumbNailInfoObj =
        QJsonObject{{"title", "Ordering food in a busy restaurant, with a very long title that must wrap"},
                    {"intro", "Learn the phrases you need to order, ask about dishes and pay the bill."},
                    {"consultName", "Grace Whitfield"}};

    const QString shots = qEnvironmentVariable("LUMORA_SCREENSHOT_DIR");
    const int pages[] = {0,  1,  2,  3,  9,  10, 11, 12, 13, 15, 17, 18,
                         19, 20, 21, 22, 23, 24, 27, 28, 29, 30, 31, -1};
    for (int page : pages) {
        app.closeAlertForm();
        app.gotoMobilePage(page);
        app.closeAlertForm();
        QTest::qWait(20);
        QCOMPARE(app.curMobilePage, page);
        const QStringList bad = outside(app);
        QVERIFY2(bad.isEmpty(), qPrintable(QStringLiteral("page %1: ").arg(page) + bad.join(u"; ")));
        // The home page meets its top bar: no strip of the shell's background between them.
        if (page == K::MOBILE_PAGE_HOME) {
            const int barBottom = app.ui.hboxMenuBar->height();
            const int pageTop = app.ui.hboxMainMenu->y();
            const QRgb brand = QColor(QLatin1String(LumoraStyle::BRAND)).rgb();
            if (pageTop > barBottom) {
                const QImage seam = app.grab(QRect(0, barBottom, app.width(), pageTop - barBottom))
                                        .toImage()
                                        .convertToFormat(QImage::Format_RGB32);
                for (int y = 0; y < seam.height(); ++y)
                    QVERIFY2(near(seam.pixel(seam.width() / 2, y), brand),
                             qPrintable(QStringLiteral("row %1 under the top bar").arg(barBottom + y)));
            }
        }
        const QStringList unseen = invisiblePictures(app);
        QVERIFY2(unseen.isEmpty(), qPrintable(QStringLiteral("page %1: ").arg(page) + unseen.join(u"; ")));
        if (!shots.isEmpty())
            app.grab().save(shots + QStringLiteral("/page%1-").arg(page, 2, 10, QLatin1Char('0')) +
                            QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png"));
    }
}

void TestLayout::classPageLooksRight_data()
{
    pagesFitTheScreen_data();
}

// The live class page with a consultant in the main video and two attendee tiles: the picture
// fills its panel with its aspect kept, one name row right over it carries the presenter-video
// button, the tiles sit in rows at their tile size, and the column has no empty bands.
void TestLayout::classPageLooksRight()
{
    QFETCH(QSize, screen);
    QFETCH(int, langId);

    QTemporaryDir dir;
    const QString bootstrap = prepareShell(dir, screen);
    QVERIFY(!bootstrap.isEmpty());
    Lumora app;
    QVERIFY(startShell(app, bootstrap, screen, langId));
    app.gotoMobilePage(K::MOBILE_PAGE_KAVANT);
    app.closeAlertForm();
    app.removeSpinner();
    if (app.switchWBChatForPhoneFlag)
        app.switchWBChatForPhone(); // the video side of the pane
    const double dpi = Lumora::dpiRate;

    ClassroomController &c = app.classroom();
    const auto tile = [](const QString &name, bool presenter) {
        auto *t = new VideoDisplay;
        t->userName = name;
        t->displayName = name.section(u'~', 0, 0);
        t->isPresenter = presenter;
        t->hasCamera = true;
        t->connect(); // without a connection: the captions only
        QImage picture(320, 240, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        t->video()->showPicture(picture);
        return t;
    };
    VideoDisplay *host = tile(QStringLiteral("Teacher Tom~1"), true);
    c.showMainVideo(host, false);
    const QStringList attendees{QStringLiteral("Amy~2"), QStringLiteral("Ben~3")};
    for (const QString &name : attendees)
        c.tileWebconf()->addTile(tile(name, false));
    QWidget *panel = app.ui.pnlMainVideo;
    QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible() && host->isVisible(), 5000);
    QApplication::processEvents();
    const auto box = [&app](const QWidget *w) { return QRect(w->mapTo(&app, QPoint(0, 0)), w->size()); };

    const QStringList bad = outside(app);
    QVERIFY2(bad.isEmpty(), qPrintable(bad.join(u"; ")));

    // The picture: inside the panel, 4:3, across the whole of its width or its height.
    const QRect shown = box(panel);
    const QRect picture = host->video()->pictureRect().translated(box(host->video()).topLeft());
    QVERIFY2(shown.contains(picture), qPrintable(QStringLiteral("picture %1,%2 %3x%4 outside the panel")
                                                     .arg(picture.x())
                                                     .arg(picture.y())
                                                     .arg(picture.width())
                                                     .arg(picture.height())));
    QVERIFY(qAbs(picture.width() * 3 - picture.height() * 4) <= 8);
    QVERIFY2(picture.width() >= shown.width() * 9 / 10 || picture.height() >= shown.height() * 9 / 10,
             qPrintable(QStringLiteral("picture %1x%2 in a panel of %3x%4")
                            .arg(picture.width())
                            .arg(picture.height())
                            .arg(shown.width())
                            .arg(shown.height())));
    // A camera picture of the column's width, not a strip.
    QVERIFY(picture.height() >= qRound(200 * dpi));

    // The consultant's name once on screen, in the row right over the picture, with the button.
    QList<QLabel *> named;
    for (QLabel *l : app.findChildren<QLabel *>())
        if (l->isVisible() && l->text() == QLatin1String("Teacher Tom"))
            named << l;
    QCOMPARE(named.size(), 1);
    const int near = qRound(8 * dpi);
    const QRect name = box(named.first());
    QVERIFY2(name.bottom() < shown.top() && shown.top() - name.bottom() <= near,
             qPrintable(QStringLiteral("name at %1..%2, panel from %3")
                            .arg(name.top())
                            .arg(name.bottom())
                            .arg(shown.top())));
    auto *button = app.findChild<QPushButton *>(QStringLiteral("btnShowPresenterVideo"));
    QVERIFY(button && button->isVisible());
    const QRect pressed = box(button);
    QVERIFY(pressed.bottom() < shown.top() && shown.top() - pressed.bottom() <= near);
    QVERIFY(pressed.width() <= shown.width() / 2);

    // The tiles: at their tile size, side by side in one row.
    const QSize tileSize(qRound(K::DEFAULT_VIDEO_WIDTH * dpi), qRound(K::DEFAULT_VIDEO_HEIGHT * dpi));
    QList<QRect> tiles;
    for (VideoDisplay *t : c.tileWebconf()->tiles()) {
        QVERIFY(t->isVisible());
        QCOMPARE(t->video()->size(), tileSize);
        tiles << box(t);
    }
    QCOMPARE(tiles.size(), 2);
    QCOMPARE(tiles[0].top(), tiles[1].top());
    QVERIFY(tiles[1].left() > tiles[0].right());
    QVERIFY(tiles[0].top() > shown.bottom());

    // The participant list: every row, and not much more.
    auto *list = app.findChild<QListView *>(QStringLiteral("participantList"));
    QVERIFY(list && list->isVisible());
    const int rows = list->model()->rowCount();
    const int row = qMax(list->sizeHintForRow(0), list->fontMetrics().height());
    QVERIFY(list->height() <= (qMax(rows, 1) + 1) * row + qRound(8 * dpi));

    // The parts of the column follow one another without empty bands.
    QWidget *participants = app.findChild<QWidget *>(QStringLiteral("participantPanel"));
    QVERIFY(participants);
    QList<QRect> parts;
    for (QWidget *w : participants->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (w->isVisible() && w->height() > 0)
            parts << box(w);
    std::sort(parts.begin(), parts.end(), [](const QRect &a, const QRect &b) { return a.top() < b.top(); });
    QVERIFY(parts.size() >= 5);
    int bottom = parts.first().bottom();
    for (const QRect &r : std::as_const(parts)) {
        QVERIFY2(r.top() - bottom <= qRound(12 * dpi),
                 qPrintable(QStringLiteral("an empty band from %1 to %2").arg(bottom).arg(r.top())));
        bottom = qMax(bottom, r.bottom());
    }

    const QString shots = qEnvironmentVariable("LUMORA_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        app.grab().save(shots + QStringLiteral("/class-") + QString::fromLatin1(QTest::currentDataTag()) +
                        QStringLiteral(".png"));
}

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
