#pragma once

#include "features/AppContext.h"
#include "features/AppShell.h"

#include <QObject>
#include <QString>

#include <functional>

class ClassroomController;
class HelpRequests;

// Quick requests to the consultant (a private chat line and the coded call), problem reports to
// support (help messages), the host's reading of a quick request in its own language, and the
// server's wait notice.
class QuickRequests : public QObject
{
    Q_OBJECT
public:
    QuickRequests(AppContext &context, AppShell &shell, ClassroomController &classroom, HelpRequests &help,
                  QObject *parent = nullptr);

    // The chat room's line writer and its line sending as a given sender (text, sender).
    std::function<void(const QString &line)> writeln;
    std::function<void(const QString &text, const QString &sender)> sendTextMessage;
    // The chat's replacement of the sender's next line on the host's side; without it the text
    // is kept here.
    std::function<void(const QString &text, const QString &sender)> setStudentToConsultantText;

    void sendTalkToConsultant(const QString &text, const QString &code);
    void talkToConsultantFromSrvr(const QString &sender, const QString &code);
    void sendCustSup(const QString &text, int code);
    void sendWaitMsgFromSrvr();

    // Host side, without the chat: the text that replaces the body of this sender's next line.
    QString studentToConsultantText;
    QString studentToConsultantSender;

    // The host's reading of the eight codes.
    static const char *hostKey(int code);

private:
    bool helpBarOff() const;
    void addChatLog(const QString &receiverSn, int receiverType, const QString &text);

    AppContext &m_ctx;
    AppShell &m_shell;
    ClassroomController &m_classroom;
    HelpRequests &m_help;
};
