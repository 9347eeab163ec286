#pragma once

#include "rtmp/SharedObject.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// Raised hands in a lobby class: the token holder's call, everybody else's counter call (their
// button goes), and the count the server publishes in "raise_hand_so".
class RaisedHands : public QObject
{
    Q_OBJECT
public:
    struct Question
    {
        QString id;
        QString name;
        QString question;
    };
    using ServerCall = std::function<void(const QString &name, const QList<rtmp::AmfValue> &args)>;

    explicit RaisedHands(ServerCall call, QObject *parent = nullptr);

    void raiseYourHand(bool tokenHolder, const QString &fullName);
    void raiseYourHandButtonFromSrvr(bool tokenHolder);
    void raiseYourHandDisplayFromSrvr();
    void raiseYourHandSyncHandler(const rtmp::SharedObject &so,
                                  const QList<rtmp::SharedObject::Change> &changes);
    // A new login shows the button again and the count in place of the logo.
    void reset();

    bool buttonHidden = false;
    bool logoShown = false;
    QString countText;
    QList<Question> questionArr;

Q_SIGNALS:
    void changed();

private:
    ServerCall m_call;
};
