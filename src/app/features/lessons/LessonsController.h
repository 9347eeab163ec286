#pragma once

#include "core/net/RequestObject.h"
#include "features/AppContext.h"
#include "features/AppShell.h"
#include "features/lessons/LessonWidgets.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class ClassroomController;
class MemberController;
class PageIndicator;
class RemotePictures;
class SoundFetcher;
class ShortSessionDetails;
class CategoryImage;
class VideoRecordingThumb;
class ClassReviewDetailItemRenderer;
class SwipePager;
class QTextEdit;
class QAbstractButton;
class QBoxLayout;
class QButtonGroup;
class QLabel;
class QPushButton;
class QScrollArea;
class QWidget;
struct LumoraControls;
struct PageControls;

// The lessons: the seven-day lists, the slot grids of the one-to-one and one-to-many lessons,
// booking a slot through the reserve-from-API request, the study plan of booked lessons and
// cancelling one. Records are the parsed reply objects with the fields the pages add
// (SessionSlotInfo, StudyPlanInfo, DayInfo). It reads the member's sign-in from the member room.
class LessonsController : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 DAY_MS = 86400000;
    static constexpr qint64 BOOKING_LIMIT_MS = 14400000;       // 4 h before a slot's start
    static constexpr qint64 SPECIAL_BOOKING_LIMIT_MS = 300000; // 5 min before a special session
    static constexpr qint64 CANCEL_LIMIT_MS = 14400000;
    static constexpr int SLOT_TILE_COUNT = 24;

    LessonsController(AppContext &context, AppShell &shell, MemberController &member,
                      ClassroomController &classroom, LumoraControls &controls, PageControls &pageControls);
    ~LessonsController() override;

    // --- shared (LessonLists.cpp)
    // The booking base: "http://" + the edition's booking host.
    static QString bookingBase();
    // Seven days from the given moment, each 24 h after the one before.
    static QJsonArray buildDayList(qint64 nowMs);
    // A StartTime "yyyy/MM/dd HH:mm[:ss]" into date, time, fullDateTime, monthDayTime, monthDay,
    // hourMin, hour, sn and timeInMills (device-local); false when it does not read.
    static bool splitStartTime(QJsonObject &record, const QString &startTime);
    // The parsed array of a list reply; empty for blank, broken or non-array text.
    static QJsonArray replyArray(const QString &text);
    // Whether a confirmation shows credit points for this session type.
    bool toShowSessionPoint(int sessionType) const;
    // The two-digit session type of the reservation code for the product in use.
    QString reservationSessionType() const;
    // A reply of the reserve- and cancel-from-API requests names success when it starts with
    // "成功", "预约成功" or "取消成功" and names no failure ("失败", "不成功").
    static bool isApiSuccessText(const QString &reply);
    // The clock the lists and limits read (device time; a test may set it).
    std::function<qint64()> clock;

    // --- slot grids (SlotGrid.cpp)
    void setSession1ToMListData();
    void get1ToMSessionList(int dayIndex);
    void set1ToMSessionListData(const QString &text);
    // The slot state from one list item (normal mode, the product in use).
    static void decideSlotState(QJsonObject &slot, int product, int smallClassSessionType);

    // --- the branded line's grid and booking (BrandedBooking.cpp)
    void setZestraSession1ToMListData(const QString &text);
    void getZS1ToMSessionList(int dayIndex);
    // What a booking books: a slot of a grid or a special session; each with its own request.
    enum class BookingKind
    {
        Slot,
        Special
    };
    void sendZestraSessionReseveData(const QJsonObject &record, QAbstractButton *button, BookingKind kind);
    void setZestraSessionReserveData(const QString &text);
    void handleZSOrderHttpServiceFault(const HttpFault &fault);
    // The member area's one-to-many-now booking: at once, no list, no confirmation.
    void sendZestraSessionReseveDataForImage();
    void setZestraSessionReserveData2(const QString &text);
    // The reserve-list record: one object in a JSON array, members in the wire order, no blanks.
    enum class ReserveKind
    {
        Book1ToM,
        BookSpecial,
        Cancel
    };
    QString reserveListRecord(ReserveKind kind, const QString &startTime, qint64 lobbySn = 0) const;
    // An object's text with its members in the given order.
    static QString orderedJsonObject(const QList<QPair<QString, QJsonValue>> &members);

    // --- slot booking (SlotBooking.cpp)
    void sendReseveData(const QJsonObject &record, QAbstractButton *button, BookingKind kind);
    void reserveSession(const QString &sessionType);
    void setReserveSessionServiceData(const QString &text);

    // --- special sessions (SpecialSessions.cpp)
    void setSessionSpecialDateListData();
    void getSpecialSessionDetailsByDate(int dayIndex);
    void setSpecialSessionDetailsService(const QString &text);
    // HasBooked and hasBookedOtherSession from OtherAttend, LobbySn and AttendLobbySn.
    static void decideSpecialState(QJsonObject &session);

    // --- pictures (Pictures.cpp): only from the booking host, capped and timed out.
    static bool isAllowedPictureUrl(const QString &url);
    void loadPicture(QLabel *target, const QString &url, int width, int height);

    // --- study plan and cancelling (StudyPlan.cpp)
    void setStudyPlanDateList();
    void getStudyPlan(int dayIndex);
    void setStudyPlanData(const QString &text);
    static QString sessionTypeDescKey(const QJsonObject &item);
    void sendZestraSessionCancelData(const QJsonObject &record, QAbstractButton *button = nullptr);
    void checkFirstReserveCancelServiceResult(const QString &text);
    void showCancelSessionConfirmDialog(const QJsonObject &record);
    void cancelSession(const QJsonObject &record);
    void setCancelSessionData(const QString &text);

    // State of the pages.
    QJsonArray zestraSession1ToMTimeList;
    QJsonArray zestraSession1ToMSessionList;
    int curSelected1ToMDay = -1;
    QJsonArray studyPlanDateList;
    int curSelectedStudyPlanDay = -1;
    QJsonArray studyPlanList;
    QJsonObject cur1ToMSession;
    QPointer<ZestraSession1ToMSession> cur1ToMSessionScreen;
    QJsonObject tempSessionData;
    QJsonObject curZS1ToMSession;
    QJsonArray zestraSessionSSTimeList;
    int selectedZSSSDay = -1;
    QJsonArray zestraSessionSSSList;
    QJsonObject curSpecialSession;
    QPointer<ZestraSessionSSSLabelItemRenderer> curSpecialSessionScreen;

    // The page controls (built the first time a page opens).
    QWidget *lstZS1ToMTime = nullptr;
    QScrollArea *scroller = nullptr;
    QWidget *gridZestra1ToMSession = nullptr;
    QList<ZestraSession1ToMSession *> slotTiles;
    QWidget *lstStudyPlanTime = nullptr;
    QWidget *lstStudyPlan = nullptr;
    QList<StudyPlanLabelItemRenderer *> studyPlanRows;
    QLabel *lblStudyPlanNone = nullptr;
    QWidget *lstZSSTime = nullptr;
    QWidget *lstZSSSession = nullptr;
    QList<ZestraSessionSSSLabelItemRenderer *> specialCards;

    // ===== live broadcasts, class review, library and vocabulary =====
    // --- short-session schedule (ShortSessions.cpp)
    void setShortSessionListData(const QString &text);
    // Selects a slot (a record of the schedule) and asks for its sessions; an empty one only
    // takes the spinner down.
    void getShortSessionDetailsByDate(const QJsonObject &slot);
    void setShortSessionDetailsData(const QString &text);
    // --- booking and watching a live broadcast (ShortSessionBooking.cpp)
    void shortSessionCardClicked(ShortSessionDetails *card);
    void sendBookingShortSessionReq(const QJsonObject &record, ShortSessionDetails *card);
    void setShortSessionOrderData(const QString &text);
    void handleSSOrderHttpServiceFault(const HttpFault &fault);
    void sendShortSessionPreviewData(const QJsonObject &record, QWidget *button);
    void setShortSessionPreviewData(const QString &text);
    void handleSSPreviewHttpServiceFault(const HttpFault &fault);
    // The classroom preview prompt's booking of the watched broadcast.
    void orderSessionCallBackFunc();

    QJsonArray shortSessionTimeList;
    QJsonObject curSSSLive;
    QJsonObject selectedSSS;
    QJsonObject curSSSLiveDetails;
    QJsonObject selectedSSSDetails;
    QWidget *lstSSSTime = nullptr;
    QLabel *lblOpenSoon = nullptr;
    QWidget *hBoxSSLive = nullptr;
    QLabel *lblSSLive = nullptr;
    QLabel *lblCurSSSDate = nullptr;
    QLabel *imgSSSDot = nullptr;
    QLabel *lblSSSLive1 = nullptr;
    QWidget *vboxSSSLivePanel1 = nullptr;
    QLabel *imgSSSLiveMat = nullptr;
    QLabel *imgSSSLiveCon = nullptr;
    QLabel *lblSSSLiveTopic = nullptr;
    QLabel *lblSSSLiveCategory = nullptr;
    QLabel *lblSSSLiveCon = nullptr;
    QLabel *txtSSSLiveIntro = nullptr;
    QPushButton *btnSSSWatch = nullptr;
    QWidget *vboxSSSLivePanel2 = nullptr;
    QWidget *hboxcntrSSSD2123 = nullptr;
    QWidget *hboxcntrSSSD2456 = nullptr;
    // cntrSSSD1..3 (beside the live panel), then cntrSSSD21..26.
    QList<ShortSessionDetails *> liveCards;
    QList<ShortSessionDetails *> slotCards;

    // --- class review (ClassReview.cpp)
    void getClassReviewDateList();
    void setClassReviewDateList(const QString &text);
    void getClassDetailByMonth(int monthIndex);
    void setClassDetailByMonth(const QString &text);
    void getAttendedClassURL(const QJsonObject &row);
    void setAttendedClassURL(const QString &text);
    // "yyyy/MM/01 00:00:00" and the month's last day at 23:59:59, from the chip's texts.
    static QString getMonthBeginDate(const QJsonObject &chip);
    static QString getMonthEndDate(const QJsonObject &chip);
    // The value of file_name in an address's query, not decoded.
    static QString recordingFileName(const QString &recordingUrl);

    QJsonArray classReviewDateList;
    QJsonObject curSelectedClassReviewMonth;
    QJsonArray attendedClassList;
    QWidget *lstClassReviewTime = nullptr;
    QWidget *lstAttendedClass = nullptr;
    QList<ClassReviewDetailItemRenderer *> reviewRows;

    // --- playing a recording: through the shell's playback entry, or a clear message.
    enum class RecordingSource
    {
        Review,
        Library
    };
    void playRecording(const QString &fileName, RecordingSource source);

    // --- recorded-video library (VideoLibrary.cpp)
    static constexpr int VIDEO_GALARY_SIZE = 9;
    int VIDEO_THUMB_NAIL_SIZE = 20;
    void initAmbrel();
    void gotoNextCategoryPage(bool forward = true);
    void getVideoRecordingsByCategory(const QString &categoryId);
    void setVideoListData(const QString &text);
    void handleVideoListHttpServiceFault(const HttpFault &fault);
    void gotoNextVideoThumbNailPage(bool forward = true);
    void videoThumbNailgClicked(const QJsonObject &record);
    void playLibraryVideo();
    static QString videoListPath(bool editionTwoDisplay);
    static QString lcidFor(int appType);

    QJsonArray categoryArray;
    int categoryPageIndex = 0;
    int categoryIndex = 0;
    QJsonArray videoThumbNailArray;
    int videoThumbNailPageIndex = 0;
    int videoThumbNailIndex = 0;
    QList<CategoryImage *> categoryTiles;
    QList<VideoRecordingThumb *> thumbTiles;
    PageIndicator *piCategory = nullptr;
    PageIndicator *ipRecordingDots = nullptr;
    QWidget *tileRecordingList = nullptr;
    QScrollArea *tileRecordingScroller = nullptr;
    RemotePictures *pictures() const { return m_pictures; }

    // --- vocabulary preview (Vocabulary.cpp)
    void loadVocabData();
    void vocabData(const QString &text);
    void chooseVocab(int index);
    void playVocab();
    // The explanation's sizes as drawn, against the markup's (which keeps the wire sizes).
    static constexpr double EXPLANATION_DISPLAY_SCALE = 0.7;
    // A font size times the scale, written as the shortest text that reads back the same.
    static QString fontSizeText(double size);
    // The explanation of one word; every text from the reply or the bundle is escaped.
    static QString explanationMarkup(const QJsonObject &word, const QString &wordTitle,
                                     const QString &exampleTitle, double scale);

    QJsonArray vocabItemList;
    QString vocab;
    QString htmlTextAsHTML;
    QString vocabMp3URL;
    QWidget *lstVocab = nullptr;
    SoundFetcher *sounds() const { return m_sounds; }

    // Whether an address names one of the configured hosts (booking, API, review, vocabulary).
    static bool isConfiguredHostUrl(const QString &url);

Q_SIGNALS:
    void shortSessionsShown();
    void shortSessionBookingAnswered(bool ok);
    void shortSessionWatchAnswered(bool ok);
    void reviewMonthsShown();
    void reviewClassesShown();
    void videoListShown();
    void vocabShown();
    // A recording to play, before it goes to the playback entry.
    void recordingRequested(const QString &fileName);

    // After each reply was handled (shown or dropped), for whoever waits on it.
    void slotsShown();
    void studyPlanShown();
    void specialSessionsShown();
    void pictureShown(QLabel *target);
    void bookingAnswered(bool ok);
    void nowBookingAnswered(bool ok);
    void cancelAnswered(bool ok);

private:
    // The schedule's reply, the page hooks of the review, library and vocabulary, pictures and sounds.
    void wireContentPages();
    void wireShellControls();
    bool m_shellControlsWired = false;
    void ensureShortSessionPage();
    void ensureReviewPage();
    void ensureLibraryPage();
    void ensureVocabPage();
    void showReviewRows();
    void showShortSessionCard(ShortSessionDetails *card, const QJsonObject &record);
    void fillThumbTile(VideoRecordingThumb *tile, const QJsonValue &record);
    ClassroomController &m_classroom;
    RemotePictures *m_pictures = nullptr;
    RemotePictures *m_cardPictures = nullptr; // the lesson cards': booking host only
    SoundFetcher *m_sounds = nullptr;
    quint64 m_scheduleRequest = 0;
    quint64 m_shortDetailsRequest = 0;
    quint64 m_reviewMonthsRequest = 0;
    quint64 m_reviewClassesRequest = 0;
    quint64 m_reviewUrlRequest = 0;
    quint64 m_videoListRequest = 0;
    quint64 m_vocabRequest = 0;
    QPointer<ShortSessionDetails> showSessionSendOrderBtn;
    QPointer<QWidget> showSessionLiveViewBtn;
    void ensureSlotPage();
    void ensureStudyPlanPage();
    void ensureSpecialPage();
    // The chips row and the scrolled list of a day-list page, placed at the top of its column.
    void buildDayListPage(QWidget *page, const QString &chipsName, const QString &name, QWidget *&chips,
                          QWidget *&list);
    // The branded reply's refusal by its error code (2: booked elsewhere, 3: none to book).
    QString refusalText(int errorCode, const QString &startPrefix) const;
    // The branded slot in flight (curZS1ToMSession) booked or not: in the record, the grid's list
    // and the tile last tapped.
    void markBrandedSlotBooked(bool booked);
    void showSpecialCards();
    ZestraSessionSSSLabelItemRenderer::Texts cardTexts() const;
    // A booked special session stays booked in the list, so that a recycled card shows it.
    void markSpecialBooked(const QJsonObject &session);
    void fillDayChips(QWidget *list, const QString &prefix, const QJsonArray &days, int selected,
                      const std::function<void(int)> &tap,
                      const QString &labelField = QStringLiteral("monthDay"));
    void showStudyPlanRows();
    ZestraSession1ToMSession::Texts tileTexts() const;
    void onTileTapped(ZestraSession1ToMSession *tile);
    bool branded() const;
    // Sends with the list's fault path; the reply reaches onResult only.
    void sendRequest(RequestObject *request, QString &urlField, const QString &url, const HttpParams &params,
                     const std::function<void(const QString &)> &onResult,
                     const std::function<void(const HttpFault &)> &onFault = {});
    HttpParams credentials() const;
    QString clientSnText() const;
    QString text(const char *key, const char *fallback) const;
    qint64 now() const { return clock(); }

    AppContext &m_ctx;
    AppShell &m_shell;
    MemberController &m_member;
    LumoraControls &ui;
    PageControls &pageUi;
    // Which request of each list is the newest; older replies are dropped.
    quint64 m_slotRequest = 0;
    quint64 m_studyPlanRequest = 0;
    quint64 m_specialRequest = 0;
    BookingKind m_bookingKind = BookingKind::Slot;
    QPointer<QAbstractButton> m_orderButton;
    QPointer<QAbstractButton> m_cancelButton;
    QPointer<QWidget> m_orderImage;
    // Whether the cancel in flight went through the reserve list (its reply is JSON), and
    // whether it came from the study plan (which is reloaded afterwards).
    bool m_cancelThroughReserveList = false;
    bool m_cancelFromStudyPlan = false;
};
