#include "features/help/QuickRequests.h"

#include "core/KavantConstants.h"
#include "core/util/JsonReader.h"
#include "features/classroom/ClassroomController.h"
#include "features/help/HelpRequests.h"
#include "rtmp/AmfValue.h"
#include "rtmp/NetConnection.h"

#include <QTime>

using K = KavantConstants;

namespace {
constexpr const char *hostKeys[] = {"lblSpeakFast",    "lblSpeakSlow", "lblReadMat",  "lblCorrectMe",
                                    "lblGuideStudent", "lblWriteWB",   "lblMoreTalk", "lblTooNoisy"};
} // namespace

const char *QuickRequests::hostKey(int code)
{
    return code >= 1 && code <= 8 ? hostKeys[code - 1] : "";
}

QuickRequests::QuickRequests(AppContext &context, AppShell &shell, ClassroomController &classroom,
                             HelpRequests &help, QObject *parent)
    : QObject(parent), m_ctx(context), m_shell(shell), m_classroom(classroom), m_help(help)
{
}

bool QuickRequests::helpBarOff() const
{
    const std::optional<QJsonObject> &record = m_classroom.userSessionData;
    return record && JsonReader::text(record->value(QLatin1String("helpBar"))) == QLatin1String("N");
}

void QuickRequests::sendTalkToConsultant(const QString &text, const QString &code)
{
    if (helpBarOff())
        return;
    UserPtr consultant;
    for (const UserPtr &u : m_classroom.vidConfUsers) {
        if (u && m_classroom.roles().isMeetingHost(u.get())) {
            consultant = u;
            break;
        }
    }
    rtmp::NetConnection *nc = m_classroom.nc;
    if (!consultant || !nc || !nc->isConnected()) {
        m_shell.errorText(m_shell.bundleText(QStringLiteral("lblNoConsult")));
        return;
    }
    const QString me = m_classroom.loggedInSuccessUserName;
    const QString consultantShown = consultant->name.section(K::NAME_DELIMITER, 0, 0);
    nc->call(QStringLiteral("talkToConsultantFromClient"), nullptr,
             {rtmp::AmfValue(me), rtmp::AmfValue(code)});
    nc->call(QStringLiteral("msgFromClient"), nullptr,
             {rtmp::AmfValue::object({{QStringLiteral("msg"), rtmp::AmfValue(text)},
                                      {QStringLiteral("senderLabel"), rtmp::AmfValue(QString())},
                                      {QStringLiteral("receiver"), rtmp::AmfValue(consultant->name)},
                                      {QStringLiteral("receiverLabel"), rtmp::AmfValue(consultantShown)},
                                      {QStringLiteral("username"), rtmp::AmfValue(me)}})});
    if (writeln)
        writeln(QStringLiteral("<h1>") + me.section(K::NAME_DELIMITER, 0, 0) + QStringLiteral(" to ") +
                consultantShown + QLatin1Char(' ') +
                QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("</h1><h4>") +
                text + QStringLiteral("</h4>"));
    m_shell.info(m_shell.bundleText(QStringLiteral("lblHelpSent")));
    addChatLog(consultant->userSn, consultant->userType, text);
}

void QuickRequests::addChatLog(const QString &receiverSn, int receiverType, const QString &text)
{
    if (m_classroom.sessionSn.isEmpty())
        return;
    QString msg = text;
    for (const char *tag : {"<b>", "</b>", "<i>", "</i>", "<u>", "</u>"}) {
        const qsizetype at = msg.indexOf(QLatin1String(tag));
        if (at >= 0)
            msg.remove(at, qsizetype(qstrlen(tag)));
    }
    m_classroom.reports().addChatLog(receiverSn, QString::number(receiverType), msg);
}

void QuickRequests::talkToConsultantFromSrvr(const QString &sender, const QString &code)
{
    if (!m_classroom.roles().isMeetingHost() || m_ctx.startup.globalBundleName == QLatin1String("bundle_zh_TW"))
        return;
    bool ok = false;
    const int n = code.toInt(&ok);
    if (!ok || n < 1 || n > 8)
        return;
    const QString text = m_shell.bundleText(QString::fromLatin1(hostKey(n)));
    if (setStudentToConsultantText) {
        setStudentToConsultantText(text, sender);
        return;
    }
    studentToConsultantText = text;
    studentToConsultantSender = sender;
}

void QuickRequests::sendCustSup(const QString &text, int code)
{
    if (helpBarOff())
        return;
    // "Sent" only for a message that goes out; one that cannot says so itself.
    if (m_help.sendCustSuptMsg(text, K::HELP_MSG_USER_CLICKED, code, true))
        m_shell.info(m_shell.bundleText(QStringLiteral("lblHelpSent")));
}

void QuickRequests::sendWaitMsgFromSrvr()
{
    if (m_classroom.isShortSession)
        return;
    const QString text = m_shell.bundleText(QStringLiteral("lblWaitConsultant"));
    if (sendTextMessage) {
        sendTextMessage(text, QStringLiteral("IT"));
        return;
    }
    // Without the chat room's sending the notice is at least shown to the member.
    if (writeln)
        writeln(QStringLiteral("<h1>IT ") + QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) +
                QStringLiteral("</h1><h3>") + text + QStringLiteral("</h3>"));
}
