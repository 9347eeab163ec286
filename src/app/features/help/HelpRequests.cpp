#include "features/help/HelpRequests.h"

#include "core/KavantConstants.h"
#include "core/model/KavantModelLocator.h"
#include "core/util/JsonReader.h"
#include "core/util/NumberUtil.h"
#include "features/classroom/ClassroomController.h"
#include "features/help/CusSupDoneDialog.h"
#include "rtmp/AmfValue.h"
#include "widgets/LayoutScale.h"

#include <QJsonDocument>
#include <QJsonObject>

using K = KavantConstants;
using Arg = rtmp::ClientCallTable::Arg;

HelpRequests::HelpRequests(AppContext &context, AppShell &shell, ClassroomController &classroom,
                           QObject *parent)
    : QObject(parent), m_ctx(context), m_shell(shell), m_classroom(classroom),
      m_link(classroom.custsup_users_so, this)
{
    m_link.consoleHost = [this] { return m_ctx.hosts.PirelConsoleHost; };
    m_link.configured = [] { return KavantModelLocator::getInstance()->config.isObject(); };
    QObject::connect(&m_link, &SupportLink::undelivered, this,
                     [this](const QList<SupportLink::Message> &lost) {
                         for (const SupportLink::Message &m : lost)
                             notDelivered(m.type);
                     });
    addSupportCalls();
}

// Only the help and console callbacks reach the member over the support connection.
void HelpRequests::addSupportCalls()
{
    rtmp::ClientCallTable &t = m_link.calls();
    const auto none = [](const QList<rtmp::AmfValue> &) { return rtmp::AmfValue(); };
    t.add(QStringLiteral("close"), rtmp::ClientCallTable::AnyCount, none);
    t.add(QStringLiteral("helpMsgConfirmFromSrvr"), QList<Arg>{Arg::Any, Arg::Number},
          [this](const QList<rtmp::AmfValue> &a) {
              const QString id = a[0].isNumber() ? QString::number(qint64(a[0].toDouble())) : a[0].toString();
              helpMsgConfirmFromSrvr(id, a[1].toInt());
              return rtmp::AmfValue();
          });
    t.add(QStringLiteral("custSuptMsgFromSrvr"), 8, [this](const QList<rtmp::AmfValue> &a) {
        if (a[0].isString() && a[1].isString() && a[3].isString() && a[6].isBool())
            custSuptMsgFromSrvr(a[0].toString(), a[1].toString(), a[3].toString(), a[6].toBool());
        return rtmp::AmfValue();
    });
    t.add(QStringLiteral("custSuptMsgFromSrvr2"), 9, none);
    t.add(QStringLiteral("assignHelpMsgsFromSrvr1"), 3, none);
    t.add(QStringLiteral("consultantLostFromSvr"), QList<Arg>{Arg::String},
          [this](const QList<rtmp::AmfValue> &a) {
              consultantLostFromSvr(a[0].toString());
              return rtmp::AmfValue();
          });
    t.add(QStringLiteral("sendWaitMsgFromSrvr"), 0, [this](const QList<rtmp::AmfValue> &) {
        Q_EMIT waitNoticeArrived();
        return rtmp::AmfValue();
    });
    t.add(QStringLiteral("resetContactIDFromSrvr"), 1, none);
    t.add(QStringLiteral("reportJavaError"), 1, none);
    t.add(QStringLiteral("pingFromConsoleSvr"), QList<Arg>{Arg::Any, Arg::Number},
          [](const QList<rtmp::AmfValue> &) { return rtmp::AmfValue(true); });
    for (const char *name : {"checkConsultantAbsenceFromConsoleSvr", "checkStudentAbsenceFromConsoleSvr"})
        t.add(QString::fromLatin1(name), rtmp::ClientCallTable::AnyCount, none);
}

bool HelpRequests::sendCustSuptMsg(const QString &text, int type, int index, bool chat, const QString &label)
{
    if (text.isEmpty())
        return false;
    pending.toCustSuptMsg = text;
    pending.toCustSuptReceiver = K::CUSTOMER_SUPPORT;
    pending.toCustSuptReceiverLabel = m_shell.bundleText(QStringLiteral("lblCustSup"));
    pending.toCustSuptLabel = label;
    pending.toCustSupChat = chat;
    pending.toCustSupType = type == 0 ? K::HELP_MSG_SYSTEM : type;
    pending.toCustSupMsgIndex = index;
    if (m_classroom.currentClassRoom.isEmpty() || !sendHelpMsgData(pending)) {
        notDelivered(pending.toCustSupType);
        return false;
    }
    return true;
}

bool HelpRequests::sendHelpMsgData(const PendingHelpMsg &message)
{
    if (m_classroom.sessionSn.isEmpty() || K::MOBILE_STAND_ALONE_MODE || !m_ctx.requests.saveHelpMsgService)
        return false;
    m_ctx.urls.saveHelpMsgServiceURL = m_classroom.reports().classWebBase() + QStringLiteral("log.do");
    const HttpParams params{
        {QStringLiteral("action"), QStringLiteral("addHelpMsg")},
        {QStringLiteral("name"), m_classroom.loginUsername.section(K::NAME_DELIMITER, 0, 0)},
        {QStringLiteral("userSn"), m_classroom.userSn},
        {QStringLiteral("userType"), QString::number(m_classroom.classType)},
        {QStringLiteral("sessionSn"), m_classroom.sessionSn},
        {QStringLiteral("type"), QString::number(message.toCustSupType)},
        {QStringLiteral("msg"), message.toCustSuptMsg},
        {QStringLiteral("compStatus"), m_classroom.compStatus},
        {QStringLiteral("rnd"), QString::number(qint64(NumberUtil::randomNumber(0, 100000)))}};
    // The reply meets the message it answers, even when a later one was started meanwhile; a
    // failed request goes to the shared fault handler, and the member hears that it did not go.
    QPointer<HelpRequests> self(this);
    m_ctx.requests.saveHelpMsgService->send(
        params,
        [self, message](const QString &reply) {
            if (self)
                self->setHelpMsgData(reply, message);
        },
        [self, type = message.toCustSupType](const HttpFault &fault) {
            if (!self)
                return;
            self->m_shell.handleHttpServiceFault(fault);
            self->notDelivered(type);
        });
    return true;
}

void HelpRequests::setHelpMsgData(const QString &reply, const PendingHelpMsg &sent)
{
    const QJsonDocument doc = QJsonDocument::fromJson(reply.toUtf8());
    const QJsonObject o = doc.object();
    const QString code = JsonReader::text(o, QStringLiteral("code"));
    const QString id = code.section(QLatin1Char('|'), 0, 0);
    bool ok = false;
    const int type = code.section(QLatin1Char('|'), 1, 1).toInt(&ok);
    // A refused reply, or one that names no message, cannot be delivered or answered later.
    if (!doc.isObject() || JsonReader::text(o, QStringLiteral("status")) != QLatin1String("0") ||
        id.isEmpty() || !ok) {
        notDelivered(sent.toCustSupType);
        return;
    }
    toCustSuptNewMsgId = id;
    toCustSuptNewMsgType = type;
    if (type == K::HELP_MSG_USER_CLICKED || type == K::HELP_MSG_USER_NOT_SATISFIED)
        custSuptMsgArr.prepend({id, sent.toCustSuptMsg, K::HELP_MSG_STATUS_WAITING, {}});
    const std::optional<QJsonObject> &record = m_classroom.userSessionData;
    const auto recordText = [&record](const char *key) {
        return record ? JsonReader::text(record->value(QLatin1String(key))) : QString();
    };
    SupportLink::Message m;
    m.text = sent.toCustSuptMsg;
    m.label = sent.toCustSuptLabel;
    m.receiver = sent.toCustSuptReceiver;
    m.receiverLabel = sent.toCustSuptReceiverLabel;
    m.room = m_classroom.currentClassRoom;
    m.chat = sent.toCustSupChat;
    m.type = sent.toCustSupType;
    m.index = sent.toCustSupMsgIndex;
    m.id = id;
    m.clientStatus = recordText("clientStatus");
    m.compStatusLogo = recordText("compStatusLogo");
    m.location = recordText("location");
    m_link.deliver(m_classroom.loggedInSuccessUserName, m_classroom.currentClassRoom,
                   m_classroom.loggedUser ? m_classroom.loggedUser->role : QString(), m);
}

void HelpRequests::notDelivered(int type)
{
    // Only the member's own requests were announced as sent.
    if (type == K::HELP_MSG_USER_CLICKED || type == K::HELP_MSG_USER_NOT_SATISFIED)
        m_shell.info(m_shell.bundleText(QStringLiteral("lblHelpNotSent")));
}

void HelpRequests::consultantLostFromSvr(const QString &name)
{
    // Fixed text, whatever language is loaded: support reads it.
    sendCustSuptMsg(QStringLiteral("顧問") + name.section(K::NAME_DELIMITER, 0, 0) +
                        QStringLiteral("離開教室"),
                    K::HELP_MSG_CONSULTANT, 0, false);
}

void HelpRequests::custSuptMsgFromSrvr(const QString &line, const QString &userName, const QString &room,
                                       bool chat)
{
    if (chat && room == m_classroom.currentClassRoom && userName == m_classroom.loggedInSuccessUserName)
        Q_EMIT supportChatLine(line);
}

HelpRequests::HelpMessage *HelpRequests::findHelpMsg(const QString &id)
{
    for (HelpMessage &m : custSuptMsgArr) {
        if (m.dbId == id)
            return &m;
    }
    return nullptr;
}

HelpRequests::HelpMessage *HelpRequests::findHelpMsgWithStatus(int status)
{
    for (HelpMessage &m : custSuptMsgArr) {
        if (m.status == status)
            return &m;
    }
    return nullptr;
}

void HelpRequests::helpMsgConfirmFromSrvr(const QString &id, int status)
{
    HelpMessage *record = findHelpMsg(id);
    if (status == K::HELP_MSG_STATUS_PROCESSING) {
        const QString text = m_shell.bundleText(QStringLiteral("lblHelpMsgProcessing"));
        if (record) {
            record->status = K::HELP_MSG_STATUS_PROCESSING;
            record->statusMsg = text;
        }
        if (!supDoneDialog)
            m_shell.info(text);
    } else if (status == K::HELP_MSG_STATUS_DONE) {
        // The "processing" notice gives way; any other message the member has open stays.
        m_shell.closeAlertFormShowing(m_shell.bundleText(QStringLiteral("lblHelpMsgProcessing")));
        if (!record)
            return;
        record->status = K::HELP_MSG_STATUS_REQUIRE_RESPONSE;
        record->statusMsg = m_shell.bundleText(QStringLiteral("lblHelpMsgDone1")) + record->msg +
                            m_shell.bundleText(QStringLiteral("lblHelpMsgDone2"));
        showCusSupDoneDialog(id, record->statusMsg);
    }
}

void HelpRequests::showCusSupDoneDialog(const QString &id, const QString &text)
{
    // One at a time: this request waits in its status and is offered after the open one.
    if (supDoneDialog)
        return;
    auto *dialog = new CusSupDoneDialog(m_ctx.root.window(), LayoutScale::dpiRate);
    supDoneDialog = dialog;
    dialog->setTexts(text, m_shell.bundleText(QStringLiteral("lblYes")),
                     m_shell.bundleText(QStringLiteral("lblAcceptable")),
                     m_shell.bundleText(QStringLiteral("lblNo")));
    QObject::connect(dialog, &CusSupDoneDialog::answered, this, [this, id, dialog](int answer) {
        helpMsgDoneConfirmed(id, answer);
        if (supDoneDialog == dialog)
            supDoneDialog = nullptr;
        showDoneDialogWaitingResponse();
    });
    dialog->centreOn(&m_ctx.root);
    dialog->open();
}

void HelpRequests::helpMsgDoneConfirmed(const QString &id, int answer)
{
    HelpMessage *record = findHelpMsg(id);
    if (record)
        record->status = K::HELP_MSG_STATUS_DONE;
    if (answer == 1) {
        recordDConfirmHelpMsg(id, QStringLiteral("Y"));
    } else if (answer == 2) {
        recordDConfirmHelpMsg(id, QStringLiteral("A"));
    } else {
        if (record) {
            const QString text = record->msg;
            sendCustSuptMsg(text, K::HELP_MSG_USER_NOT_SATISFIED, -1, true);
        }
        recordDConfirmHelpMsg(id, QStringLiteral("N"));
    }
}

void HelpRequests::recordDConfirmHelpMsg(const QString &id, const QString &flag)
{
    m_ctx.urls.updateHelpMsgServiceURL = m_classroom.reports().classWebBase() + QStringLiteral("log.do");
    // The reply and a failure are not read.
    m_shell.sendHttpRequest(
        m_ctx.requests.updateHelpMsgHttpService,
        {{QStringLiteral("action"), QStringLiteral("updateConfirmHelpMsg")},
         {QStringLiteral("helpMsgId"), id},
         {QStringLiteral("flag"), flag},
         {QStringLiteral("rnd"), QString::number(qint64(NumberUtil::randomNumber(0, 1000)))}});
}

void HelpRequests::showDoneDialogWaitingResponse()
{
    HelpMessage *next = findHelpMsgWithStatus(K::HELP_MSG_STATUS_REQUIRE_RESPONSE);
    if (!next)
        return;
    next->status = K::HELP_MSG_STATUS_DONE;
    next->statusMsg = m_shell.bundleText(QStringLiteral("lblHelpMsgDone1")) + next->msg +
                      m_shell.bundleText(QStringLiteral("lblHelpMsgDone2"));
    const QString id = next->dbId;
    const QString text = next->statusMsg;
    showCusSupDoneDialog(id, text);
}
