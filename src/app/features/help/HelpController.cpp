// Help messages: the pending slot, the save through the log service and its reply.
#include "features/help/HelpController.h"

#include "core/KavantConstants.h"
#include "core/model/KavantModelLocator.h"
#include "core/util/JsonReader.h"
#include "core/util/NumberUtil.h"
#include "features/classroom/ClassroomController.h"
#include "features/media/MediaController.h"
#include "rtmp/AmfValue.h"
#include "rtmp/ClientCallTable.h"
#include "rtmp/NetConnection.h"
#include "rtmp/SharedObject.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <utility>

using K = KavantConstants;
using Arg = rtmp::ClientCallTable::Arg;

HelpController::HelpController(AppContext &context, AppShell &shell, ClassroomController &classroom,
                               MediaController &media)
    : QObject(&classroom), m_ctx(context), m_shell(shell), m_classroom(classroom)
{
    QObject::connect(&classroom, &ClassroomController::custSuptMsgWanted, this,
                     [this](const QString &text, int type) { sendCustSuptMsg(text, type); });
    QObject::connect(&media, &MediaController::custSuptMsgWanted, this,
                     [this](const QString &text, int type) { sendCustSuptMsg(text, type); });
    QObject::connect(&classroom, &ClassroomController::supportConnectionCloseWanted, this,
                     &HelpController::closeCustSupConnection);
    addServerCalls();
}

void HelpController::addServerCalls()
{
    rtmp::ClientCallTable *table = m_classroom.serverCallTable();
    table->add(QStringLiteral("consultantLostFromSvr"), QList<Arg>{Arg::String},
               [this](const QList<rtmp::AmfValue> &a) {
                   consultantLostFromSvr(a[0].toString());
                   return rtmp::AmfValue();
               });
}

void HelpController::sendCustSuptMsg(const QString &text, int type, int index, bool chat, const QString &label)
{
    if (text.isEmpty())
        return;
    pending.toCustSuptMsg = text;
    pending.toCustSuptReceiver = QStringLiteral("CustSupt");
    pending.toCustSuptReceiverLabel = m_shell.bundleText(QStringLiteral("lblCustSup"));
    pending.toCustSuptLabel = label;
    pending.toCustSupChat = chat;
    pending.toCustSupType = type == 0 ? K::HELP_MSG_SYSTEM : type;
    pending.toCustSupMsgIndex = index;
    if (!m_classroom.currentClassRoom.isEmpty())
        sendHelpMsgData(text);
}

void HelpController::sendHelpMsgData(const QString &text)
{
    if (m_classroom.sessionSn.isEmpty())
        return;
    m_ctx.urls.saveHelpMsgServiceURL = m_classroom.reports().classWebBase() + QStringLiteral("log.do");
    const HttpParams params{
        {QStringLiteral("action"), QStringLiteral("addHelpMsg")},
        {QStringLiteral("name"), m_classroom.loginUsername.section(K::NAME_DELIMITER, 0, 0)},
        {QStringLiteral("userSn"), m_classroom.userSn},
        {QStringLiteral("userType"), QString::number(m_classroom.classType)},
        {QStringLiteral("sessionSn"), m_classroom.sessionSn},
        {QStringLiteral("type"), QString::number(pending.toCustSupType)},
        {QStringLiteral("msg"), text},
        {QStringLiteral("compStatus"), m_classroom.compStatus},
        {QStringLiteral("rnd"), QString::number(qint64(NumberUtil::randomNumber(0, 100000)))}};
    // The reply meets the message it answers, even when a later one took the slot meanwhile.
    PendingHelpMsg sent = pending;
    sent.toCustSuptMsg = text;
    m_shell.sendHttpRequestWithReply(m_ctx.requests.saveHelpMsgService, params,
                                     [self = QPointer<HelpController>(this), sent](const QString &reply) {
                                         if (self)
                                             self->setHelpMsgData(reply, sent);
                                     });
}

void HelpController::setHelpMsgData(const QString &reply, const PendingHelpMsg &sent)
{
    const QJsonDocument doc = QJsonDocument::fromJson(reply.toUtf8());
    if (!doc.isObject())
        return;
    const QJsonObject o = doc.object();
    if (JsonReader::text(o, QStringLiteral("status")) != QLatin1String("0"))
        return;
    const QString code = JsonReader::text(o, QStringLiteral("code"));
    const QString id = code.section(QLatin1Char('|'), 0, 0);
    bool ok = false;
    const int type = code.section(QLatin1Char('|'), 1, 1).toInt(&ok);
    // A reply that names no message cannot be delivered or answered later.
    if (id.isEmpty() || !ok)
        return;
    toCustSuptNewMsgId = id;
    toCustSuptNewMsgType = type;
    if (type == K::HELP_MSG_USER_CLICKED || type == K::HELP_MSG_USER_NOT_SATISFIED)
        custSuptMsgArr.prepend({id, sent.toCustSuptMsg, K::HELP_MSG_STATUS_WAITING, {}});
    m_deliveries.append({sent, id});
    // A connection that never comes up holds only the latest few.
    while (m_deliveries.size() > 20)
        m_deliveries.removeFirst();
    createCustSuptConnection(m_classroom.loggedInSuccessUserName, m_classroom.currentClassRoom,
                             m_classroom.loggedUser ? m_classroom.loggedUser->role : QString());
}

void HelpController::consultantLostFromSvr(const QString &name)
{
    // Fixed text, whatever language is loaded: support reads it.
    sendCustSuptMsg(QStringLiteral("顧問") + name.section(K::NAME_DELIMITER, 0, 0) + QStringLiteral("離開教室"),
                    K::HELP_MSG_CONSULTANT, 0, false);
}

HelpController::HelpMessage *HelpController::findHelpMsg(const QString &id)
{
    for (HelpMessage &m : custSuptMsgArr) {
        if (m.dbId == id)
            return &m;
    }
    return nullptr;
}

HelpController::HelpMessage *HelpController::findHelpMsgWithStatus(int status)
{
    for (HelpMessage &m : custSuptMsgArr) {
        if (m.status == status)
            return &m;
    }
    return nullptr;
}

void HelpController::createCustSuptConnection(const QString &userName, const QString &room, const QString &role)
{
    if (ncCustSuptChat) {
        executeCustSuptCmd();
        return;
    }
    ncCustSuptChat = new rtmp::NetConnection(this);
    ncCustSuptChat->setObjectEncoding(3);
    ncCustSuptChat->setClient(m_classroom.serverCallTable());
    QObject::connect(ncCustSuptChat, &rtmp::NetConnection::netStatus, this,
                     &HelpController::netCustSuptStatusHandler);
    if (!KavantModelLocator::getInstance()->config.isObject())
        return;
    // Always plain RTMP, no fallback, no relay.
    ncCustSuptChat->connect(QStringLiteral("rtmp://") + m_ctx.hosts.PirelConsoleHost + QLatin1Char('/') +
                                K::PIREL_CONSOLE_APP_NAME + QStringLiteral("/custsupt"),
                            {rtmp::AmfValue(userName), rtmp::AmfValue(QString()), rtmp::AmfValue(room),
                             rtmp::AmfValue(role)});
}

// Closing, failure and refusal are not reported and not retried; the messages wait until the
// connection is closed.
void HelpController::netCustSuptStatusHandler(const rtmp::AmfValue &info)
{
    if (info.member(u"code").toString() != QLatin1String("NetConnection.Connect.Success"))
        return;
    if (m_classroom.custsup_users_so) {
        m_classroom.custsup_users_so->close();
        m_classroom.custsup_users_so->deleteLater();
    }
    m_classroom.custsup_users_so = new rtmp::SharedObject(QStringLiteral("users_so"), false, this);
    m_classroom.custsup_users_so->connectTo(ncCustSuptChat);
    executeCustSuptCmd();
}

void HelpController::executeCustSuptCmd()
{
    if (!ncCustSuptChat || !ncCustSuptChat->isConnected())
        return;
    const std::optional<QJsonObject> &record = m_classroom.userSessionData;
    const auto recordText = [&record](const char *key) {
        return record ? JsonReader::text(record->value(QLatin1String(key))) : QString();
    };
    const QList<Delivery> due = std::exchange(m_deliveries, {});
    for (const Delivery &d : due) {
        if (d.message.toCustSuptMsg.isEmpty())
            continue;
        ncCustSuptChat->call(QStringLiteral("custSuptMsgFromClient5"), nullptr,
                             {rtmp::AmfValue(d.message.toCustSuptMsg), rtmp::AmfValue(d.message.toCustSuptLabel),
                              rtmp::AmfValue(d.message.toCustSuptReceiver),
                              rtmp::AmfValue(d.message.toCustSuptReceiverLabel),
                              rtmp::AmfValue(m_classroom.currentClassRoom), rtmp::AmfValue(d.message.toCustSupChat),
                              rtmp::AmfValue::integer(d.message.toCustSupType),
                              rtmp::AmfValue::integer(d.message.toCustSupMsgIndex), rtmp::AmfValue(d.id),
                              rtmp::AmfValue(recordText("clientStatus")),
                              rtmp::AmfValue(recordText("compStatusLogo")), rtmp::AmfValue(recordText("location"))});
    }
}

void HelpController::closeCustSupConnection()
{
    if (m_classroom.custsup_users_so) {
        m_classroom.custsup_users_so->close();
        m_classroom.custsup_users_so->deleteLater();
        m_classroom.custsup_users_so = nullptr;
    }
    // What was handed to this connection and not delivered is lost with it.
    m_deliveries.clear();
    if (ncCustSuptChat) {
        ncCustSuptChat->close();
        ncCustSuptChat->deleteLater();
        ncCustSuptChat = nullptr;
    }
}
