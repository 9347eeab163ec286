// Help messages: the pending slot, the save through the log service and its reply.
#include "features/help/HelpController.h"

#include "core/KavantConstants.h"
#include "core/util/JsonReader.h"
#include "core/util/NumberUtil.h"
#include "features/classroom/ClassroomController.h"
#include "features/media/MediaController.h"
#include "rtmp/AmfValue.h"
#include "rtmp/ClientCallTable.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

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
    m_ctx.urls.saveHelpMsgServiceURL = m_classroom.classWebBase() + QStringLiteral("log.do");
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
