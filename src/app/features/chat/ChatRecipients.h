#pragma once

#include "core/data/User.h"

#include <QList>
#include <QString>

// The recipients offered in the chat's combo box, and which of them is chosen.
class ChatRecipients
{
public:
    struct Participant
    {
        QString name; // full user name
        QString role;
    };
    // What a rebuild reads of the class.
    struct Inputs
    {
        bool isPlayback = false;
        bool permissionToChat = true;
        bool hostSide = false;       // meeting host or co-host
        bool webcastStudent = false; // a student in a lobby session
        bool itReady = false;        // an IT staff member is ready to chat
        bool hasSessionRecord = false;
        QString itHelp; // the record's "itHelp"
        bool secretTalkToHost = false;
        bool secretTalkToStaff = false;
        bool secretTalkToUser = false;
        QString ownName; // the member's full name
        QList<Participant> participants;
        QString onlineSelected; // full name chosen in the online list
        QString everyoneLabel;
    };

    // Rebuilds the list; keep (default: the chosen entry) stays chosen when still offered.
    // Returns false when nothing was done (a recording playback).
    bool reloadChatUserList(const Inputs &in, const QString &keep = {});

    // Offers (on) or withdraws "IT"; withdrawing it while chosen falls back to "All".
    void addITChatUser(bool on = true);
    // 1 chooses "All", 2 "IT"; nothing when absent.
    void searchChatUser(int which);
    void select(int index);
    // Only "All" (with this label), chosen: the replay's list.
    void onlyEveryone(const QString &label);

    const QList<ChatUser> &chatUserList() const { return m_list; }
    int selectedIndex() const { return m_selected; }
    // The chosen entry, or none.
    const ChatUser *selected() const;
    bool has(const QString &name) const { return indexOf(name) >= 0; }
    int indexOf(const QString &name) const;

private:
    QList<ChatUser> m_list;
    int m_selected = -1;
};
