#include "LocalService.h"
#include "SignInWorld.h"

#include "core/KavantConstants.h"
#include "core/config/EditionSettings.h"
#include "core/model/KavantModelLocator.h"
#include "core/platform/Platform.h"
#include "core/store/PlainStore.h"
#include "features/classroom/ClassroomController.h"
#include "features/help/FeedbackForm.h"
#include "features/help/HelpController.h"
#include "features/help/SelfTest.h"
#include "features/lessons/LessonsController.h"
#include "testing/VisibleTexts.h"
#include "ui/ClassViewToggles.h"
#include "ui/Lumora.h"
#include "ui/ScreenMetrics.h"
#include "ui/dialogs/AlertForm.h"
#include "widgets/ButtonSkins.h"
#include "widgets/LumoraStyle.h"
#include "widgets/Picture.h"
#include "widgets/SliderSkins.h"
#include "widgets/TapLabel.h"
#include "widgets/TileGroup.h"
#include "widgets/VideoDisplay.h"
#include "widgets/VideoSurface.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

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
    // A signed-in member's pages at both sizes in both languages: the main pane shows, no
    // control is cut, every button wears a skin and every text comes from the bundle.
    void memberPagesLookRight_data();
    void memberPagesLookRight();
    void windowFillsAPhoneScreen_data();
    void windowFillsAPhoneScreen();
    void pagesFollowTheWindow();
    void memberAreaBannerAndTiles();
    void picturesKeepTheirOwnSize();
    void layoutSettingsTakeEffect();
    void newBundleRebuildsChatRecipients();
    void classCanBeLeftPastTheFeedbackMinute_data();
    void classCanBeLeftPastTheFeedbackMinute();
    void recordingWithoutPlaybackSaysSo();
    void selfTestButtonAnswers();

private:
    // The settings of a shell of that screen size talking to the local service; the bootstrap
    // file it reads, empty on failure. Before the shell is made.
    QString prepareShell(QTemporaryDir &dir, QSize screen);
    // Starts the shell with its bundle in that language.
    bool startShell(Lumora &app, const QString &bootstrap, QSize screen, int langId);

    // A member of the fixtures signed in, at that screen size and in that language.
    std::unique_ptr<Lumora> signedIn(QSize screen, int langId,
                                     const QString &account = QStringLiteral("amy.normal@lumora.test"));

    LocalService m_service;
    SignInWorld m_world;
};

void TestLayout::initTestCase()
{
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    QString error;
    QVERIFY2(m_world.startPeers(&error), qPrintable(error));
}

void TestLayout::cleanupTestCase()
{
    m_world.stopPeers();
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
        // The first visit's help picture lies over the class until it is tapped away.
        if (page == K::MOBILE_PAGE_KAVANT) {
            QWidget *help = app.findChild<QWidget *>(QStringLiteral("imgHelpPage"));
            QVERIFY(help && help->isVisible());
            QTest::mouseClick(help, Qt::LeftButton);
            QVERIFY(!help->isVisible());
        }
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
        app.toggles().switchWBChatForPhone(); // the video side of the pane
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
    c.participants().showMainVideo(host, false);
    const QStringList attendees{QStringLiteral("Amy~2"), QStringLiteral("Ben~3")};
    for (const QString &name : attendees)
        c.participants().tileWebconf()->addTile(tile(name, false));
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
    for (VideoDisplay *t : c.participants().tileWebconf()->tiles()) {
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

std::unique_ptr<Lumora> TestLayout::signedIn(QSize screen, int langId, const QString &account)
{
    m_world.resetWorld();
    auto app = m_world.startApp(screen);
    if (!app)
        return nullptr;
    if (!SignInSteps::signIn(*app, account, LocalService::fixturePassword(account)))
        return nullptr;
    app->closeAlertForm();
    if (langId != app->currentLangId) {
        QSignalSpy labels(app.get(), &Lumora::labelsUpdated);
        app->loadResourceBundle(langId);
        if (!labels.wait(10000))
            return nullptr;
    }
    return app;
}

// Visible controls whose text does not fit them, or that reach out of their parent (a scrolled
// part apart).
static QStringList clippedControls(QWidget *root)
{
    QStringList bad;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(root) || w->width() <= 0 || w->height() <= 0 || w->isWindow())
            continue;
        const QString name = VisibleTexts::nameOf(w);
        if (auto *l = qobject_cast<QLabel *>(w); l && l->pixmap().isNull() && !l->text().isEmpty()) {
            const QRect room = l->contentsRect();
            if (l->wordWrap() ? l->heightForWidth(l->width()) > l->height() + 2
                              : l->fontMetrics().horizontalAdvance(l->text()) > room.width() + 2)
                bad << name + QStringLiteral(" cuts \"") + l->text() + QLatin1Char('"');
        } else if (auto *b = qobject_cast<QAbstractButton *>(w); b && !b->text().isEmpty()) {
            if (b->fontMetrics().horizontalAdvance(b->text()) > b->width())
                bad << name + QStringLiteral(" cuts \"") + b->text() + QLatin1Char('"');
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            // The line of text with the padding and frame around it.
            if (e->minimumSizeHint().height() > e->height() + 1)
                bad << name + QStringLiteral(" is lower than its text");
        }
        QWidget *parent = w->parentWidget();
        if (!parent || parent == root)
            continue;
        bool scrolled = false;
        for (QWidget *a = parent; a && a != root; a = a->parentWidget())
            scrolled = scrolled || qobject_cast<QAbstractScrollArea *>(a);
        if (!scrolled && !parent->rect().adjusted(-1, -1, 1, 1).contains(w->geometry()))
            bad << name + QStringLiteral(" reaches out of ") + VisibleTexts::nameOf(parent);
    }
    return bad;
}

// Visible buttons and sliders drawn plainly by the desktop style instead of the app's skins.
static QStringList unskinnedControls(QWidget *root)
{
    QStringList bad;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(root) || w->width() <= 0 || w->height() <= 0)
            continue;
        if (auto *b = qobject_cast<QPushButton *>(w)) {
            // The primary buttons wear the application's style sheet, a few (the day chips) a
            // sheet of their own.
            if (!b->findChild<ButtonSkin *>(QString(), Qt::FindDirectChildrenOnly) &&
                b->property("role").toString() != QLatin1String("primary") && b->styleSheet().isEmpty())
                bad << VisibleTexts::nameOf(w);
        } else if (auto *sl = qobject_cast<QSlider *>(w)) {
            if (!sl->findChild<HSliderSkinBase *>(QString(), Qt::FindDirectChildrenOnly))
                bad << VisibleTexts::nameOf(w);
        }
    }
    return bad;
}

// Picture buttons that say nothing: no text and no tool tip.
static QStringList mutePictureButtons(QWidget *root)
{
    QStringList bad;
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>()) {
        if (b->isVisibleTo(root) && b->width() > 0 && b->text().isEmpty() && b->toolTip().isEmpty())
            bad << VisibleTexts::nameOf(b);
    }
    return bad;
}

void TestLayout::memberPagesLookRight_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("langId");
    QTest::addColumn<int>("page");
    for (const QSize s : {QSize(1080, 1920), QSize(720, 1280)})
        for (int lang : {1, 3})
            for (int page : {K::MOBILE_PAGE_MEMBER_AREA, K::MOBILE_PAGE_ZS_STUDY_PLAN, K::MOBILE_PAGE_KAVANT})
                QTest::addRow("%dx%d-%s-page%d", s.width(), s.height(), lang == 1 ? "en" : "zh", page)
                    << s << lang << page;
}

void TestLayout::memberPagesLookRight()
{
    QFETCH(QSize, screen);
    QFETCH(int, langId);
    QFETCH(int, page);
    auto app = signedIn(screen, langId);
    QVERIFY(app);
    app->gotoMobilePage(page);
    app->closeAlertForm();
    QCOMPARE(app->curMobilePage, page);
    QStringList data{app->getUserDisplayVersion(), app->ui.lblLoginUsername->text()};
    QWidget *pane = nullptr;
    if (page == K::MOBILE_PAGE_KAVANT) {
        // The class login has nothing to log in to here: what stays is the page as it opens.
        QTest::qWait(300);
        app->closeAlertForm();
        app->removeSpinner();
        // The consultant in the main video, a classmate in the tiles.
        ClassroomController &c = app->classroom();
        auto *host = new VideoDisplay;
        host->userName = QStringLiteral("Teacher Tom~1");
        host->displayName = QStringLiteral("Teacher Tom");
        host->isPresenter = host->hasCamera = true;
        host->connect();
        c.participants().showMainVideo(host, false);
        auto *mate = new VideoDisplay;
        mate->userName = QStringLiteral("Ben~2");
        mate->displayName = QStringLiteral("Ben");
        mate->connect();
        c.participants().tileWebconf()->addTile(mate);
        data << QStringLiteral("Teacher Tom") << QStringLiteral("Ben");
        QTRY_VERIFY_WITH_TIMEOUT(host->isVisible(), 5000);
        // The main pane is the video and the participants, not the chat.
        QVERIFY2(app->ui.cvsOuterVideo->isVisible() && !app->ui.pnlChat->isVisible(),
                 "the class opened on the chat pane");
        pane = app->findChild<QWidget *>(QStringLiteral("participantPanel"));
        QVERIFY(pane && pane->isVisible());
        QVERIFY(app->ui.pnlMainVideo->isVisible() &&
                app->ui.pnlMainVideo->height() > qRound(100 * Lumora::dpiRate));
    } else if (page == K::MOBILE_PAGE_MEMBER_AREA) {
        pane = app->ui.gridMemberArea;
        QTRY_VERIFY(pane->isVisible());
    } else {
        pane = app->ui.vboxStudyPlan;
        QTRY_VERIFY_WITH_TIMEOUT(!app->ui.pnlSpinner->isVisible(), 10000);
        QVERIFY(pane->isVisible());
    }
    QApplication::processEvents();
    // Something is shown in the main pane: a text or a picture.
    bool shows = false;
    for (QWidget *w : pane->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->height() <= 0)
            continue;
        auto *l = qobject_cast<QLabel *>(w);
        shows = shows || (l && !l->text().isEmpty()) || qobject_cast<Picture *>(w) ||
                qobject_cast<VideoDisplay *>(w) || qobject_cast<QAbstractButton *>(w);
    }
    QVERIFY2(shows, "an empty main pane");

    QWidget *shownPage =
        app->pageContainer(page == K::MOBILE_PAGE_ZS_STUDY_PLAN ? K::MOBILE_PAGE_ZS_STUDY_PLAN : page);
    if (!shownPage)
        shownPage = page == K::MOBILE_PAGE_KAVANT ? app->ui.vboxKavant : pane;
    QList<QWidget *> parts{shownPage, app->ui.hboxMenuBar};
    for (QWidget *part : std::as_const(parts)) {
        const QStringList cut = clippedControls(part);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u"; ")));
        const QStringList plain = unskinnedControls(part);
        QVERIFY2(plain.isEmpty(), qPrintable(QStringLiteral("not skinned: ") + plain.join(u", ")));
        const QStringList mute = mutePictureButtons(part);
        QVERIFY2(mute.isEmpty(), qPrintable(QStringLiteral("no tip or label: ") + mute.join(u", ")));
        const QStringList foreign =
            VisibleTexts::foreign(VisibleTexts::collect(part), app->model->bundle.toObject(), data);
        QVERIFY2(foreign.isEmpty(),
                 qPrintable(QStringLiteral("not from the bundle: ") + foreign.join(u"; ")));
    }
    const QStringList bad = outside(*app);
    QVERIFY2(bad.isEmpty(), qPrintable(bad.join(u"; ")));
    const QString shots = qEnvironmentVariable("LUMORA_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        app->grab().save(shots + QStringLiteral("/member-") + QString::fromLatin1(QTest::currentDataTag()) +
                         QStringLiteral(".png"));
    if (page != K::MOBILE_PAGE_KAVANT)
        return;
    // The other side of the class pane, the chat, speaks the bundle too, and its input is whole.
    app->toggles().switchWBChatForPhone();
    QTRY_VERIFY(app->ui.pnlChat->isVisible());
    QApplication::processEvents();
    const QStringList chatCut = clippedControls(app->ui.vboxKavant);
    QVERIFY2(chatCut.isEmpty(), qPrintable(chatCut.join(u"; ")));
    const QStringList chatForeign =
        VisibleTexts::foreign(VisibleTexts::collect(app->ui.vboxKavant), app->model->bundle.toObject(), data);
    QVERIFY2(chatForeign.isEmpty(),
             qPrintable(QStringLiteral("not from the bundle: ") + chatForeign.join(u"; ")));
    const QStringList chatPlain = unskinnedControls(app->ui.vboxKavant);
    QVERIFY2(chatPlain.isEmpty(), qPrintable(QStringLiteral("not skinned: ") + chatPlain.join(u", ")));
    if (!shots.isEmpty())
        app->grab().save(shots + QStringLiteral("/chat-") + QString::fromLatin1(QTest::currentDataTag()) +
                         QStringLiteral(".png"));
}

void TestLayout::windowFillsAPhoneScreen_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("window");
    QTest::newRow("phone screen: all of it") << QString() << QSize(1080, 1920) << QSize(1080, 1920);
    QTest::newRow("small phone screen") << QString() << QSize(720, 1280) << QSize(720, 1280);
    QTest::newRow("desktop: a phone that fits") << QString() << QSize(1920, 1080) << QSize(573, 1020);
    QTest::newRow("tall desktop: 720 x 1280") << QString() << QSize(2560, 1440) << QSize(720, 1280);
    QTest::newRow("named screen") << QStringLiteral("800x1280") << QSize(1080, 1920) << QSize(800, 1280);
    QTest::newRow("no screen") << QString() << QSize() << QSize(720, 1280);
}

void TestLayout::windowFillsAPhoneScreen()
{
    QFETCH(QString, option);
    QFETCH(QSize, available);
    QFETCH(QSize, window);
    QCOMPARE(ScreenMetrics::startWindowSize(option, available), window);
}

// The window resized after start-up: every page and bar takes the window's width, and the
// member area's tiles spread across it.
void TestLayout::pagesFollowTheWindow()
{
    auto app = signedIn(QSize(720, 1280), 3);
    QVERIFY(app);
    app->gotoMobilePage(K::MOBILE_PAGE_MEMBER_AREA);
    app->closeAlertForm();
    app->resize(1080, 1920);
    QApplication::processEvents();
    QTRY_COMPARE(app->ui.vboxMemberArea->width(), 1080);
    QCOMPARE(app->ui.hboxMenuBar->width(), 1080);
    QTRY_VERIFY(app->ui.gridMemberArea->width() > 1080 * 8 / 10);
    QVERIFY(app->ui.img1on1->width() > 1080 * 3 / 10);
    app->gotoMobilePage(K::MOBILE_PAGE_KAVANT);
    app->closeAlertForm();
    app->removeSpinner();
    QTRY_COMPARE(app->ui.vboxKavant->width(), 1080);
    QTRY_VERIFY(app->ui.cvsOuterVideo->width() > 1080 * 8 / 10 || app->ui.whiteboard->isVisible());
}

// The signed-in banner names the member; the two labels of the tiles are in their tiles.
void TestLayout::memberAreaBannerAndTiles()
{
    auto app = signedIn(QSize(720, 1280), 3);
    QVERIFY(app);
    app->gotoMobilePage(K::MOBILE_PAGE_MEMBER_AREA);
    app->closeAlertForm();
    QCOMPARE(app->ui.imgMemberArea->pictureName(), QStringLiteral("iconMestrelGirl2"));
    QVERIFY(app->ui.imgMemberArea->hasPicture());
    auto *name = app->ui.imgMemberArea->findChild<QLabel *>(QStringLiteral("lblMemberAreaName"));
    QVERIFY(name && name->isVisible());
    QCOMPARE(name->text(), QStringLiteral("amy.normal"));
    // No line of text under the grid: the live broadcast title and the small-class reminder
    // belong to their tiles.
    const QRect grid(app->ui.gridMemberArea->mapTo(app.get(), QPoint(0, 0)), app->ui.gridMemberArea->size());
    for (QLabel *l : app->ui.vboxMemberArea->findChildren<QLabel *>()) {
        if (!l->isVisible() || l->text().isEmpty() || l == app->ui.lblVersionMember)
            continue;
        const QRect r(l->mapTo(app.get(), QPoint(0, 0)), l->size());
        QVERIFY2(r.top() < grid.bottom() || r.top() > app->height() - qRound(60 * Lumora::dpiRate),
                 qPrintable(QStringLiteral("a line under the tiles: ") + l->objectName() +
                            QStringLiteral(" ") + l->text()));
    }
    auto *live = app->findChild<QLabel *>(QStringLiteral("lblSSTitle"));
    QVERIFY(live);
    QCOMPARE(live->parentWidget(), app->ui.imgsss);
    QCOMPARE(live->text(), app->bundleText(QStringLiteral("lblSS")));
    auto *reminder = app->findChild<QLabel *>(QStringLiteral("lblZestraSession1ToMReminder"));
    QVERIFY(reminder);
    QCOMPARE(reminder->parentWidget(), app->ui.img1on61);
    QVERIFY(reminder->isVisible()); // the Chinese bundle has a reminder
}

// Start-up's stored layout settings are what the screen shows.
void TestLayout::layoutSettingsTakeEffect()
{
    auto app = signedIn(QSize(1080, 1920), 3);
    QVERIFY(app);
    const double dpi = Lumora::dpiRate;
    const double phone = dpi * Lumora::boardRatePhone;
    // The application's font, the Chinese start-up language's size at the phone scale, on the
    // controls inside the pages (a home tile's caption) and on the tool tips.
    QCOMPARE(QApplication::font().pixelSize(), qRound(11.5 * phone));
    QCOMPARE(QToolTip::font().pixelSize(), qRound(11.5 * phone));
    app->gotoMobilePage(K::MOBILE_PAGE_HOME);
    auto *caption = app->findChild<QLabel *>(QStringLiteral("tileTopicBookCaption"));
    QVERIFY(caption);
    QTRY_VERIFY(caption->isVisible());
    caption->ensurePolished();
    QVERIFY2(qAbs(QFontInfo(caption->font()).pixelSize() - qRound(11.5 * phone)) <= 1,
             qPrintable(QString::number(QFontInfo(caption->font()).pixelSize())));
    // Each square button's picture at its scale; the help button's double-resolution one at half.
    QCOMPARE(app->ui.btnGoBack->iconSize().width(), qRound(22 * phone));
    QCOMPARE(app->ui.btnHelp->iconSize().width(), qRound(44 * 0.5 * phone));
    QVERIFY(!app->ui.btnHelp->icon().isNull());
    // The library's grid, built later, keeps start-up's gaps.
    app->initAmbrel();
    auto *grid = qobject_cast<QGridLayout *>(app->ui.tileMainRecording->layout());
    QVERIFY(grid);
    QApplication::processEvents();
    QCOMPARE(grid->horizontalSpacing(), int(2 * dpi));
    QCOMPARE(grid->verticalSpacing(), int(2 * dpi));
    // The participant list's rows: the online grid's row height, never under a line of text.
    auto *list = app->findChild<QListView *>(QStringLiteral("participantList"));
    QVERIFY(list);
    QVERIFY(list->styleSheet().contains(QStringLiteral("height:")));
}

// A bundle coming in gives the chat recipients the new language's labels.
void TestLayout::newBundleRebuildsChatRecipients()
{
    auto app = signedIn(QSize(720, 1280), 3);
    QVERIFY(app);
    ClassroomController &c = app->classroom();
    c.permissionToChat = true;
    c.participants().reloadChatUserList();
    QVERIFY(!c.chatUserList.isEmpty());
    QCOMPARE(c.chatUserList.first().label, app->bundleText(QStringLiteral("lblEveryone")));
    const QString chinese = c.chatUserList.first().label;
    QSignalSpy labels(app.get(), &Lumora::labelsUpdated);
    app->loadResourceBundle(1);
    QVERIFY(labels.wait(10000));
    QCOMPARE(c.chatUserList.first().label, QStringLiteral("Everyone"));
    QVERIFY(chinese != QLatin1String("Everyone"));
}

void TestLayout::classCanBeLeftPastTheFeedbackMinute_data()
{
    QTest::addColumn<bool>("back");
    QTest::newRow("back button") << true;
    QTest::newRow("home exit") << false;
}

// Past a short session's feedback minute, leaving offers the feedback form instead; its OK sends
// the evaluation and takes the member home, so the class can always be left.
void TestLayout::classCanBeLeftPastTheFeedbackMinute()
{
    QFETCH(bool, back);
    auto app = signedIn(QSize(720, 1280), 3);
    QVERIFY(app);
    app->gotoMobilePage(K::MOBILE_PAGE_KAVANT);
    QTest::qWait(200);
    app->closeAlertForm();
    app->removeSpinner();
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_KAVANT);
    app->classroom().isShortSession = true;
    app->showFeedbackForBackBtn = true;
    app->feedbackFilled = false;
    if (back)
        app->backToMobilePage();
    else
        app->gotoMobilePage(K::MOBILE_PAGE_HOME);
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_KAVANT);
    FeedbackForm *form = app->help().feedbackForm();
    QVERIFY(form);
    QTRY_VERIFY(form->isVisible());
    QCOMPARE(form->lblTeachingQ->text(), app->bundleText(QStringLiteral("lblConQ")));
    QCOMPARE(form->btnSend->text(), app->bundleText(QStringLiteral("btnOK")));
    QTest::mouseClick(form->btnSend, Qt::LeftButton);
    QVERIFY(!form->isVisible());
    QVERIFY(app->feedbackFilled);
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_HOME);
    QVERIFY(app->ui.hboxMainMenu->isVisible());
}

// A review or library recording opens its playback page in playback mode.
void TestLayout::recordingWithoutPlaybackSaysSo()
{
    auto app = signedIn(QSize(720, 1280), 3);
    QVERIFY(app);
    QVERIFY(app->neighbours.toReviewClass);
    QVERIFY(app->neighbours.gotoRecording);
    app->gotoMobilePage(K::MOBILE_PAGE_MEMBER_AREA);
    app->closeAlertForm();
    app->lessons().playRecording(QStringLiteral("_recording_room1_2_3"), LessonsController::RecordingSource::Review);
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_REVIEW_VIDEO);
    QVERIFY(app->isPlayback);
    QCOMPARE(app->classroom().recordingFileName, QStringLiteral("_recording_room1_2_3"));
    app->gotoMobilePage(K::MOBILE_PAGE_MEMBER_AREA);
    QVERIFY(!app->isPlayback);
    app->lessons().playRecording(QStringLiteral("_recording_room1_2_3"), LessonsController::RecordingSource::Library);
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_RECORDING);
    QVERIFY(app->isPlayback);
    app->gotoMobilePage(K::MOBILE_PAGE_MEMBER_AREA);
}

// The member area's reminder points to the test button, which opens the self-test at its first
// step.
void TestLayout::selfTestButtonAnswers()
{
    auto app = signedIn(QSize(720, 1280), 3);
    QVERIFY(app);
    app->gotoMobilePage(K::MOBILE_PAGE_MEMBER_AREA);
    // A device never tested is reminded.
    QTRY_VERIFY(app->alertMsgForm->isVisible());
    QCOMPARE(app->alertMsgForm->message(), app->bundleText(QStringLiteral("lblTestNotFinish")));
    app->closeAlertForm();
    QVERIFY(app->ui.btnGoTest->isVisible());
    QVERIFY(!app->ui.btnGoTest->toolTip().isEmpty());
    QTest::mouseClick(app->ui.btnGoTest, Qt::LeftButton);
    QTRY_VERIFY(app->help().selfTest().alertDialog() && app->help().selfTest().alertDialog()->isVisible());
    const SelfTestDialog *dialog = app->help().selfTest().alertDialog();
    QCOMPARE(dialog->lblAlert->text(), app->bundleText(QStringLiteral("lblStartTest")));
    QCOMPARE(dialog->alertStep->text(), app->bundleText(QStringLiteral("lblTestStep")).arg(1));
    QVERIFY(!dialog->lblAlert->text().isEmpty());
    QVERIFY(!app->alertMsgForm->isVisible());
}

QTEST_MAIN(TestLayout)
// A picture's size is read from its file without drawing it; every packed picture gets the size
// its renderer gives it, and a picture of no file none.
void TestLayout::picturesKeepTheirOwnSize()
{
    const QStringList files = QDir(QStringLiteral(":/pictures")).entryList({QStringLiteral("*.svg")});
    QVERIFY(files.size() > 20);
    for (const QString &file : files) {
        Picture p;
        p.setPicture(file.chopped(4));
        const QSize own = QSvgRenderer(QStringLiteral(":/pictures/") + file).defaultSize();
        QVERIFY2(own.isValid(), qPrintable(file));
        QCOMPARE(p.sizeHint(), own);
    }
    Picture none;
    none.setPicture(QStringLiteral("noSuchPicture"));
    QCOMPARE(none.sizeHint(), QSize(0, 0));
    QVERIFY(!none.hasPicture());
}

#include "tst_layout.moc"
