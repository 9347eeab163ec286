#pragma once

#include "features/lessons/LessonPiece.h"
#include "features/lessons/LessonWidgets.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>

class QAbstractButton;
class QScrollArea;
class QWidget;
class StudyPlan;

// The seven-day lists and the slot grids of the one-to-one and one-to-many lessons (the branded
// line's too), and booking a slot or a special session: the time limit, the confirmation, the
// reserve request and its reply.
class SlotBooking : public LessonPiece
{
    Q_OBJECT
public:
    SlotBooking(LessonRoom &room, StudyPlan &studyPlan, QObject *parent);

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

    // --- slot booking (SlotBooking.cpp)
    void sendReseveData(const QJsonObject &record, QAbstractButton *button, BookingKind kind);
    void reserveSession(const QString &sessionType);
    void setReserveSessionServiceData(const QString &text);

    QJsonArray zestraSession1ToMTimeList;
    QJsonArray zestraSession1ToMSessionList;
    int curSelected1ToMDay = -1;
    QJsonObject cur1ToMSession;
    QPointer<ZestraSession1ToMSession> cur1ToMSessionScreen;
    QJsonObject curZS1ToMSession;
    QJsonObject curSpecialSession;
    QWidget *lstZS1ToMTime = nullptr;
    QScrollArea *scroller = nullptr;
    QWidget *gridZestra1ToMSession = nullptr;
    QList<ZestraSession1ToMSession *> slotTiles;
    // The branded slot in flight (curZS1ToMSession) booked or not: in the record, the grid's list
    // and the tile last tapped.
    void markBrandedSlotBooked(bool booked);

Q_SIGNALS:
    // After each reply was handled (shown or dropped), for whoever waits on it.
    void slotsShown();
    void bookingAnswered(bool ok);
    void nowBookingAnswered(bool ok);
    // A special session was booked (the record as it now stands).
    void specialBooked(const QJsonObject &session);

private:
    void ensureSlotPage();
    // The branded reply's refusal by its error code (2: booked elsewhere, 3: none to book).
    QString refusalText(int errorCode, const QString &startPrefix) const;
    ZestraSession1ToMSession::Texts tileTexts() const;
    void onTileTapped(ZestraSession1ToMSession *tile);
    quint64 m_slotRequest = 0;
    BookingKind m_bookingKind = BookingKind::Slot;
    QPointer<QAbstractButton> m_orderButton;
    QPointer<QWidget> m_orderImage;
    StudyPlan &m_studyPlan;
};
