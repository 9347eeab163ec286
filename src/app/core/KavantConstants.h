#pragma once

#include <QString>
#include <QStringList>

// The one catalogue of named values shared by every feature: codes and names exchanged with the
// media server and the web applications, the application's own enumerations, path and file names,
// fixed tuning values, and the run-time settings (mutable, starting at their defaults) that
// start-up, the init configuration, sign-in, the class session record and playback overwrite.
// Readers always take the value current at the moment of use.
class KavantConstants
{
public:
    KavantConstants() = delete;

    // Back to the defaults of every run-time setting (tests; a fresh run starts there anyway).
    static void resetSettings();

    // Editions (application types); this build is of type 2.
    static constexpr int LUMORA_APP = 1;
    static constexpr int MESTREL_ON_THE_GO_APP = 2;
    static constexpr int DRAVIK_APP = 3;
    static constexpr int APP_TYPE = MESTREL_ON_THE_GO_APP;

    // Company status codes and the names shown for them.
    static inline const QString COMPSTATUS_QUENDA = QStringLiteral("quenda");
    static inline const QString COMPSTATUS_PELLOW = QStringLiteral("pellow");
    static inline const QString COMPSTATUS_DRAVIK = QStringLiteral("dravik");
    static inline const QString COMPSTATUS_SORVIK = QStringLiteral("sorvik");
    static inline const QString COMPSTATUS_MESTREL = QStringLiteral("mestrel");
    static inline const QString COMPNAME_QUENDA = QStringLiteral("Quenda");
    static inline const QString COMPNAME_PELLOW = QStringLiteral("Pellow");
    static inline const QString COMPNAME_DRAVIK = QStringLiteral("Dravik");
    static inline const QString COMPNAME_SORVIK = QStringLiteral("Sorvik");
    static inline const QString COMPNAME_MESTREL = QStringLiteral("Mestrel");

    // Product modes (values of PRODUCT_MODE).
    static constexpr int PRODUCT_NORMAL = 1;
    static constexpr int PRODUCT_ZESTRA_SESSION = 2;
    static constexpr int PRODUCT_DEMO = 3;

    // Booking product codes.
    static constexpr int PRODUCT_ORDER_1TO1 = 1;
    static constexpr int PRODUCT_ORDER_1TOM = 2;
    static constexpr int PRODUCT_ORDER_SPECIAL_SESSION = 3;
    static constexpr int PRODUCT_ZESTRA_SESSION_ORDER_1TO1 = 4;
    static constexpr int PRODUCT_ZESTRA_SESSION_ORDER_1TOM = 5;
    static constexpr int PRODUCT_ZESTRA_SESSION_ORDER_1TOM_NOW = 6;
    static constexpr int PRODUCT_ZESTRA_SESSION_ORDER_SPECIAL_NOW = 7;

    // Session types of the booking and member-area replies.
    static constexpr int SESSION_TYPE_1TO1 = 7;
    static constexpr int SESSION_TYPE_20MIN_SHORT_SESSION = 97;
    static constexpr int SESSION_TYPE_10MIN_SHORT_SESSION = 98;

    // Room types of the class session record.
    static constexpr int ROOM_TYPE_NORMAL = 1;
    static constexpr int ROOM_TYPE_WEBCAST1 = 2;
    static constexpr int ROOM_TYPE_DEMO_1 = 3;
    static constexpr int ROOM_TYPE_DEMO_2 = 4;
    static constexpr int ROOM_TYPE_STANDBY = 5;
    static constexpr int ROOM_TYPE_CONFERENCE = 6;
    static constexpr int ROOM_TYPE_TRAINING = 7;
    static constexpr int ROOM_TYPE_WEBCAST2 = 8;
    static constexpr int ROOM_TYPE_WEBCAST3 = 9;
    static constexpr int ROOM_TYPE_WEBCAST4 = 10;
    static constexpr int ROOM_TYPE_WEBCAST5 = 11;
    static constexpr int ROOM_TYPE_WEBCAST6 = 12;
    static constexpr int ROOM_TYPE_WEBCAST7 = 13;
    static constexpr int ROOM_TYPE_WEBCAST8 = 14;
    static constexpr int ROOM_TYPE_MARKETING = 18;
    static constexpr int ROOM_TYPE_ONE_ON_ONE = 20;
    static constexpr int ROOM_TYPE_GROUP_DEMO = 21;
    static constexpr int ROOM_TYPE_BIG_ROOM = 22;
    static constexpr int ROOM_TYPE_10MIN_SHORT_SESSION = 24;
    static constexpr int ROOM_TYPE_20MIN_SHORT_SESSION = 26;

    // Class clock: minutes of a normal class and the minute of the hour it starts.
    static constexpr int NORMAL_SESSION_LENGTH = 45;
    static constexpr int NORMAL_SESSION_START_MIN = 30;

    // Roles.
    static inline const QString ROLE_ADMIN = QStringLiteral("admin");
    static inline const QString ROLE_COORDINATOR = QStringLiteral("coordinator");
    static inline const QString ROLE_COHOST = QStringLiteral("cohost");
    static inline const QString ROLE_STUDENT = QStringLiteral("student");

    // Login kinds.
    static constexpr int LOGIN_INTEGRATION = 1;
    static constexpr int LOGIN_TESTING = 3;

    // Participant names, staff and chat recipients.
    static inline const QString NAME_DELIMITER = QStringLiteral("~");
    static inline const QString STAFF_PM_PREFIX = QStringLiteral("PM_");
    static inline const QString STAFF_IT_PREFIX = QStringLiteral("IT_");
    static inline const QString STAFF_CS_PREFIX = QStringLiteral("CS_");
    static inline const QString STAFF_CS = QStringLiteral("CS");
    static inline const QString STAFF_IT = QStringLiteral("IT");
    static inline const QString EVERYONE = QStringLiteral("All");
    static inline const QString CUSTOMER_SUPPORT = QStringLiteral("CustSupt");
    static inline const QString IT = QStringLiteral("IT");
    static inline const QString PRESENTER_VIDEO_NAME = QStringLiteral("presenter");

    // Help message types and states.
    static constexpr int HELP_MSG_SYSTEM = 1;
    static constexpr int HELP_MSG_USER = 2;
    static constexpr int HELP_MSG_OTHER = 3;
    static constexpr int HELP_MSG_CONSULTANT = 4;
    static constexpr int HELP_MSG_ALERT = 5;
    static constexpr int HELP_MSG_USER_CLICKED = 6;
    static constexpr int HELP_MSG_USER_NOT_SATISFIED = 7;
    static constexpr int HELP_MSG_MATERIAL = 8;
    static constexpr int HELP_MSG_STATUS_WAITING = 1;
    static constexpr int HELP_MSG_STATUS_PROCESSING = 2;
    static constexpr int HELP_MSG_STATUS_DONE = 3;
    static constexpr int HELP_MSG_STATUS_CLOSED = 4;
    static constexpr int HELP_MSG_STATUS_REQUIRE_RESPONSE = 5;

    // Remote shared objects. The two "users_so" live on two different connections.
    static inline const QString REMOTE_USERS = QStringLiteral("users_so");
    static inline const QString REMOTE_WEBCAST_USERS = QStringLiteral("webinar_users_so");
    static inline const QString REMOTE_BANDWIDTH = QStringLiteral("bw_so");
    static inline const QString REMOTE_MIC_VOL = QStringLiteral("mic_vol_so");
    static inline const QString REMOTE_SPEAKER_VOL = QStringLiteral("spkr_vol_so");
    static inline const QString REMOTE_RAISE_HAND = QStringLiteral("raise_hand_so");
    static inline const QString REMOTE_CUSTSUP_USERS = QStringLiteral("users_so");

    // Media-server and web applications.
    static inline const QString APP_NAME = QStringLiteral("kavant");
    static inline const QString PLAYBACK_APP_NAME = QStringLiteral("kavantplayback");
    static inline const QString DEVICE_CHECK_APP_NAME = QStringLiteral("kavantdevicecheck");
    static inline const QString DEVICE_CHECK_INSTANCE_NAME_1 = QStringLiteral("devchk1");
    static inline const QString PIREL_CONSOLE_APP_NAME = QStringLiteral("pirelconsole");
    static inline const QString WEB_APP_NAME = QStringLiteral("kavantweb");

    // Languages.
    static inline const QString ENGLISH = QStringLiteral("bundle_en_US");
    static inline const QString CHINESE_TRADITIONAL = QStringLiteral("bundle_zh_TW");
    static inline const QString CHINESE_SIMPLIFIED = QStringLiteral("bundle_zh_CN");
    static constexpr int ENGLISH_ID = 1;
    static constexpr int CHINESE_TRADITIONAL_ID = 2;
    static constexpr int CHINESE_SIMPLIFIED_ID = 3;
    static inline const QString FONT_ENGLISH = QStringLiteral("11");
    static inline const QString FONT_CHINESE = QStringLiteral("11.5");

    // Operating systems as reported to the media server.
    static constexpr int OS_ANDROID = 12;
    static constexpr int OS_IOS = 13;

    // Devices. IOS_DEVICES is searched in order for the first entry contained in the model word.
    static inline const QString SIMULATOR = QStringLiteral("simulator");
    static inline const QString ANDROID_TABLET = QStringLiteral("Android");
    static inline const QString UNKNOWN_DEVICE = QStringLiteral("unknown");
    static inline const QString IPHONE_1G = QStringLiteral("iPhone1,1");
    static inline const QString IPHONE_3G = QStringLiteral("iPhone1");
    static inline const QString IPHONE_3GS = QStringLiteral("iPhone2");
    static inline const QString IPHONE_4 = QStringLiteral("iPhone3");
    static inline const QString IPHONE_4S = QStringLiteral("iPhone4");
    static inline const QString IPHONE_5PLUS = QStringLiteral("iPhone");
    static inline const QString IPAD_1 = QStringLiteral("iPad1");
    static inline const QString IPAD_2 = QStringLiteral("iPad2");
    static inline const QString IPAD_3 = QStringLiteral("iPad3");
    static inline const QString IPAD_4PLUS = QStringLiteral("iPad");
    static inline const QString TOUCH_1G = QStringLiteral("iPod1,1");
    static inline const QString TOUCH_2G = QStringLiteral("iPod2,1");
    static inline const QString TOUCH_3G = QStringLiteral("iPod3,1");
    static inline const QString TOUCH_4G = QStringLiteral("iPod4,1");
    static inline const QString TOUCH_5PLUS = QStringLiteral("iPod");
    static inline const QStringList IOS_DEVICES = {
        IPHONE_1G, IPHONE_3G,  IPHONE_3GS, IPHONE_4, IPHONE_4S, IPHONE_5PLUS, IPAD_1,     IPAD_2,
        IPAD_3,    IPAD_4PLUS, TOUCH_1G,   TOUCH_2G, TOUCH_3G,  TOUCH_4G,     TOUCH_5PLUS};

    // Page ids (MobilePage). 14, 25 and 26 are not assigned.
    static constexpr int MOBILE_PAGE_NONE = -1;
    static constexpr int MOBILE_PAGE_HOME = 0;
    static constexpr int MOBILE_PAGE_DEMO = 1;
    static constexpr int MOBILE_PAGE_RECORDING = 2;
    static constexpr int MOBILE_PAGE_SESSION = 3;
    static constexpr int MOBILE_PAGE_ORDER_1TO1 = 4;
    static constexpr int MOBILE_PAGE_ORDER_1TOM = 5;
    static constexpr int MOBILE_PAGE_ORDER_SPECIAL = 6;
    static constexpr int MOBILE_PAGE_STUDY_PLAN = 7;
    static constexpr int MOBILE_PAGE_WEEKLY_SPECIAL = 8;
    static constexpr int MOBILE_PAGE_MEMBER_AREA = 9;
    static constexpr int MOBILE_PAGE_MEMBER_LOGIN = 10;
    static constexpr int MOBILE_PAGE_KAVANT = 11;
    static constexpr int MOBILE_PAGE_CONSULTANT_INTRO = 12;
    static constexpr int MOBILE_PAGE_MATERIAL_VIEWER = 13;
    static constexpr int MOBILE_PAGE_SHORT_SESSION = 15;
    static constexpr int MOBILE_PAGE_ORDER_1TOM_WIFI = 16;
    static constexpr int MOBILE_PAGE_MGM = 17;
    static constexpr int MOBILE_PAGE_ZS_ORDER_1TO1 = 18;
    static constexpr int MOBILE_PAGE_ZS_ORDER_1TOM = 19;
    static constexpr int MOBILE_PAGE_ZS_ORDER_1TOM_NOW = 20;
    static constexpr int MOBILE_PAGE_ZS_ORDER_SPECIAL_NOW = 21;
    static constexpr int MOBILE_PAGE_ZS_STUDY_PLAN = 22;
    static constexpr int MOBILE_PAGE_RECORDING_VIDEO_THUMBNAIL = 23;
    static constexpr int MOBILE_PAGE_RECORDING_VIDEO_THUMBNAIL_INTRO = 24;
    static constexpr int MOBILE_PAGE_APPRAISAL_LIST = 27;
    static constexpr int MOBILE_PAGE_APPRAISAL_DETAIL = 28;
    static constexpr int MOBILE_PAGE_VOCAB_VIEWER = 29;
    static constexpr int MOBILE_PAGE_REVIEW_LIST = 30;
    static constexpr int MOBILE_PAGE_REVIEW_VIDEO = 31;

    // Play states of a video tile (4 is not assigned).
    static constexpr int VIDEO_PLAY = 1;
    static constexpr int VIDEO_PAUSE = 2;
    static constexpr int VIDEO_RESUME = 3;
    static constexpr int VIDEO_RECORD = 5;

    // Navigation tabs of the class page.
    static constexpr int TAB_WHITE_BOARD = 0;
    static constexpr int TAB_BROWSER = 1;
    static constexpr int TAB_MP3 = 2;
    static constexpr int TAB_FLV = 3;

    // Recording event codes.
    static inline const QString PLAYBACK_INIT_EVENT = QStringLiteral("a");
    static inline const QString PLAYBACK_LOGOUT_EVENT = QStringLiteral("o");
    static inline const QString PLAYBACK_RECORD_EVENT = QStringLiteral("r");
    static inline const QString PLAYBACK_CHAT_EVENT = QStringLiteral("c");
    static inline const QString PLAYBACK_TIME_EVENT = QStringLiteral("t");
    static inline const QString PLAYBACK_CLAP_HANDS_EVENT = QStringLiteral("h");
    static inline const QString PLAYBACK_POLL_EVENT = QStringLiteral("e");
    static inline const QString PLAYBACK_PAGE_EVENT = QStringLiteral("p");
    static inline const QString PLAYBACK_SHAPE_EVENT = QStringLiteral("s");
    static inline const QString PLAYBACK_DELETE_SHAPE_EVENT = QStringLiteral("d");
    static inline const QString PLAYBACK_CLEAR_SHAPES_EVENT = QStringLiteral("l");
    static inline const QString PLAYBACK_CLASS_TYPE_EVENT = QStringLiteral("y");
    static inline const QString PLAYBACK_MOUSE_EVENT = QStringLiteral("m");
    static inline const QString PLAYBACK_POINTER_EVENT = QStringLiteral("x");
    static inline const QString PLAYBACK_NAV_TAB_EVENT = QStringLiteral("n");
    static inline const QString PLAYBACK_BROWSER_EVENT = QStringLiteral("b");
    static inline const QString PLAYBACK_MP3_EVENT = QStringLiteral("u");
    static inline const QString PLAYBACK_FLV_EVENT = QStringLiteral("f");
    static inline const QString PLAYBACK_SPECIAL_EVENT = QStringLiteral("q");

    // Session log tags, sent as written.
    static inline const QString LOG_LOGIN = QStringLiteral("Login");
    static inline const QString LOG_LOGOUT = QStringLiteral("Logout");
    static inline const QString LOG_LOGOUT1 = QStringLiteral("Logout 1");
    static inline const QString LOG_LOGIN_FAIL = QStringLiteral("LoginFail");
    static inline const QString LOG_FMS_RELAY = QStringLiteral("FMS Relay");
    static inline const QString LOG_EJECT = QStringLiteral("Eject");
    static inline const QString LOG_CONNECTION_INFO = QStringLiteral("Conn Info");
    static inline const QString LOG_CONNECTION_LOST = QStringLiteral("Conn Lost");
    static inline const QString LOG_NETWORK_LATENCY = QStringLiteral("Net Latency");
    static inline const QString LOG_RECONNECT_SESSION = QStringLiteral("Reconnect");
    static inline const QString LOG_AUTO_RECONNECT_SESSION = QStringLiteral("Auto Reconnect");
    static inline const QString LOG_LOWER_IN_BANDWIDTH = QStringLiteral("Reduce In BW");
    static inline const QString LOG_BANDWIDTH = QStringLiteral("Bandwidth");
    static inline const QString LOG_COPY_MATERIAL = QStringLiteral("Copy Mat");
    static inline const QString LOG_MATERIAL_NOT_FOUND = QStringLiteral("Mat Not Found");
    static inline const QString LOG_MATERIAL_RESULT = QStringLiteral("Mat Result");
    static inline const QString LOG_PLAYBACK = QStringLiteral("Playback");
    static inline const QString LOG_PLAYBACK_CONNECT_STATUS = QStringLiteral("PB Conn Status");
    static inline const QString LOG_MIC_ACTIVATED = QStringLiteral("Mic Act");
    static inline const QString LOG_MIC_ON = QStringLiteral("Mic On");
    static inline const QString LOG_MIC_OFF = QStringLiteral("Mic Off");
    static inline const QString LOG_MIC_VOL = QStringLiteral("Mic Vol");
    static inline const QString LOG_MIC_BOOST = QStringLiteral("Mic Boost");
    static inline const QString LOG_MIC_MUTE = QStringLiteral("Mic Mute");
    static inline const QString LOG_MIC_GAIN = QStringLiteral("Mic Gain");
    static inline const QString LOG_SPEAKER_VOL = QStringLiteral("Speaker Vol");
    static inline const QString LOG_SPEAKER_MUTE = QStringLiteral("Speaker Mute");
    static inline const QString LOG_NO_AUDIO = QStringLiteral("No Audio");
    static inline const QString LOG_INPUT_PARAMS = QStringLiteral("Input Params");
    static inline const QString LOG_INPUT_PARAMS_1 = QStringLiteral("Input Params1");

    // Protocols and packed files.
    static inline const QString WEB_PROTOCOL = QStringLiteral("http");
    static inline const QString FMS_DEFAULT_PROTOCOL = QStringLiteral("rtmp");
    static inline const QString FMS_RTMFP_PROTOCOL = QStringLiteral("rtmfp");
    static inline const QString CONFIG_BASE_URL = QStringLiteral("config/");
    static inline const QString BUNDLE_BASE_URL = QStringLiteral("bundles/");
    static inline const QString BOOTSTRAP_FILE = QStringLiteral("kavant_bootstrap");
    static inline const QString CONFIG_FILE = QStringLiteral("kavant_init");
    static constexpr int TCP_PROTOCOL = 1;

    // Web hosts: "http://" + host once the configuration has named them; empty before.
    static inline QString WEB_SERVER_URL;
    static inline QString PLAYBACK_WEB_SERVER_URL;
    static inline QString MATERIAL_SERVER_URL;
    // Web host of the stand-alone demonstration mode; null until the launch invocation names one.
    static inline QString BOOTSTRAP_STANDALONE_DEMO_CONFIG_LOCALE;

    // API hosts, set per edition at start-up.
    static inline QString LUMORA_API_HOST;
    static inline QString LUMORA_BOOKING_API_HOST;
    static inline QString LUMORA_APPRAISAL_API_HOST;
    static inline QString LUMORA_VOCAB_API_HOST;
    static inline QString LUMORA_VIDEO_REVIEW_HOST;

    // Hosts that start-up never writes. Their values belong to the deployment; these defaults
    // name no real machine, so a deployment (or a test) sets them before use.
    static inline QString LUMORA_TEST_API_HOST = QStringLiteral("devicetest.lumora.invalid/api");
    static inline QString LUMORA_DEMO_HOST = QStringLiteral("demo.lumora.invalid");
    static inline QString LUMORA_MESTREL_DEMO_HOST = QStringLiteral("demo.mestrel.invalid");
    // Password of the local demonstration accounts; empty turns those accounts off.
    static inline QString LOCAL_DEMO_PASSWORD;

    // Server paths; the init configuration turns each into a full URL once.
    static inline QString LIST_FILES_PHP_URL = QStringLiteral("/php/listFiles.php");
    static inline QString LIST_PPT_FILES_PHP_URL_INTEGRATION = QStringLiteral("/materials/php/listFiles.php");
    static inline QString COPY_PPT_FILES_PHP_URL_INTEGRATION = QStringLiteral("/materials/php/copyFiles.php");
    static inline QString SLIDE_URL = QStringLiteral("/kavant/slides/");
    static inline QString LIST_PPT_FILES_PHP_URL_PLAYBACK = QStringLiteral("/mr/php/listFiles.php");
    static inline QString LIST_PPT_FILES_PHP_URL_PLAYBACK1 = QStringLiteral("/mr1/php/listFiles.php");
    static inline QString LIST_PPT_FILES_PHP_URL_PLAYBACK2 = QStringLiteral("/mr2/php/listFiles.php");
    static inline QString LIST_PPT_FILES_PHP_URL_PLAYBACK3 = QStringLiteral("/mr3/php/listFiles.php");
    static inline QString LIST_PPT_FILES_PHP_URL_PLAYBACK4 = QStringLiteral("/mr4/php/listFiles.php");

    // Settings written outside the init configuration (CLIENT_TO_SERVER_BANDWIDTH, AUDIO_CODEC and
    // PLAYBACK_GAP are written by it as well).
    static inline int PRODUCT_MODE = PRODUCT_NORMAL;
    static inline int ORG_PRODUCTION_MODE = 1;
    static inline bool MOBILE_STAND_ALONE_MODE = false;
    static inline int PHONE_FONT_SIZE = 27;
    static inline double CLIENT_TO_SERVER_BANDWIDTH = 30000;
    static inline QString AUDIO_CODEC = QStringLiteral("NellyMoser");
    static inline QString PLAYBACK_FILE_FORMAT_PREFIX;
    static inline QString PLAYBACK_FILE_FORMAT;
    static inline double PLAYBACK_GAP = 3;
    static inline int VIDEO_THUMB_NAIL_SIZE = 20;

    // Fixed tuning values.
    static constexpr int DEFAULT_VIDEO_WIDTH = 158;
    static constexpr int DEFAULT_VIDEO_HEIGHT = 135;
    static constexpr int VIDEO_MOTION_INTERVAL = 100;
    static constexpr int SHARED_OBJECT_FPS = 1;
    static constexpr int MIC_DEFAULT_VOL = 4;
    static constexpr int SPEAKER_DEFAULT_VOL = 6;
    static constexpr int MIC_DEFAULT_GAIN = 60; // the class session record carries no gain
    static constexpr int DEFAULT_MIC_GAIN = 50; // reported when there is no microphone
    static constexpr int MIC_ACCESS_CHECK_LIMIT = 4;
    static constexpr int MAX_AUTO_RECONNECT = 5;
    static constexpr int MAX_AUTO_RECONNECT_LOWBW = 6;
    static constexpr int MAX_AUTO_RECONNECT_NOAUDIO = 3;
    static constexpr int SHORT_SESSION_PREVIEW_COUNT = 120000;
    static constexpr double BW_UPLOAD_CONV_FACTOR = 2.288;
    static constexpr double BW_DOWNLOAD_CONV_FACTOR = 4.46;
    static constexpr double BW_UPLOAD_TO_DOWNLOAD_CONV_FACTOR = 2.5;
    static constexpr int SLIDE_WIDTH = 701;
    static constexpr int SLIDE_HEIGHT = 526;
    static constexpr int MAX_SLIDE_WIDTH = 1752;
    static constexpr int MAX_SLIDE_HEIGHT = 1315;
    static constexpr double ENABLED_ALPHA = 1;
    static constexpr double DISABLED_ALPHA = 0.4;
    static inline const QString CHAT_FONT_FAMILY = QStringLiteral("Verdana, Arial, Geneva, sans");
    static constexpr int CHAT_FONT_SIZE = 13;
    static constexpr int CHAT_TIMESTAMP_FONT_SIZE = 12;
    static constexpr int DEVICE_CHECK_FONT_SIZE = 13;
    static constexpr int SHORT_SESSION_PANEL_HEIGHT = 370;
    static constexpr int VIDEO_GALARY_SIZE = 9;
    static constexpr bool EXCLUDE_STAFF_EVENT = true;

    // Settings of the init configuration: stored as real numbers holding whole numbers.
    static inline double LARGE_WIN_VIDEO_BANDWIDTH = 35000;
    static inline double LARGE_WIN_VIDEO_QUALITY = 55;
    static inline double LARGE_WIN_VIDEO_FPS = 6;
    static inline double LARGE_WIN_VIDEO_KEY_FRAME_INTERVAL = 48;
    static inline double LARGE_WIN_VIDEO_WIDTH = 640;
    static inline double LARGE_WIN_VIDEO_HEIGHT = 480;
    static inline double LARGE_WIN_CLIENT_TO_SERVER_BANDWIDTH = 60000;
    static inline double LARGE_WIN_SERVER_TO_CLIENT_BANDWIDTH = 65000;
    static inline double VIDEO_BANDWIDTH = 18000;
    static inline double VIDEO_QUALITY = 85;
    static inline double VIDEO_FPS = 6;
    static inline double VIDEO_KEY_FRAME_INTERVAL = 48;
    static inline double VIDEO_WIDTH = DEFAULT_VIDEO_WIDTH;
    static inline double VIDEO_HEIGHT = DEFAULT_VIDEO_HEIGHT;
    static inline double LOW_VIDEO_BANDWIDTH = 16000;
    static inline double LOW_VIDEO_QUALITY = 80;
    static inline double LOW_VIDEO_FPS = 6;
    static inline double LOW_VIDEO_KEY_FRAME_INTERVAL = 48;
    static inline double LOW_VIDEO_WIDTH = 158;
    static inline double LOW_VIDEO_HEIGHT = 135;
    static inline double LOWEST_VIDEO_BANDWIDTH = 13000;
    static inline double LOWEST_VIDEO_QUALITY = 80;
    static inline double LOWEST_VIDEO_FPS = 3;
    static inline double LOWEST_VIDEO_KEY_FRAME_INTERVAL = 48;
    static inline double LOWEST_VIDEO_WIDTH = 158;
    static inline double LOWEST_VIDEO_HEIGHT = 135;
    static inline double SERVER_TO_CLIENT_BANDWIDTH = 30000;
    static inline double LOW_SERVER_TO_CLIENT_BANDWIDTH = 25000;
    static inline double LOWEST_SERVER_TO_CLIENT_BANDWIDTH = 20000;
    static inline double DECREASE_SERVER_TO_CLIENT_BANDWIDTH = 3500;
    static inline double WEBCAST_SERVER_TO_CLIENT_BANDWIDTH = 30000;
    static inline double DETECT_LIVE_DELAY = 29000;
    static inline double MAX_LIVE_DELAY_TIME = 4;
    static inline double DETECT_MIC_ACT_FREQ = 250;
    static inline double AUDIO_ENCODE_QUALITY = 6;
    static inline double AUDIO_FRAMES_PER_PACKET = 2;
    static inline double MOBILE_WIFI_CHECK = 30000;
    static inline double PLAYBACK_START_BUFFER_LEN = 1;
    static inline double PLAYBACK_EXPANDED_BUFFER_LEN = 30;
    static inline double PLAYBACK_LOWBW_BUFFER_LEN = 2;
    static inline double RTMFP_TIME_OUT = 60000;
    static inline double TIME_CODE_ADJUST_FREQ = 30000;
};
