#include "features/chat/RaisedHands.h"

RaisedHands::RaisedHands(ServerCall call, QObject *parent) : QObject(parent), m_call(std::move(call)) {}

void RaisedHands::raiseYourHand(bool tokenHolder, const QString &fullName)
{
    if (tokenHolder) {
        m_call(QStringLiteral("raiseYourHandFromClient"), {rtmp::AmfValue(fullName)});
        return;
    }
    buttonHidden = true;
    Q_EMIT changed();
    m_call(QStringLiteral("raiseYourHandCounterFromClient"), {});
}

void RaisedHands::raiseYourHandButtonFromSrvr(bool tokenHolder)
{
    if (tokenHolder)
        return;
    buttonHidden = true;
    Q_EMIT changed();
}

void RaisedHands::raiseYourHandDisplayFromSrvr()
{
    logoShown = true;
    Q_EMIT changed();
}

void RaisedHands::raiseYourHandSyncHandler(const rtmp::SharedObject &so,
                                           const QList<rtmp::SharedObject::Change> &changes)
{
    bool touched = false;
    for (const rtmp::SharedObject::Change &c : changes) {
        if (c.code == QLatin1String("change")) {
            countText = so.property(c.name).toString();
            touched = true;
        } else if (c.code == QLatin1String("delete")) {
            for (qsizetype i = 0; i < questionArr.size(); ++i) {
                if (questionArr.at(i).id == c.name) {
                    questionArr.removeAt(i);
                    break;
                }
            }
        }
    }
    if (touched)
        Q_EMIT changed();
}

void RaisedHands::reset()
{
    buttonHidden = false;
    logoShown = false;
    countText.clear();
    Q_EMIT changed();
}
