/*
 * Pins the values of named constants and checks that the changeable settings start at their
 * defaults and return to them on reset. The settings are static members, so all checks in the
 * process share them, and the order in which the slots run matters. The expected defaults stand
 * once, in checkDefaults, which is run on the untouched settings and again after each of them has
 * been changed and resetSettings called.
 */
#include "core/KavantConstants.h"

#include <QTest>

using K = KavantConstants;

class TestConstants : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sharedNames();
    void iosDeviceOrder_data();
    void iosDeviceOrder();
    // Has to stay declared before the reset check. Qt Test runs slots in declaration order, so
    // here the settings still hold what they were initialised with; after a reset, a wrong initial
    // value would go unnoticed.
    void settingsStartAtDefaults();
    void resetRestoresEveryDefault();
};

// Values that look alike but must stay distinct, or alike but are used for different things.
void TestConstants::sharedNames()
{
    // The literal is pinned once and the second name is then tied to the first, so the two cannot
    // drift apart.
    QCOMPARE(K::REMOTE_USERS, QStringLiteral("users_so"));
    QCOMPARE(K::REMOTE_CUSTSUP_USERS, K::REMOTE_USERS);
    QCOMPARE(K::STAFF_IT, QStringLiteral("IT"));
    QCOMPARE(K::IT, K::STAFF_IT);
    // Session types and room types number the same short sessions differently: ten minutes is 98
    // as a session type and 24 as a room type, so the two sets cannot stand in for each other.
    QCOMPARE(K::SESSION_TYPE_10MIN_SHORT_SESSION, 98);
    QCOMPARE(K::SESSION_TYPE_20MIN_SHORT_SESSION, 97);
    QCOMPARE(K::ROOM_TYPE_10MIN_SHORT_SESSION, 24);
    QCOMPARE(K::ROOM_TYPE_20MIN_SHORT_SESSION, 26);
    // Two gains whose names differ only in word order hold different numbers, 60 and 50. Using one
    // for the other would still compile, so both are pinned.
    QCOMPARE(K::MIC_DEFAULT_GAIN, 60);
    QCOMPARE(K::DEFAULT_MIC_GAIN, 50);
    QCOMPARE(K::APP_TYPE, K::MESTREL_ON_THE_GO_APP);
}

void TestConstants::iosDeviceOrder_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first iPhone") << "iPhone1,1" << K::IPHONE_1G;
    QTest::newRow("3G") << "iPhone1,2" << K::IPHONE_3G;
    QTest::newRow("3GS") << "iPhone2,1" << K::IPHONE_3GS;
    // The entry found here is also contained in "iPhone1,1", so the list must hold the longer
    // first-iPhone entry ahead of it; otherwise the first row would end at the 3G.
    QTest::newRow("generation 10 matches iPhone1") << "iPhone10,3" << K::IPHONE_3G;
    QTest::newRow("generation 5") << "iPhone5,2" << K::IPHONE_5PLUS;
    QTest::newRow("iPad 4") << "iPad4,1" << K::IPAD_4PLUS;
    QTest::newRow("iPod 2") << "iPod2,1" << K::TOUCH_2G;
    QTest::newRow("iPod 5") << "iPod5,1" << K::TOUCH_5PLUS;
    QTest::newRow("no match") << "x86_64" << QString();
}

void TestConstants::iosDeviceOrder()
{
    QFETCH(QString, model);
    QFETCH(QString, expected);
    QString found;
    // The first entry contained anywhere in the model wins, which makes the list's order part of
    // its meaning. Without the break a later, shorter entry would overwrite the right one:
    // "iPhone1,1" would end as the 3G.
    for (const QString &prefix : K::IOS_DEVICES) {
        if (model.contains(prefix)) {
            found = prefix;
            break;
        }
    }
    QCOMPARE(found, expected);
    // The count is pinned so that a new entry fails here until its place in the order has been
    // considered.
    QCOMPARE(K::IOS_DEVICES.size(), 15);
}

// A failing check returns from this helper only, not from the slot that called it, though the test
// is still marked as failed. Both callers therefore make it their last statement.
static void checkDefaults()
{
    QVERIFY(K::WEB_SERVER_URL.isEmpty());
    QVERIFY(K::PLAYBACK_WEB_SERVER_URL.isEmpty());
    QVERIFY(K::MATERIAL_SERVER_URL.isEmpty());
    // This one must be null and not merely empty: set to "" it would fail here, while the
    // neighbours checked with isEmpty would pass.
    QVERIFY(K::BOOTSTRAP_STANDALONE_DEMO_CONFIG_LOCALE.isNull());
    QVERIFY(K::LUMORA_API_HOST.isEmpty());
    QVERIFY(K::LUMORA_BOOKING_API_HOST.isEmpty());
    QVERIFY(K::LUMORA_VIDEO_REVIEW_HOST.isEmpty());
    QVERIFY(K::LOCAL_DEMO_PASSWORD.isEmpty());
    // Only the ending is compared, so the host in front of it may change without touching this
    // check.
    QVERIFY(K::LUMORA_TEST_API_HOST.endsWith(QStringLiteral("/api")));
    QCOMPARE(K::LIST_FILES_PHP_URL, QStringLiteral("/php/listFiles.php"));
    QCOMPARE(K::LIST_PPT_FILES_PHP_URL_INTEGRATION, QStringLiteral("/materials/php/listFiles.php"));
    QCOMPARE(K::COPY_PPT_FILES_PHP_URL_INTEGRATION, QStringLiteral("/materials/php/copyFiles.php"));
    QCOMPARE(K::SLIDE_URL, QStringLiteral("/kavant/slides/"));
    QCOMPARE(K::LIST_PPT_FILES_PHP_URL_PLAYBACK, QStringLiteral("/mr/php/listFiles.php"));
    QCOMPARE(K::LIST_PPT_FILES_PHP_URL_PLAYBACK4, QStringLiteral("/mr4/php/listFiles.php"));
    QCOMPARE(K::PRODUCT_MODE, K::PRODUCT_NORMAL);
    QCOMPARE(K::ORG_PRODUCTION_MODE, 1);
    QCOMPARE(K::MOBILE_STAND_ALONE_MODE, false);
    QCOMPARE(K::PHONE_FONT_SIZE, 27);
    QCOMPARE(K::CLIENT_TO_SERVER_BANDWIDTH, 30000.0);
    QCOMPARE(K::AUDIO_CODEC, QStringLiteral("NellyMoser"));
    QVERIFY(K::PLAYBACK_FILE_FORMAT_PREFIX.isEmpty());
    QVERIFY(K::PLAYBACK_FILE_FORMAT.isEmpty());
    QCOMPARE(K::PLAYBACK_GAP, 3.0);
    QCOMPARE(K::VIDEO_THUMB_NAIL_SIZE, 20);

    // The entries refer to the settings themselves, so the loop below compares the live values,
    // and the name lets a failure say which setting is off.
    const struct
    {
        const double &value;
        double expected;
        const char *name;
    } tunables[] = {
        {K::LARGE_WIN_VIDEO_BANDWIDTH, 35000, "LARGE_WIN_VIDEO_BANDWIDTH"},
        {K::LARGE_WIN_VIDEO_QUALITY, 55, "LARGE_WIN_VIDEO_QUALITY"},
        {K::LARGE_WIN_VIDEO_FPS, 6, "LARGE_WIN_VIDEO_FPS"},
        {K::LARGE_WIN_VIDEO_KEY_FRAME_INTERVAL, 48, "LARGE_WIN_VIDEO_KEY_FRAME_INTERVAL"},
        {K::LARGE_WIN_VIDEO_WIDTH, 640, "LARGE_WIN_VIDEO_WIDTH"},
        {K::LARGE_WIN_VIDEO_HEIGHT, 480, "LARGE_WIN_VIDEO_HEIGHT"},
        {K::LARGE_WIN_CLIENT_TO_SERVER_BANDWIDTH, 60000, "LARGE_WIN_CLIENT_TO_SERVER_BANDWIDTH"},
        {K::LARGE_WIN_SERVER_TO_CLIENT_BANDWIDTH, 65000, "LARGE_WIN_SERVER_TO_CLIENT_BANDWIDTH"},
        {K::VIDEO_BANDWIDTH, 18000, "VIDEO_BANDWIDTH"},
        {K::VIDEO_QUALITY, 85, "VIDEO_QUALITY"},
        {K::VIDEO_FPS, 6, "VIDEO_FPS"},
        {K::VIDEO_KEY_FRAME_INTERVAL, 48, "VIDEO_KEY_FRAME_INTERVAL"},
        {K::VIDEO_WIDTH, 158, "VIDEO_WIDTH"},
        {K::VIDEO_HEIGHT, 135, "VIDEO_HEIGHT"},
        {K::LOW_VIDEO_BANDWIDTH, 16000, "LOW_VIDEO_BANDWIDTH"},
        {K::LOW_VIDEO_QUALITY, 80, "LOW_VIDEO_QUALITY"},
        {K::LOW_VIDEO_FPS, 6, "LOW_VIDEO_FPS"},
        {K::LOW_VIDEO_KEY_FRAME_INTERVAL, 48, "LOW_VIDEO_KEY_FRAME_INTERVAL"},
        {K::LOW_VIDEO_WIDTH, 158, "LOW_VIDEO_WIDTH"},
        {K::LOW_VIDEO_HEIGHT, 135, "LOW_VIDEO_HEIGHT"},
        {K::LOWEST_VIDEO_BANDWIDTH, 13000, "LOWEST_VIDEO_BANDWIDTH"},
        {K::LOWEST_VIDEO_QUALITY, 80, "LOWEST_VIDEO_QUALITY"},
        {K::LOWEST_VIDEO_FPS, 3, "LOWEST_VIDEO_FPS"},
        {K::LOWEST_VIDEO_KEY_FRAME_INTERVAL, 48, "LOWEST_VIDEO_KEY_FRAME_INTERVAL"},
        {K::LOWEST_VIDEO_WIDTH, 158, "LOWEST_VIDEO_WIDTH"},
        {K::LOWEST_VIDEO_HEIGHT, 135, "LOWEST_VIDEO_HEIGHT"},
        {K::SERVER_TO_CLIENT_BANDWIDTH, 30000, "SERVER_TO_CLIENT_BANDWIDTH"},
        {K::LOW_SERVER_TO_CLIENT_BANDWIDTH, 25000, "LOW_SERVER_TO_CLIENT_BANDWIDTH"},
        {K::LOWEST_SERVER_TO_CLIENT_BANDWIDTH, 20000, "LOWEST_SERVER_TO_CLIENT_BANDWIDTH"},
        {K::DECREASE_SERVER_TO_CLIENT_BANDWIDTH, 3500, "DECREASE_SERVER_TO_CLIENT_BANDWIDTH"},
        {K::WEBCAST_SERVER_TO_CLIENT_BANDWIDTH, 30000, "WEBCAST_SERVER_TO_CLIENT_BANDWIDTH"},
        {K::DETECT_LIVE_DELAY, 29000, "DETECT_LIVE_DELAY"},
        {K::MAX_LIVE_DELAY_TIME, 4, "MAX_LIVE_DELAY_TIME"},
        {K::DETECT_MIC_ACT_FREQ, 250, "DETECT_MIC_ACT_FREQ"},
        {K::AUDIO_ENCODE_QUALITY, 6, "AUDIO_ENCODE_QUALITY"},
        {K::AUDIO_FRAMES_PER_PACKET, 2, "AUDIO_FRAMES_PER_PACKET"},
        {K::MOBILE_WIFI_CHECK, 30000, "MOBILE_WIFI_CHECK"},
        {K::PLAYBACK_START_BUFFER_LEN, 1, "PLAYBACK_START_BUFFER_LEN"},
        {K::PLAYBACK_EXPANDED_BUFFER_LEN, 30, "PLAYBACK_EXPANDED_BUFFER_LEN"},
        {K::PLAYBACK_LOWBW_BUFFER_LEN, 2, "PLAYBACK_LOWBW_BUFFER_LEN"},
        {K::RTMFP_TIME_OUT, 60000, "RTMFP_TIME_OUT"},
        {K::TIME_CODE_ADJUST_FREQ, 30000, "TIME_CODE_ADJUST_FREQ"},
    };
    // Exact comparison is fine for these doubles, as the expected values are whole numbers that a
    // double holds exactly.
    for (const auto &t : tunables)
        QVERIFY2(t.value == t.expected, t.name);
}

void TestConstants::settingsStartAtDefaults()
{
    checkDefaults();
}

void TestConstants::resetRestoresEveryDefault()
{
    // Each setting that checkDefaults looks at gets a value other than its default. One left alone
    // would pass whether or not the reset touches it, so a new setting needs a line here as well
    // as one there.
    K::WEB_SERVER_URL = QStringLiteral("http://a");
    K::PLAYBACK_WEB_SERVER_URL = QStringLiteral("http://b");
    K::MATERIAL_SERVER_URL = QStringLiteral("http://c");
    K::BOOTSTRAP_STANDALONE_DEMO_CONFIG_LOCALE = QStringLiteral("h");
    K::LUMORA_API_HOST = K::LUMORA_BOOKING_API_HOST = K::LUMORA_VIDEO_REVIEW_HOST = QStringLiteral("x");
    K::LOCAL_DEMO_PASSWORD = QStringLiteral("pw");
    K::LUMORA_TEST_API_HOST = QStringLiteral("t");
    K::LIST_FILES_PHP_URL.prepend(QStringLiteral("http://a"));
    K::LIST_PPT_FILES_PHP_URL_INTEGRATION.prepend(QStringLiteral("http://a"));
    K::COPY_PPT_FILES_PHP_URL_INTEGRATION.prepend(QStringLiteral("http://a"));
    K::SLIDE_URL.prepend(QStringLiteral("http://a"));
    K::LIST_PPT_FILES_PHP_URL_PLAYBACK.prepend(QStringLiteral("http://b"));
    K::LIST_PPT_FILES_PHP_URL_PLAYBACK4.prepend(QStringLiteral("http://b"));
    K::PRODUCT_MODE = K::PRODUCT_DEMO;
    K::ORG_PRODUCTION_MODE = 2;
    K::MOBILE_STAND_ALONE_MODE = true;
    K::PHONE_FONT_SIZE = 17;
    K::CLIENT_TO_SERVER_BANDWIDTH = 1;
    K::AUDIO_CODEC = QStringLiteral("Speex");
    K::PLAYBACK_FILE_FORMAT_PREFIX = QStringLiteral("mp4:");
    K::PLAYBACK_FILE_FORMAT = QStringLiteral(".mp4");
    K::PLAYBACK_GAP = 0;
    K::VIDEO_THUMB_NAIL_SIZE = 50;
    // Holds the same 42 settings as the table in checkDefaults. A new number belongs in both:
    // there for its default, here so that it is moved away before the reset.
    double *tunables[] = {&K::LARGE_WIN_VIDEO_BANDWIDTH,
                          &K::LARGE_WIN_VIDEO_QUALITY,
                          &K::LARGE_WIN_VIDEO_FPS,
                          &K::LARGE_WIN_VIDEO_KEY_FRAME_INTERVAL,
                          &K::LARGE_WIN_VIDEO_WIDTH,
                          &K::LARGE_WIN_VIDEO_HEIGHT,
                          &K::LARGE_WIN_CLIENT_TO_SERVER_BANDWIDTH,
                          &K::LARGE_WIN_SERVER_TO_CLIENT_BANDWIDTH,
                          &K::VIDEO_BANDWIDTH,
                          &K::VIDEO_QUALITY,
                          &K::VIDEO_FPS,
                          &K::VIDEO_KEY_FRAME_INTERVAL,
                          &K::VIDEO_WIDTH,
                          &K::VIDEO_HEIGHT,
                          &K::LOW_VIDEO_BANDWIDTH,
                          &K::LOW_VIDEO_QUALITY,
                          &K::LOW_VIDEO_FPS,
                          &K::LOW_VIDEO_KEY_FRAME_INTERVAL,
                          &K::LOW_VIDEO_WIDTH,
                          &K::LOW_VIDEO_HEIGHT,
                          &K::LOWEST_VIDEO_BANDWIDTH,
                          &K::LOWEST_VIDEO_QUALITY,
                          &K::LOWEST_VIDEO_FPS,
                          &K::LOWEST_VIDEO_KEY_FRAME_INTERVAL,
                          &K::LOWEST_VIDEO_WIDTH,
                          &K::LOWEST_VIDEO_HEIGHT,
                          &K::SERVER_TO_CLIENT_BANDWIDTH,
                          &K::LOW_SERVER_TO_CLIENT_BANDWIDTH,
                          &K::LOWEST_SERVER_TO_CLIENT_BANDWIDTH,
                          &K::DECREASE_SERVER_TO_CLIENT_BANDWIDTH,
                          &K::WEBCAST_SERVER_TO_CLIENT_BANDWIDTH,
                          &K::DETECT_LIVE_DELAY,
                          &K::MAX_LIVE_DELAY_TIME,
                          &K::DETECT_MIC_ACT_FREQ,
                          &K::AUDIO_ENCODE_QUALITY,
                          &K::AUDIO_FRAMES_PER_PACKET,
                          &K::MOBILE_WIFI_CHECK,
                          &K::PLAYBACK_START_BUFFER_LEN,
                          &K::PLAYBACK_EXPANDED_BUFFER_LEN,
                          &K::PLAYBACK_LOWBW_BUFFER_LEN,
                          &K::RTMFP_TIME_OUT,
                          &K::TIME_CODE_ADJUST_FREQ};
    // None of the defaults is negative, so -7 differs from all of them and one loop can serve
    // every entry.
    for (double *t : tunables)
        *t = -7;

    // The reset runs only after all the changes above, and the same expectations as at program
    // start must then hold.
    K::resetSettings();
    checkDefaults();
}

QTEST_GUILESS_MAIN(TestConstants)
#include "tst_constants.moc"
