#include "LocalService.h"

#include "core/KavantConstants.h"
#include "core/config/EditionSettings.h"
#include "core/model/KavantModelLocator.h"
#include "core/platform/Platform.h"
#include "core/store/PlainStore.h"
#include "ui/Lumora.h"
#include "widgets/LumoraStyle.h"
#include "widgets/Picture.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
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

private:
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

void TestLayout::pagesFitTheScreen()
{
    QFETCH(QSize, screen);
    QFETCH(int, langId);

    QTemporaryDir dir;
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
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArrayLiteral("{\"CN_WEB_HOST\": \"") + m_service.host().toUtf8() +
                QByteArrayLiteral("\", \"TEST_MODE\": \"0\"}"));
    }

    Lumora app;
    app.setBootstrapOverride(bootstrap);
    app.resize(screen);
    app.show();
    QSignalSpy configured(&app, &Lumora::configured);
    app.start();
    QVERIFY(configured.wait(10000));
    QTRY_VERIFY_WITH_TIMEOUT(app.model->hasBundle() && !app.bundleLoaded, 10000);
    if (langId != app.currentLangId) {
        QSignalSpy labels(&app, &Lumora::labelsUpdated);
        app.loadResourceBundle(langId);
        QVERIFY(labels.wait(10000));
    }
    // Later requests stay on loopback.
    K::LUMORA_API_HOST = m_service.host();
    K::LUMORA_BOOKING_API_HOST = m_service.host() + QStringLiteral("/ReservationAPI");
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

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
