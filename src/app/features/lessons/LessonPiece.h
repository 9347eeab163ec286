#pragma once

#include "core/net/RequestObject.h"
#include "features/AppContext.h"
#include "features/AppShell.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>

class ClassroomController;
class MemberController;
class RemotePictures;
class SoundFetcher;
class QWidget;
struct LumoraControls;
struct PageControls;

// What the pieces of the lessons room share: the shell, the member's sign-in, the page controls,
// the clock the lists and limits read, and the content pages' picture and sound downloads. The
// controller owns it; every piece reads it.
struct LessonRoom
{
    AppContext &ctx;
    AppShell &shell;
    MemberController &member;
    ClassroomController &classroom;
    LumoraControls &ui;
    PageControls &pageUi;
    // Device time; a test may set it.
    std::function<qint64()> clock;
    // The review's, library's and broadcasts' pictures and the vocabulary's sounds: configured
    // hosts only.
    RemotePictures *pictures = nullptr;
    SoundFetcher *sounds = nullptr;
    // Ties the shell's play and speaker pictures to the pieces, once the shell's layout is built;
    // every content page asks for it as it opens.
    std::function<void()> wireShellControls{};
};

// One piece of the lessons room: the shared room and the helpers every list uses (the booking
// base, the seven-day list, start times, the member's credentials, the list requests' fault path).
class LessonPiece : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 DAY_MS = 86400000;
    static constexpr qint64 BOOKING_LIMIT_MS = 14400000;       // 4 h before a slot's start
    static constexpr qint64 SPECIAL_BOOKING_LIMIT_MS = 300000; // 5 min before a special session
    static constexpr qint64 CANCEL_LIMIT_MS = 14400000;
    static constexpr int SLOT_TILE_COUNT = 24;

    LessonPiece(LessonRoom &room, QObject *parent);

    // The booking base: "http://" + the edition's booking host.
    static QString bookingBase();
    // Seven days from the given moment, each 24 h after the one before.
    static QJsonArray buildDayList(qint64 nowMs);
    // A StartTime "yyyy/MM/dd HH:mm[:ss]" into date, time, fullDateTime, monthDayTime, monthDay,
    // hourMin, hour, sn and timeInMills (device-local); false when it does not read.
    static bool splitStartTime(QJsonObject &record, const QString &startTime);
    // The parsed array of a list reply; empty for blank, broken or non-array text.
    static QJsonArray replyArray(const QString &text);
    // A reply of the reserve- and cancel-from-API requests names success when it starts with
    // "成功", "预约成功" or "取消成功" and names no failure ("失败", "不成功").
    static bool isApiSuccessText(const QString &reply);
    // An object's text with its members in the given order.
    static QString orderedJsonObject(const QList<QPair<QString, QJsonValue>> &members);
    // Whether an address names one of the configured hosts (booking, API, review, vocabulary).
    static bool isConfiguredHostUrl(const QString &url);
    // Whether a confirmation shows credit points for this session type.
    bool toShowSessionPoint(int sessionType) const;
    // The two-digit session type of the reservation code for the product in use.
    QString reservationSessionType() const;
    // The reserve-list record: one object in a JSON array, members in the wire order, no blanks.
    enum class ReserveKind
    {
        Book1ToM,
        BookSpecial,
        Cancel
    };
    QString reserveListRecord(ReserveKind kind, const QString &startTime, qint64 lobbySn = 0) const;

protected:
    // Sends with the list's fault path; the reply reaches onResult only.
    void sendRequest(RequestObject *request, QString &urlField, const QString &url, const HttpParams &params,
                     const std::function<void(const QString &)> &onResult,
                     const std::function<void(const HttpFault &)> &onFault = {});
    HttpParams credentials() const;
    QString clientSnText() const;
    QString text(const char *key, const char *fallback) const;
    qint64 now() const { return m_room.clock(); }
    // The chips row and the scrolled list of a day-list page, placed at the top of its column.
    void buildDayListPage(QWidget *page, const QString &chipsName, const QString &name, QWidget *&chips,
                          QWidget *&list);
    void fillDayChips(QWidget *list, const QString &prefix, const QJsonArray &days, int selected,
                      const std::function<void(int)> &tap,
                      const QString &labelField = QStringLiteral("monthDay"));
    bool branded() const;
    void wireShellControls() const
    {
        if (m_room.wireShellControls)
            m_room.wireShellControls();
    }

    LessonRoom &m_room;
    AppContext &m_ctx;
    AppShell &m_shell;
    MemberController &m_member;
    ClassroomController &m_classroom;
    LumoraControls &ui;
    PageControls &pageUi;
};
