/*
 * Checks which values the app takes for each edition, first as plain look-ups and then in a
 * running app. The look-ups by app type need no set-up, while those by display edition read host
 * names from shared variables that the test fills first. The last test starts a Lumora, changes
 * its display edition and checks what follows the change and what stays as it was at start-up.
 * Host values stay set after a test, so each test assigns the ones it compares.
 */
#include "core/KavantConstants.h"
#include "core/config/EditionSettings.h"

#include "core/platform/Platform.h"
#include "core/store/PlainStore.h"
#include "ui/Lumora.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace EditionSettings;
using K = KavantConstants;

class TestEdition : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void byAppType_data();
    void byAppType();
    void byDisplayEdition_data();
    void byDisplayEdition();
    void hostsFollowDeployment();
    void displayEditionSwitchWhileRunning();
};

// One row per app type. The values must follow the order and types of the columns above them, and
// the plain literals are stored as QString, which is why the text columns have that type.
void TestEdition::byAppType_data()
{
    QTest::addColumn<int>("appType");
    QTest::addColumn<QString>("siteName");
    QTest::addColumn<QString>("compName");
    QTest::addColumn<bool>("editionTwo");
    QTest::addColumn<int>("langId");
    QTest::addColumn<QString>("bundle");
    QTest::addColumn<QString>("hostKey");
    QTest::addColumn<QString>("phoneKey");
    QTest::addColumn<QString>("productTag");
    QTest::addColumn<QString>("brand");
    QTest::addColumn<int>("vocabBrand");
    QTest::addColumn<QString>("libraryLang");
    // Holds only whether there is a picture at all. Its address depends on a host and is compared
    // in hostsFollowDeployment.
    QTest::addColumn<bool>("hasSpeedTest");
    QTest::addColumn<QString>("helpPicture");
    QTest::addColumn<QString>("gift");

    QTest::newRow("edition one") << K::LUMORA_APP << "quenda"
                                 << "Quenda" << false << 2 << "bundle_zh_TW"
                                 << "WEB_HOST"
                                 << "QuendaPhone"
                                 << "Lumora "
                                 << "quenda" << 1 << "1028" << true << "assets/mobile_phone_meet_Pirel.png"
                                 << "imgGift";
    // The one app type that starts in edition two, and with it the one that takes its bootstrap
    // host from the CN_WEB_HOST key.
    QTest::newRow("edition two") << K::MESTREL_ON_THE_GO_APP << "mestrel"
                                 << "Mestrel" << true << 3 << "bundle_zh_CN"
                                 << "CN_WEB_HOST"
                                 << "MestrelPhone"
                                 << "Mestrel On The Go "
                                 << "mestrel" << 2 << "2052" << true
                                 << "assets/mestrel/mobile_phone_meet_Mestrel.png"
                                 << "imgMestrelGift";
    // A mix of the other two: the product tag is that of edition two, while the host key, device
    // test brand, vocabulary brand, help picture and gift are those of edition one. It has no
    // phone key and no speed-test picture.
    QTest::newRow("edition three") << K::DRAVIK_APP << "dravik"
                                   << "Dravik" << false << 1 << "bundle_en_US"
                                   << "WEB_HOST"
                                   << ""
                                   << "Mestrel On The Go "
                                   << "quenda" << 1 << "1033" << false << "assets/mobile_phone_meet_Pirel.png"
                                   << "imgGift";
}

// QFETCH is needed only for the input. QTEST fetches the expected value itself, from the column
// named in its second argument.
void TestEdition::byAppType()
{
    QFETCH(int, appType);
    const AppTypeValues v = forAppType(appType);
    QTEST(v.siteName, "siteName");
    QTEST(v.compName, "compName");
    QTEST(v.startsInEditionTwo, "editionTwo");
    QTEST(v.startLangId, "langId");
    QTEST(v.startBundle, "bundle");
    QTEST(v.bootstrapHostKey, "hostKey");
    QTEST(v.phoneKey, "phoneKey");
    QTEST(v.productTag, "productTag");
    QTEST(v.deviceTestBrand, "brand");
    QTEST(v.vocabBrandId, "vocabBrand");
    QTEST(v.videoLibraryLangCode, "libraryLang");
    QTEST(!v.speedTestPicture.isEmpty(), "hasSpeedTest");
    QTEST(v.phoneHelpPicture, "helpPicture");
    QTEST(v.giftPicture, "gift");
}

void TestEdition::byDisplayEdition_data()
{
    QTest::addColumn<bool>("editionTwo");
    QTest::addColumn<QString>("api");
    QTest::addColumn<QString>("booking");
    QTest::addColumn<QString>("appraisal");
    QTest::addColumn<QString>("vocab");
    QTest::addColumn<QString>("videoReview");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("signUp");
    QTest::addColumn<QString>("libraryPath");

    // The expected addresses are built from the short host names that byDisplayEdition plants.
    // Here m2api becomes m2api/ReservationAPI for booking, and that becomes
    // m2api/ReservationAPI/ClassRating for the appraisal.
    QTest::newRow("edition two") << true << "m2api"
                                 << "m2api/ReservationAPI"
                                 << "m2api/ReservationAPI/ClassRating"
                                 << "mob/smarttv/webapi/vocabulary/1/preview"
                                 << "http://vr2/SelectedVideoAPI"
                                 << "MestrelMobile_"
                                 << "http://www2/aspx/portal/Login/UserRegister"
                                 << "/recording/services/list.ashx";
    // API, booking and appraisal all move to www1 and the video review to vr1. The vocabulary
    // address is the same in both rows, as it comes from the mobile host.
    QTest::newRow("edition one") << false << "www1"
                                 << "www1/aspx/reservationapi"
                                 << "www1/aspx/reservationapi/ClassRating"
                                 << "mob/smarttv/webapi/vocabulary/1/preview"
                                 << "http://vr1/SelectedVideoAPI"
                                 << "Lumora_"
                                 << "http://current/aspx/Mvc/User/Register"
                                 << "/aspx/videoapi/services/list.ashx";
}

void TestEdition::byDisplayEdition()
{
    QFETCH(bool, editionTwo);
    // Each host gets a different short name, so an address built from the wrong host shows up in
    // the comparison. They have to be set before apiHosts is called.
    Hosts::MESTREL_API_HOST = QStringLiteral("m2api");
    Hosts::QUENDA_MAIN_WEB_HOST = QStringLiteral("www1");
    Hosts::MESTREL_MAIN_WEB_HOST = QStringLiteral("www2");
    Hosts::MOBILE_API_HOST = QStringLiteral("mob");
    Hosts::MESTREL_VIDEO_REVIEW_HOST = QStringLiteral("vr2");
    Hosts::QUENDA_VIDEO_REVIEW_HOST = QStringLiteral("vr1");
    const ApiHosts h = apiHosts(editionTwo);
    QTEST(h.api, "api");
    QTEST(h.booking, "booking");
    QTEST(h.appraisal, "appraisal");
    QTEST(h.vocab, "vocab");
    QTEST(h.videoReview, "videoReview");
    QTEST(storePrefix(editionTwo), "prefix");
    // Edition one's sign-up page names the API host of the moment.
    QTEST(signUpPage(editionTwo, QStringLiteral("current")), "signUp");
    QTEST(videoLibraryPath(editionTwo), "libraryPath");
}

// Assigns the host first and asks for the values afterwards. A picture address fixed at an earlier
// moment would still carry the earlier host and fail the comparison.
void TestEdition::hostsFollowDeployment()
{
    // The speed-test picture is read at the moment of use from the deployment's host.
    Hosts::MESTREL_MAIN_WEB_HOST = QStringLiteral("deployed.example");
    QCOMPARE(forAppType(K::MESTREL_ON_THE_GO_APP).speedTestPicture,
             QStringLiteral("deployed.example/mestrel_ts_speedtest.jpg"));
}

// Starts in edition two, then switches the flag by hand as a sign-in would, and compares picture
// names before and after.
void TestEdition::displayEditionSwitchWhileRunning()
{
    QTemporaryDir dir;
    // The store folder is a new path inside the temporary folder and is set before the Lumora is
    // built, so the app finds no stores from an earlier run.
    PlainStore::setFolder(dir.filePath(QStringLiteral("stores")));
    K::resetSettings();
    Platform::instance().resetToHost();
    Hosts::MESTREL_API_HOST = QStringLiteral("m2api");
    Lumora app;
    // Nothing creates none.txt in the temporary folder, so the override names a file that is not
    // there.
    app.setBootstrapOverride(dir.filePath(QStringLiteral("none.txt")));
    QSignalSpy initialised(&app, &Lumora::initialised);
    app.start();
    // wait counts only signals that arrive after it is called. The test therefore relies on start
    // returning before initialised is emitted.
    QVERIFY(initialised.wait());
    QCOMPARE(app.ui.imgLogoLogin->pictureName(), QStringLiteral("iconLogoMestrel"));
    QCOMPARE(app.ui.img1on1->pictureName(), QStringLiteral("iconMestrelOrder1on1"));
    // isVisibleTo asks whether the label would show if the app were shown, so the check does not
    // depend on the window being on the screen.
    QVERIFY(!app.ui.lblCity->isVisibleTo(&app));

    // A sign-in that switches to edition one: logos and banner change, the rest keeps its
    // pictures, and the API hosts stay those fixed at start-up.
    app.isMestrelDisplayMode = false;
    // The flag alone changes no picture; the logos and the banner are compared after this call.
    app.setMainLogo();
    QCOMPARE(app.ui.imgLogoLogin->pictureName(), QStringLiteral("iconLogoQuenda"));
    QCOMPARE(app.ui.imgLogoMain->pictureName(), QStringLiteral("iconLogoQuenda"));
    QCOMPARE(app.ui.imgMemberArea->pictureName(), QStringLiteral("bannerGirl1"));
    // The same name as before the switch, unlike the logo, which went from iconLogoMestrel to
    // iconLogoQuenda.
    QCOMPARE(app.ui.img1on1->pictureName(), QStringLiteral("iconMestrelOrder1on1"));
    QCOMPARE(app.ui.imgBtnPlay->pictureName(), QStringLiteral("iconMestrelBtnPlay"));
    // Still the edition two host planted before start. A fresh look-up for edition one would give
    // the main web host instead, as byDisplayEdition shows.
    QCOMPARE(K::LUMORA_API_HOST, QStringLiteral("m2api"));
    QCOMPARE(K::PHONE_FONT_SIZE, 17);
}

QTEST_MAIN(TestEdition)
#include "tst_edition.moc"
