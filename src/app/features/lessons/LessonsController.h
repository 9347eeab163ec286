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

class MemberController;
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
    static constexpr qint64 MAX_PICTURE_BYTES = 2 * 1024 * 1024;
    static constexpr int PICTURE_TIMEOUT_MS = 15000;

    LessonsController(AppContext &context, AppShell &shell, MemberController &member,
                      LumoraControls &controls, PageControls &pageControls);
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
    // A reply of the reserve- and cancel-from-API requests names success exactly: "成功" after
    // an optional "预约" or "取消", with trailing punctuation allowed ("不成功" is no success).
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
    void sendZestraSessionCancelData(const QJsonObject &record);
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
    QWidget *lstZSSTime = nullptr;
    QWidget *lstZSSSession = nullptr;
    QList<ZestraSessionSSSLabelItemRenderer *> specialCards;

Q_SIGNALS:
    // After each reply was handled (shown or dropped), for whoever waits on it.
    void slotsShown();
    void studyPlanShown();
    void specialSessionsShown();
    void pictureShown(QLabel *target);
    void bookingAnswered(bool ok);
    void nowBookingAnswered(bool ok);
    void cancelAnswered(bool ok);

private:
    void ensureSlotPage();
    void ensureStudyPlanPage();
    void ensureSpecialPage();
    // The chips row and the scrolled list of a day-list page, placed at the top of its column.
    void buildDayListPage(QWidget *page, const QString &chipsName, const QString &name, QWidget *&chips,
                          QWidget *&list);
    // The branded reply's refusal by its error code (2: booked elsewhere, 3: none to book).
    QString refusalText(int errorCode, const QString &startPrefix) const;
    void showSpecialCards();
    ZestraSessionSSSLabelItemRenderer::Texts cardTexts() const;
    // A booked special session stays booked in the list, so that a recycled card shows it.
    void markSpecialBooked(const QJsonObject &session);
    void fillDayChips(QWidget *list, const QString &prefix, const QJsonArray &days, int selected,
                      const std::function<void(int)> &tap);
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
    QPointer<QWidget> m_orderImage;
    // Whether the cancel in flight went through the reserve list (its reply is JSON), and
    // whether it came from the study plan (which is reloaded afterwards).
    bool m_cancelThroughReserveList = false;
    bool m_cancelFromStudyPlan = false;
};
