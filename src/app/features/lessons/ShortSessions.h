#pragma once

#include "features/lessons/LessonPiece.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;
class ShortSessionDetails;

// The live broadcasts: the schedule's slots, the sessions of the chosen one (the live one beside
// them), booking one and watching the live one.
class ShortSessions : public LessonPiece
{
    Q_OBJECT
public:
    ShortSessions(LessonRoom &room, QObject *parent);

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

Q_SIGNALS:
    void shortSessionsShown();
    void shortSessionBookingAnswered(bool ok);
    void shortSessionWatchAnswered(bool ok);

private:
    void ensureShortSessionPage();
    void showShortSessionCard(ShortSessionDetails *card, const QJsonObject &record);
    quint64 m_scheduleRequest = 0;
    quint64 m_shortDetailsRequest = 0;
    QPointer<ShortSessionDetails> showSessionSendOrderBtn;
    QPointer<QWidget> showSessionLiveViewBtn;
};
