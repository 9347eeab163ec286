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
    static const QString COMPSTATUS_QUENDA;
    static const QString COMPSTATUS_PELLOW;
    static const QString COMPSTATUS_DRAVIK;
    static const QString COMPSTATUS_SORVIK;
    static const QString COMPSTATUS_MESTREL;
    static const QString COMPNAME_QUENDA;
    static const QString COMPNAME_PELLOW;
    static const QString COMPNAME_DRAVIK;
    static const QString COMPNAME_SORVIK;
    static const QString COMPNAME_MESTREL;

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
    static const QString ROLE_ADMIN;
    static const QString ROLE_COORDINATOR;
    static const QString ROLE_COHOST;
    static const QString ROLE_STUDENT;

    // Login kinds.
    static constexpr int LOGIN_INTEGRATION = 1;
    static constexpr int LOGIN_TESTING = 3;

    // Participant names, staff and chat recipients.
    static const QString NAME_DELIMITER;
    static const QString STAFF_PM_PREFIX;
    static const QString STAFF_IT_PREFIX;
    static const QString STAFF_CS_PREFIX;
    static const QString STAFF_CS;
    static const QString STAFF_IT;
    static const QString EVERYONE;
    static const QString CUSTOMER_SUPPORT;
    static const QString IT;
    static const QString PRESENTER_VIDEO_NAME;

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
    static const QString REMOTE_USERS;
    static const QString REMOTE_WEBCAST_USERS;
    static const QString REMOTE_BANDWIDTH;
    static const QString REMOTE_MIC_VOL;
    static const QString REMOTE_SPEAKER_VOL;
    static const QString REMOTE_RAISE_HAND;
    static const QString REMOTE_CUSTSUP_USERS;

    // Media-server and web applications.
    static const QString APP_NAME;
    static const QString PLAYBACK_APP_NAME;
    static const QString DEVICE_CHECK_APP_NAME;
    static const QString DEVICE_CHECK_INSTANCE_NAME_1;
    static const QString PIREL_CONSOLE_APP_NAME;
    static const QString WEB_APP_NAME;

    // Languages.
    static const QString ENGLISH;
    static const QString CHINESE_TRADITIONAL;
    static const QString CHINESE_SIMPLIFIED;
    static constexpr int ENGLISH_ID = 1;
    static constexpr int CHINESE_TRADITIONAL_ID = 2;
    static constexpr int CHINESE_SIMPLIFIED_ID = 3;
    static const QString FONT_ENGLISH;
    static const QString FONT_CHINESE;

    // Operating systems as reported to the media server.
    static constexpr int OS_ANDROID = 12;
    static constexpr int OS_IOS = 13;

    // Devices. IOS_DEVICES is searched in order for the first entry contained in the model word.
    static const QString SIMULATOR;
    static const QString ANDROID_TABLET;
    static const QString UNKNOWN_DEVICE;
    static const QString IPHONE_1G;
    static const QString IPHONE_3G;
    static const QString IPHONE_3GS;
    static const QString IPHONE_4;
    static const QString IPHONE_4S;
    static const QString IPHONE_5PLUS;
    static const QString IPAD_1;
    static const QString IPAD_2;
    static const QString IPAD_3;
    static const QString IPAD_4PLUS;
    static const QString TOUCH_1G;
    static const QString TOUCH_2G;
    static const QString TOUCH_3G;
    static const QString TOUCH_4G;
    static const QString TOUCH_5PLUS;
    static const QStringList IOS_DEVICES;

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
    static const QString PLAYBACK_INIT_EVENT;
    static const QString PLAYBACK_LOGOUT_EVENT;
    static const QString PLAYBACK_RECORD_EVENT;
    static const QString PLAYBACK_CHAT_EVENT;
    static const QString PLAYBACK_TIME_EVENT;
    static const QString PLAYBACK_CLAP_HANDS_EVENT;
    static const QString PLAYBACK_POLL_EVENT;
    static const QString PLAYBACK_PAGE_EVENT;
    static const QString PLAYBACK_SHAPE_EVENT;
    static const QString PLAYBACK_DELETE_SHAPE_EVENT;
    static const QString PLAYBACK_CLEAR_SHAPES_EVENT;
    static const QString PLAYBACK_CLASS_TYPE_EVENT;
    static const QString PLAYBACK_MOUSE_EVENT;
    static const QString PLAYBACK_POINTER_EVENT;
    static const QString PLAYBACK_NAV_TAB_EVENT;
    static const QString PLAYBACK_BROWSER_EVENT;
    static const QString PLAYBACK_MP3_EVENT;
    static const QString PLAYBACK_FLV_EVENT;
    static const QString PLAYBACK_SPECIAL_EVENT;

    // Session log tags, sent as written.
    static const QString LOG_LOGIN;
    static const QString LOG_LOGOUT;
    static const QString LOG_LOGOUT1;
    static const QString LOG_LOGIN_FAIL;
    static const QString LOG_FMS_RELAY;
    static const QString LOG_EJECT;
    static const QString LOG_CONNECTION_INFO;
    static const QString LOG_CONNECTION_LOST;
    static const QString LOG_NETWORK_LATENCY;
    static const QString LOG_RECONNECT_SESSION;
    static const QString LOG_AUTO_RECONNECT_SESSION;
    static const QString LOG_LOWER_IN_BANDWIDTH;
    static const QString LOG_BANDWIDTH;
    static const QString LOG_COPY_MATERIAL;
    static const QString LOG_MATERIAL_NOT_FOUND;
    static const QString LOG_MATERIAL_RESULT;
    static const QString LOG_PLAYBACK;
    static const QString LOG_PLAYBACK_CONNECT_STATUS;
    static const QString LOG_MIC_ACTIVATED;
    static const QString LOG_MIC_ON;
    static const QString LOG_MIC_OFF;
    static const QString LOG_MIC_VOL;
    static const QString LOG_MIC_BOOST;
    static const QString LOG_MIC_MUTE;
    static const QString LOG_MIC_GAIN;
    static const QString LOG_SPEAKER_VOL;
    static const QString LOG_SPEAKER_MUTE;
    static const QString LOG_NO_AUDIO;
    static const QString LOG_INPUT_PARAMS;
    static const QString LOG_INPUT_PARAMS_1;

    // Protocols and packed files.
    static const QString WEB_PROTOCOL;
    static const QString FMS_DEFAULT_PROTOCOL;
    static const QString FMS_RTMFP_PROTOCOL;
    static const QString CONFIG_BASE_URL;
    static const QString BUNDLE_BASE_URL;
    static const QString BOOTSTRAP_FILE;
    static const QString CONFIG_FILE;
    static constexpr int TCP_PROTOCOL = 1;

    // Web hosts: "http://" + host once the configuration has named them; empty before.
    static QString WEB_SERVER_URL;
    static QString PLAYBACK_WEB_SERVER_URL;
    static QString MATERIAL_SERVER_URL;
    // Web host of the stand-alone demonstration mode; null until the launch invocation names one.
    static QString BOOTSTRAP_STANDALONE_DEMO_CONFIG_LOCALE;

    // API hosts, set per edition at start-up.
    static QString LUMORA_API_HOST;
    static QString LUMORA_BOOKING_API_HOST;
    static QString LUMORA_APPRAISAL_API_HOST;
    static QString LUMORA_VOCAB_API_HOST;
    static QString LUMORA_VIDEO_REVIEW_HOST;

    // Hosts that start-up never writes. Their values belong to the deployment; these defaults
    // name no real machine, so a deployment (or a test) sets them before use.
    static QString LUMORA_TEST_API_HOST;
    static QString LUMORA_DEMO_HOST;
    static QString LUMORA_MESTREL_DEMO_HOST;
    // Password of the local demonstration accounts; empty turns those accounts off.
    static QString LOCAL_DEMO_PASSWORD;
    // Recorded classes: the port of the media hosts' record store (event files), and the media
    // hosts a recording lookup may name (host[:port]); deployment settings.
    static inline int RECORD_STORE_PORT = 81;
    static inline QStringList PLAYBACK_MEDIA_HOSTS;

    // Server paths; the init configuration turns each into a full URL once.
    static QString LIST_FILES_PHP_URL;
    static QString LIST_PPT_FILES_PHP_URL_INTEGRATION;
    static QString COPY_PPT_FILES_PHP_URL_INTEGRATION;
    static QString SLIDE_URL;
    static QString LIST_PPT_FILES_PHP_URL_PLAYBACK;
    static QString LIST_PPT_FILES_PHP_URL_PLAYBACK1;
    static QString LIST_PPT_FILES_PHP_URL_PLAYBACK2;
    static QString LIST_PPT_FILES_PHP_URL_PLAYBACK3;
    static QString LIST_PPT_FILES_PHP_URL_PLAYBACK4;

    // Settings written outside the init configuration (CLIENT_TO_SERVER_BANDWIDTH, AUDIO_CODEC and
    // PLAYBACK_GAP are written by it as well).
    static inline int PRODUCT_MODE = PRODUCT_NORMAL;
    static inline int ORG_PRODUCTION_MODE = 1;
    static inline bool MOBILE_STAND_ALONE_MODE = false;
    static inline int PHONE_FONT_SIZE = 27;
    static inline double CLIENT_TO_SERVER_BANDWIDTH = 30000;
    static QString AUDIO_CODEC;
    static QString PLAYBACK_FILE_FORMAT_PREFIX;
    static QString PLAYBACK_FILE_FORMAT;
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
    static const QString CHAT_FONT_FAMILY;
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
