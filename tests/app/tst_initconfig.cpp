/*
 * Checks how the JSON init file is turned into settings: unit changes, number and switch parsing,
 * lists, host fallbacks and the addresses built from them. A conversions row gives a JSON text,
 * two mode flags, a setting name and the expected value; the test applies the JSON with
 * InitKeys::apply and reads the setting back through a table of getters. Some settings are static
 * members of KavantConstants and outlive a row, so they are reset before and after it, while the
 * others sit in a fresh Targets. A second, smaller test calls the presence, text and number
 * helpers directly.
 */
#include "core/KavantConstants.h"
#include "core/config/InitKeys.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <functional>

namespace {

// Holds the three states that apply fills. A new one is made for every row, so no value carries
// over; the settings kept as statics need the reset in init for that.
struct Targets
{
    ConfigDeviceState device;
    ConnectionHostsState hosts;
    BandwidthState bw;
};

using K = KavantConstants;
using Getter = std::function<QVariant(const Targets &)>;

// Every setting the init step writes, by a name the table rows use.
const QHash<QString, Getter> &getters()
{
    // Built once, on the first call. The entries are functions and not values, because a setting
    // has to be read after apply has run. Those for static settings ignore the argument, and the
    // rest read the Targets of the current row. A new setting needs an entry here before a row can
    // name it.
    static const QHash<QString, Getter> g = {
        {"MOBILE_WIFI_CHECK", [](const Targets &) { return K::MOBILE_WIFI_CHECK; }},
        {"DETECT_LIVE_DELAY", [](const Targets &) { return K::DETECT_LIVE_DELAY; }},
        {"DETECT_MIC_ACT_FREQ", [](const Targets &) { return K::DETECT_MIC_ACT_FREQ; }},
        {"MAX_LIVE_DELAY_TIME", [](const Targets &) { return K::MAX_LIVE_DELAY_TIME; }},
        {"PLAYBACK_GAP", [](const Targets &) { return K::PLAYBACK_GAP; }},
        {"RTMFP_TIME_OUT", [](const Targets &) { return K::RTMFP_TIME_OUT; }},
        {"VIDEO_BANDWIDTH", [](const Targets &) { return K::VIDEO_BANDWIDTH; }},
        {"videoBandwidth", [](const Targets &t) { return t.bw.videoBandwidth; }},
        {"LOW_VIDEO_BANDWIDTH", [](const Targets &) { return K::LOW_VIDEO_BANDWIDTH; }},
        {"LOW_VIDEO_QUALITY", [](const Targets &) { return K::LOW_VIDEO_QUALITY; }},
        {"LOWEST_VIDEO_QUALITY", [](const Targets &) { return K::LOWEST_VIDEO_QUALITY; }},
        {"LARGE_WIN_VIDEO_WIDTH", [](const Targets &) { return K::LARGE_WIN_VIDEO_WIDTH; }},
        {"videoWinHeight", [](const Targets &t) { return t.bw.videoWinHeight; }},
        {"SERVER_TO_CLIENT_BANDWIDTH", [](const Targets &) { return K::SERVER_TO_CLIENT_BANDWIDTH; }},
        {"serverToClientBW", [](const Targets &t) { return t.bw.serverToClientBW; }},
        {"PLAYBACK_START_BUFFER_LEN", [](const Targets &) { return K::PLAYBACK_START_BUFFER_LEN; }},
        {"AUDIO_CODEC", [](const Targets &) { return K::AUDIO_CODEC; }},
        {"wifiOnlyFlag", [](const Targets &t) { return t.device.wifiOnlyFlag; }},
        {"ambrelFlag", [](const Targets &t) { return t.device.ambrelFlag; }},
        {"autoMicGainMode", [](const Targets &t) { return t.device.autoMicGainMode; }},
        {"mobileSignUpFlag", [](const Targets &t) { return t.device.mobileSignUpFlag; }},
        {"testMode", [](const Targets &t) { return t.device.testMode; }},
        {"FMSHost", [](const Targets &t) { return t.hosts.FMSHost; }},
        {"clusterServerList", [](const Targets &t) { return t.hosts.clusterServerList; }},
        {"FMSDefaultProtocol", [](const Targets &t) { return t.hosts.FMSDefaultProtocol; }},
        {"FMSProtocolList", [](const Targets &t) { return t.hosts.FMSProtocolList; }},
        {"webAuthHostName", [](const Targets &t) { return t.hosts.webAuthHostName; }},
        {"playbackWebHostName", [](const Targets &t) { return t.hosts.playbackWebHostName; }},
        {"materialHostName", [](const Targets &t) { return t.hosts.materialHostName; }},
        {"PirelConsoleHost", [](const Targets &t) { return t.hosts.PirelConsoleHost; }},
        {"WEB_SERVER_URL", [](const Targets &) { return K::WEB_SERVER_URL; }},
        {"LIST_FILES_PHP_URL", [](const Targets &) { return K::LIST_FILES_PHP_URL; }},
        {"LIST_PPT_FILES_PHP_URL_PLAYBACK3",
         [](const Targets &) { return K::LIST_PPT_FILES_PHP_URL_PLAYBACK3; }},
        {"MATERIAL_SERVER_URL", [](const Targets &) { return K::MATERIAL_SERVER_URL; }},
    };
    return g;
}

} // namespace

class TestInitConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before every data row, not just once per slot. Rows that expect a default
    // depend on it, as an earlier row may have changed the same static.
    void init() { KavantConstants::resetSettings(); }
    void cleanup() { KavantConstants::resetSettings(); }

    void conversions_data();
    void conversions();
    void textOfNonTextValues_data();
    void textOfNonTextValues();
};

// A row whose key is absent or empty expects the built-in default, so changing a default in
// KavantConstants means changing its rows here. The key in the file and the setting it writes
// often have different names.
void TestInitConfig::conversions_data()
{
    QTest::addColumn<QByteArray>("file"); // the init file as it arrives
    QTest::addColumn<bool>("isIOS");
    QTest::addColumn<bool>("standAlone");
    QTest::addColumn<QString>("setting");
    // A QVariant lets one column hold numbers, switches, text and lists.
    QTest::addColumn<QVariant>("expected");

    // Numbers: whole number, fraction cut toward zero, non-numbers 0, absent/empty keep default.
    QTest::newRow("seconds to ms") << QByteArray(R"({"MOBILE_WIFI_CHECK":"10"})") << true << false
                                   << "MOBILE_WIFI_CHECK" << QVariant(10000.0);
    // The stand-alone flag wins over the file: the same "10" that gives 10000 above gives 0 here.
    QTest::newRow("wifi check off in demo") << QByteArray(R"({"MOBILE_WIFI_CHECK":"10"})") << true << true
                                            << "MOBILE_WIFI_CHECK" << QVariant(0.0);
    // The default is already in milliseconds and is not multiplied again.
    QTest::newRow("wifi check absent")
        << QByteArray("{}") << true << false << "MOBILE_WIFI_CHECK" << QVariant(30000.0);
    QTest::newRow("live delay seconds") << QByteArray(R"({"DETECT_LIVE_DELAY":"29"})") << true << false
                                        << "DETECT_LIVE_DELAY" << QVariant(29000.0);
    // Unlike the two delays above, this value is taken as milliseconds: 750 stays 750.
    QTest::newRow("mic freq stays ms") << QByteArray(R"({"DETECT_MIC_ACT_FREQ":"750"})") << true << false
                                       << "DETECT_MIC_ACT_FREQ" << QVariant(750.0);
    // The file says MAX_LIVE_DELAY while the setting ends in _TIME, and the number is stored
    // without a unit change.
    QTest::newRow("max live delay key name")
        << QByteArray(R"({"MAX_LIVE_DELAY":"7"})") << true << false << "MAX_LIVE_DELAY_TIME" << QVariant(7.0);
    QTest::newRow("fraction cut") << QByteArray(R"({"PLAYBACK_GAP":"2.5"})") << true << false
                                  << "PLAYBACK_GAP" << QVariant(2.0);
    // Cutting gives -2, where rounding down would give -3.
    QTest::newRow("negative fraction toward zero")
        << QByteArray(R"({"PLAYBACK_GAP":"-2.7"})") << true << false << "PLAYBACK_GAP" << QVariant(-2.0);
    // Zero must not be mistaken for a missing value, which would give the default of 3.
    QTest::newRow("zero is a value") << QByteArray(R"({"PLAYBACK_GAP":"0"})") << true << false
                                     << "PLAYBACK_GAP" << QVariant(0.0);
    QTest::newRow("empty keeps default")
        << QByteArray(R"({"PLAYBACK_GAP":""})") << true << false << "PLAYBACK_GAP" << QVariant(3.0);
    QTest::newRow("null keeps default")
        << QByteArray(R"({"PLAYBACK_GAP":null})") << true << false << "PLAYBACK_GAP" << QVariant(3.0);
    // An object has no text form, so it counts as absent and the default stays.
    QTest::newRow("object keeps default")
        << QByteArray(R"({"PLAYBACK_GAP":{"a":1}})") << true << false << "PLAYBACK_GAP" << QVariant(3.0);
    // Text that is present but no number does not fall back to the default; it becomes 0.
    QTest::newRow("not a number gives 0")
        << QByteArray(R"({"RTMFP_TIME_OUT":"soon"})") << true << false << "RTMFP_TIME_OUT" << QVariant(0.0);
    // Qt's number parser accepts "inf" as infinity, so a successful parse is not enough and the
    // value must also be finite.
    QTest::newRow("infinity gives 0")
        << QByteArray(R"({"RTMFP_TIME_OUT":"inf"})") << true << false << "RTMFP_TIME_OUT" << QVariant(0.0);
    QTest::newRow("JSON number counts as its text") << QByteArray(R"({"RTMFP_TIME_OUT":45000.9})") << true
                                                    << false << "RTMFP_TIME_OUT" << QVariant(45000.0);
    // One key writes two places, the static setting checked here and the live value checked in the
    // next row.
    QTest::newRow("normal tier catalogue") << QByteArray(R"({"VIDEO_BANDWIDTH":"14000"})") << true << false
                                           << "VIDEO_BANDWIDTH" << QVariant(14000.0);
    QTest::newRow("normal tier live value") << QByteArray(R"({"VIDEO_BANDWIDTH":"14000"})") << true << false
                                            << "videoBandwidth" << QVariant(14000.0);
    // Low-tier keys change only their static setting. The live bandwidth keeps its default of
    // 18000, since the normal tier is the one in use at the start.
    QTest::newRow("low tier leaves live value") << QByteArray(R"({"LOW_VIDEO_BANDWIDTH":"9000"})") << true
                                                << false << "videoBandwidth" << QVariant(18000.0);
    QTest::newRow("low tier catalogue") << QByteArray(R"({"LOW_VIDEO_BANDWIDTH":"9000"})") << true << false
                                        << "LOW_VIDEO_BANDWIDTH" << QVariant(9000.0);
    // The low and lowest tiers are independent: setting low to 70 leaves lowest at its own default
    // of 80.
    QTest::newRow("lowest keeps its own default") << QByteArray(R"({"LOW_VIDEO_QUALITY":"70"})") << true
                                                  << false << "LOWEST_VIDEO_QUALITY" << QVariant(80.0);
    QTest::newRow("large window width key") << QByteArray(R"({"LARGE_WIN_WIDTH":"800"})") << true << false
                                            << "LARGE_WIN_VIDEO_WIDTH" << QVariant(800.0);
    QTest::newRow("normal height live")
        << QByteArray(R"({"VIDEO_HEIGHT":"240"})") << true << false << "videoWinHeight" << QVariant(240.0);
    QTest::newRow("download limit live") << QByteArray(R"({"SERVER_TO_CLIENT_BANDWIDTH":"40000"})") << true
                                         << false << "serverToClientBW" << QVariant(40000.0);
    QTest::newRow("playback buffer key name") << QByteArray(R"({"PLAYBACK_START_BUFFER":"4"})") << true
                                              << false << "PLAYBACK_START_BUFFER_LEN" << QVariant(4.0);
    QTest::newRow("codec text") << QByteArray(R"({"AUDIO_CODEC":"Speex"})") << true << false << "AUDIO_CODEC"
                                << QVariant(QStringLiteral("Speex"));
    QTest::newRow("codec empty keeps default") << QByteArray(R"({"AUDIO_CODEC":""})") << true << false
                                               << "AUDIO_CODEC" << QVariant(QStringLiteral("NellyMoser"));

    // Switches: on only for the exact text "1".
    QTest::newRow("switch 1") << QByteArray(R"({"MOBILE_WIFI_ONLY":"1"})") << true << false << "wifiOnlyFlag"
                              << QVariant(true);
    // A JSON number is turned into text first, so 1 becomes "1" and passes the exact comparison.
    QTest::newRow("switch number 1") << QByteArray(R"({"MOBILE_WIFI_ONLY":1})") << true << false
                                     << "wifiOnlyFlag" << QVariant(true);
    QTest::newRow("switch 0") << QByteArray(R"({"MOBILE_WIFI_ONLY":"0"})") << true << false << "wifiOnlyFlag"
                              << QVariant(false);
    QTest::newRow("switch Y") << QByteArray(R"({"MOBILE_AMBREL":"Y"})") << true << false << "ambrelFlag"
                              << QVariant(false);
    QTest::newRow("switch word") << QByteArray(R"({"AUTO_MIC_GAIN":"true"})") << true << false
                                 << "autoMicGainMode" << QVariant(false);
    // JSON true does not become "1", so the switch stays off, just like the word in the row above.
    QTest::newRow("switch JSON true")
        << QByteArray(R"({"AUTO_MIC_GAIN":true})") << true << false << "autoMicGainMode" << QVariant(false);
    // Switches are compared without trimming, whereas a padded number such as " 12 " is still read
    // as 12.
    QTest::newRow("switch padded") << QByteArray(R"({"MOBILE_AMBREL":" 1"})") << true << false << "ambrelFlag"
                                   << QVariant(false);
    // On iOS sign-up is off unless the file turns it on with "1", as the next row does.
    QTest::newRow("sign-up absent on iOS")
        << QByteArray("{}") << true << false << "mobileSignUpFlag" << QVariant(false);
    QTest::newRow("sign-up on iOS by key")
        << QByteArray(R"({"MOBILE_SIGN_UP":"1"})") << true << false << "mobileSignUpFlag" << QVariant(true);
    // Away from iOS sign-up is on whatever the file says; even an explicit "0" is overruled.
    QTest::newRow("sign-up forced off iOS")
        << QByteArray(R"({"MOBILE_SIGN_UP":"0"})") << false << false << "mobileSignUpFlag" << QVariant(true);
    // Comes from the stand-alone flag and not from the file: an empty file gives true here and
    // false in the demo row below.
    QTest::newRow("test mode") << QByteArray("{}") << true << false << "testMode" << QVariant(true);
    QTest::newRow("test mode off in demo")
        << QByteArray("{}") << true << true << "testMode" << QVariant(false);

    // Lists and hosts.
    QTest::newRow("cluster of three") << QByteArray(R"({"FMS_CLUSTER_HOST":"a,b:1935,c"})") << true << false
                                      << "clusterServerList" << QVariant(QStringList{"a", "b:1935", "c"});
    // The first entry of the list also becomes the single host.
    QTest::newRow("cluster first is host") << QByteArray(R"({"FMS_CLUSTER_HOST":"a,b:1935,c"})") << true
                                           << false << "FMSHost" << QVariant(QStringLiteral("a"));
    // An empty text still splits into one empty entry. This differs from the absent key below,
    // which leaves the list with no entries, so the two cases must not be merged.
    QTest::newRow("cluster empty gives one empty host")
        << QByteArray(R"({"FMS_CLUSTER_HOST":""})") << true << false << "clusterServerList"
        << QVariant(QStringList{""});
    QTest::newRow("cluster absent") << QByteArray("{}") << true << false << "clusterServerList"
                                    << QVariant(QStringList{});
    // An empty protocol counts as absent and gives the default, rtmp.
    QTest::newRow("protocol empty") << QByteArray(R"({"FMS_PROTOCOL":""})") << true << false
                                    << "FMSDefaultProtocol" << QVariant(QStringLiteral("rtmp"));
    QTest::newRow("protocol list order")
        << QByteArray(R"({"FMS_PROTOCOL_LIST":"rtmfp,rtmp,rtmpt"})") << true << false << "FMSProtocolList"
        << QVariant(QStringList{"rtmfp", "rtmp", "rtmpt"});
    // Entries are split at commas and otherwise left alone: the blank before rtmpt stays, and the
    // trailing comma adds an empty third entry.
    QTest::newRow("protocol list blank kept")
        << QByteArray(R"({"FMS_PROTOCOL_LIST":"rtmp, rtmpt,"})") << true << false << "FMSProtocolList"
        << QVariant(QStringList{"rtmp", " rtmpt", ""});
    // Without a list, the single protocol becomes a list of one, so readers of the list find the
    // configured protocol in it.
    QTest::newRow("protocol list absent") << QByteArray(R"({"FMS_PROTOCOL":"rtmpt"})") << true << false
                                          << "FMSProtocolList" << QVariant(QStringList{"rtmpt"});
    // With no host in the file, this falls back to the bootstrap host that conversions puts into
    // the context.
    QTest::newRow("auth host defaults to web host")
        << QByteArray("{}") << true << false << "webAuthHostName" << QVariant(QStringLiteral("boot:8080"));
    QTest::newRow("playback host defaults") << QByteArray("{}") << true << false << "playbackWebHostName"
                                            << QVariant(QStringLiteral("boot:8080"));
    // Empty is treated like absent here, so a blank entry cannot lead to an address without a
    // host.
    QTest::newRow("material host empty defaults")
        << QByteArray(R"({"MATERIAL_HOST":""})") << true << false << "materialHostName"
        << QVariant(QStringLiteral("boot:8080"));
    QTest::newRow("material url") << QByteArray(R"({"MATERIAL_HOST":"mat"})") << true << false
                                  << "MATERIAL_SERVER_URL" << QVariant(QStringLiteral("http://mat"));
    // The console host has no fallback; without its key it stays empty instead of taking the
    // bootstrap host.
    QTest::newRow("console host absent")
        << QByteArray("{}") << true << false << "PirelConsoleHost" << QVariant(QString());
    // WEB_HOST from the file replaces the bootstrap host in the web address; the next row shows
    // the fallback.
    QTest::newRow("web url from init") << QByteArray(R"({"WEB_HOST":"init"})") << true << false
                                       << "WEB_SERVER_URL" << QVariant(QStringLiteral("http://init"));
    QTest::newRow("web url without init host") << QByteArray("{}") << true << false << "WEB_SERVER_URL"
                                               << QVariant(QStringLiteral("http://boot:8080"));
    // Even when the file names another web host, the slide list is still fetched from the
    // bootstrap host. The web address in the rows above does move, so the two cannot be built from
    // the same host value.
    QTest::newRow("slide list keeps bootstrap host")
        << QByteArray(R"({"WEB_HOST":"init"})") << true << false << "LIST_FILES_PHP_URL"
        << QVariant(QStringLiteral("http://boot:8080/php/listFiles.php"));
    // The playback variant takes its host from the playback key and puts /mr3 in front of the
    // script path.
    QTest::newRow("playback list prefix")
        << QByteArray(R"({"PLAYBACK_WEB_HOST":"pb"})") << true << false << "LIST_PPT_FILES_PHP_URL_PLAYBACK3"
        << QVariant(QStringLiteral("http://pb/mr3/php/listFiles.php"));
}

void TestInitConfig::conversions()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, isIOS);
    QFETCH(bool, standAlone);
    QFETCH(QString, setting);
    QFETCH(QVariant, expected);

    // Text that does not parse gives an empty object without an error, so a typo in a row's JSON
    // acts like "{}" and the setting shows its default.
    const QJsonObject cfg = QJsonDocument::fromJson(file).object();
    Targets t;
    // Filled by position: bootstrap host, iOS flag, stand-alone flag. Swapping the two flags would
    // still compile.
    InitKeys::Context ctx{QStringLiteral("boot:8080"), isIOS, standAlone};
    // Writes both into t and into the statics of KavantConstants, and the getters below read from
    // either.
    InitKeys::apply(cfg, ctx, t.device, t.hosts, t.bw);
    // For an unknown name QHash::value returns an empty function, and calling that throws.
    // Checking first turns a misspelt row into a failure that prints the name.
    QVERIFY2(getters().contains(setting), qPrintable(setting));
    const QVariant actual = getters().value(setting)(t);
    QCOMPARE(actual, expected);
}

// The whole column is compared only for rows marked present; in the array and absent rows it is a
// filler.
void TestInitConfig::textOfNonTextValues_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("present");
    QTest::addColumn<double>("whole");

    QTest::newRow("text") << QByteArray(R"({"K":"12"})") << true << 12.0;
    // Blanks around a number are ignored.
    QTest::newRow("padded text") << QByteArray(R"({"K":" 12 "})") << true << 12.0;
    QTest::newRow("integer number") << QByteArray(R"({"K":12})") << true << 12.0;
    // Far beyond every integer type, so cutting the fraction has to be done on the double itself.
    // The value must also survive the way through text unchanged.
    QTest::newRow("big number") << QByteArray(R"({"K":1e300})") << true << 1e300;
    // Hex is not read as 16. The key is present, but its text is no decimal number, so the result
    // is 0.
    QTest::newRow("hex text") << QByteArray(R"({"K":"0x10"})") << true << 0.0;
    // An array has no text form and counts as absent, even though the key is there.
    QTest::newRow("array") << QByteArray(R"({"K":[1]})") << false << 0.0;
    QTest::newRow("absent") << QByteArray(R"({})") << false << 0.0;
}

void TestInitConfig::textOfNonTextValues()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, present);
    QFETCH(double, whole);
    const QJsonObject cfg = QJsonDocument::fromJson(file).object();
    QCOMPARE(InitKeys::isPresent(cfg, QStringLiteral("K")), present);
    // The text helper has something to dereference only when the key is present, so the number
    // check depends on this condition.
    if (present)
        QCOMPARE(InitKeys::wholeNumber(*InitKeys::text(cfg, QStringLiteral("K"))), whole);
}

// Nothing here draws or needs a display, so a core application is enough.
QTEST_GUILESS_MAIN(TestInitConfig)
#include "tst_initconfig.moc"
