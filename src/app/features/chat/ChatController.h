#pragma once

#include "features/AppContext.h"
#include "features/AppShell.h"
#include "features/chat/ChatHistory.h"
#include "features/chat/ChatLine.h"
#include "features/chat/ChatList.h"
#include "features/chat/ChatRecipients.h"
#include "features/chat/RaisedHands.h"

#include <QObject>
#include <QPointer>

class ClassroomController;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;
namespace rtmp {
class AmfValue;
class SharedObject;
} // namespace rtmp

// The class chat: lines sent, relayed, recorded and logged; the history; the recipients; and
// the raised hands of a lobby class. It wires the room's classes to the classroom (its server
// calls, its signals) and to the class page's chat panel.
class ChatController : public QObject
{
    Q_OBJECT
public:
    ChatController(AppContext &context, AppShell &shell, ClassroomController &classroom);

    // ===== what other rooms call
    // Builds, shows, relays, records and logs one line to the chosen recipient; a sender name
    // speaks for someone else (the wait notice speaks for "IT"). The text goes as it is: typed
    // text is escaped by sendChatMessage first.
    void sendTextMessage(const QString &text, const QString &senderName = {});
    // Shows one line of the markup (nothing for a line without a header).
    void writeln(const QString &line, bool unused = false);
    // The chat log: a recipient entry's name, or else a participant's full name.
    void addChatEvent(const QString &entryName, const QString &participant, const QString &text);
    static QString getCurChatTime();
    // The host's next line from that sender (any sender when empty) shows this text instead.
    void setStudentToConsultantText(const QString &text, const QString &fromSender = {});
    const QList<ChatUser> &chatUserList() const { return m_recipients.chatUserList(); }
    const ChatUser *selectedChatUser() const { return m_recipients.selected(); }
    // ===== end

    void sendChatMessage();
    void resetTxtMsg();
    void addNewChatMessage(const ChatMessage &m);
    void reloadChatUserList(const QString &keep = {});
    void searchChatUser(int which);
    void addITChatUser(bool on = true);
    void enableITChatbtn(bool on = true);
    void selectChatUser(int index);
    // A replayed class: nothing typed, nothing to type, the chat to "All" only.
    void resetForReplay();
    // Out of the replay: the input takes typing again.
    void endReplay();

    void msgFromSrvr(const rtmp::AmfValue &record);
    void chatHistoryFromSrvr(const QString &text);
    void itReadyForChatFromSrvr();
    void itNotAvailForChatFromSrvr();
    void resetChatHistoryFromSrvr();
    void raiseYourHand();

    const QList<ChatMessage> &chatList() const { return m_model.lines(); }
    ChatListModel &chatListModel() { return m_model; }
    ChatHistory &history() { return m_history; }
    RaisedHands &raisedHands() { return m_hands; }
    ChatRecipients &recipients() { return m_recipients; }

    QString studentToConsultantText;
    QString studentToConsultantSender;
    bool isPlaybackChatReady = false;

Q_SIGNALS:
    // A line was appended to the list.
    void lineShown(const ChatMessage &m);
    void recipientsChanged();

private:
    void addServerCalls();
    void buildControls();
    void refreshRecipientControls();
    void refreshHandControls();
    void ensureHandControls();
    void watchRaisedHands();
    QLineEdit *chatInput() const;
    void wireInput();
    QString ownFullName() const;

    AppContext &m_ctx;
    AppShell &m_shell;
    ClassroomController &m_classroom;
    ChatListModel m_model;
    ChatHistory m_history;
    ChatRecipients m_recipients;
    RaisedHands m_hands;
    QPointer<QListView> lstChat;
    QPointer<QComboBox> cboxChatUser;
    QPointer<QPushButton> btnSendChatMsg;
    QPointer<QPushButton> btnRaiseYourHand;
    QPointer<QLabel> lblRaiseYourHandCount;
    QPointer<QRadioButton> rbEveryOne;
    QPointer<QRadioButton> rbEveryIT;
    bool m_itButtonEnabled = true;
    QPointer<rtmp::SharedObject> m_watchedHands;
    QPointer<QLineEdit> m_wiredInput;
};
