#pragma once

#include <QFrame>
#include <QJsonObject>

class QLabel;
class QPushButton;

// One start time of a slot grid: the time, and by the slot's state a book button or a message.
class ZestraSession1ToMSession : public QFrame
{
    Q_OBJECT
public:
    struct Texts
    {
        QString booking, cancelBooking, alreadyBooking, bookedOther;
    };

    explicit ZestraSession1ToMSession(QWidget *parent = nullptr);

    const QJsonObject &zestraSessionData() const { return m_data; }
    void setZestraSessionData(const QJsonObject &data, bool branded, const Texts &texts);
    // Shows the first state that applies; never shows a hidden button again.
    void showOrderBtn();
    // The record's state flags changed by a booking or a cancel.
    void setBooked(bool booked);

    QPushButton *btnOrder = nullptr;
    QLabel *lblMsg = nullptr;
    QLabel *lblSessionTime = nullptr;

Q_SIGNALS:
    void orderClicked(ZestraSession1ToMSession *tile);

private:
    QJsonObject m_data;
    bool m_branded = false;
    Texts m_texts;
};

// One booked lesson of the study plan: time, title, kind and, when it may be cancelled, a button.
class StudyPlanLabelItemRenderer : public QFrame
{
    Q_OBJECT
public:
    explicit StudyPlanLabelItemRenderer(QWidget *parent = nullptr);

    const QJsonObject &data() const { return m_data; }
    void setData(const QJsonObject &data);

    QLabel *lblTime = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblType = nullptr;
    QPushButton *btnCancelOrder = nullptr;

Q_SIGNALS:
    void cancelClicked(const QJsonObject &record);

private:
    QJsonObject m_data;
};

// One special session of the day: time, pictures, title, consultant, description and its button.
class ZestraSessionSSSLabelItemRenderer : public QFrame
{
    Q_OBJECT
public:
    struct Texts
    {
        QString booking, sessionNow, alreadyBooking, bookedOther;
    };

    explicit ZestraSessionSSSLabelItemRenderer(QWidget *parent = nullptr);

    const QJsonObject &data() const { return m_data; }
    void setData(const QJsonObject &data, bool branded, const Texts &texts);
    void showOrderBtn();

    QPushButton *btnOrder = nullptr;
    QLabel *lblDate = nullptr;
    QLabel *imgMat = nullptr;
    QLabel *imgCon = nullptr;
    QLabel *lblTopic = nullptr;
    QLabel *lblCon = nullptr;
    QLabel *txtZSSLiveIntro = nullptr;

Q_SIGNALS:
    void orderClicked(ZestraSessionSSSLabelItemRenderer *card);

private:
    QJsonObject m_data;
    bool m_branded = false;
    Texts m_texts;
};

// Enabled controls are drawn opaque, disabled ones at the lists' disabled alpha.
void setButtonUsable(QWidget *button, bool usable);
