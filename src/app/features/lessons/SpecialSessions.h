#pragma once

#include "features/lessons/LessonPiece.h"
#include "features/lessons/LessonWidgets.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>

class QLabel;
class QWidget;
class RemotePictures;
class SlotBooking;

// The special sessions: the days as chips, the sessions of the chosen day as cards with their
// pictures, and booking one through the slot booking.
class SpecialSessions : public LessonPiece
{
    Q_OBJECT
public:
    SpecialSessions(LessonRoom &room, SlotBooking &booking, QObject *parent);

    void setSessionSpecialDateListData();
    void getSpecialSessionDetailsByDate(int dayIndex);
    void setSpecialSessionDetailsService(const QString &text);
    // HasBooked and hasBookedOtherSession from OtherAttend, LobbySn and AttendLobbySn.
    static void decideSpecialState(QJsonObject &session);

    // --- pictures (Pictures.cpp): only from the booking host, capped and timed out.
    static bool isAllowedPictureUrl(const QString &url);
    void loadPicture(QLabel *target, const QString &url, int width, int height);

    QJsonArray zestraSessionSSTimeList;
    int selectedZSSSDay = -1;
    QJsonArray zestraSessionSSSList;
    QPointer<ZestraSessionSSSLabelItemRenderer> curSpecialSessionScreen;
    QWidget *lstZSSTime = nullptr;
    QWidget *lstZSSSession = nullptr;
    QList<ZestraSessionSSSLabelItemRenderer *> specialCards;
    // A booked special session stays booked in the list, so that a recycled card shows it.
    void markSpecialBooked(const QJsonObject &session);

Q_SIGNALS:
    void specialSessionsShown();
    void pictureShown(QLabel *target);

private:
    void ensureSpecialPage();
    void showSpecialCards();
    ZestraSessionSSSLabelItemRenderer::Texts cardTexts() const;
    quint64 m_specialRequest = 0;
    RemotePictures *m_cardPictures = nullptr; // the lesson cards': booking host only
    SlotBooking &m_booking;
};
