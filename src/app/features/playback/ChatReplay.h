#pragma once

#include <QString>
#include <QStringList>

class ChatController;

// The recorded chat on the class page's chat list: lines as the sync base's cues bring them,
// and the lines of a position written back after a seek.
class ChatReplay
{
public:
    explicit ChatReplay(ChatController &chat) : m_chat(chat) {}

    // A chat cue's payload; private lines and staff headers are not shown.
    void showCue(const QString &payload);
    // The list as of a position: emptied, then these lines in order.
    void showLines(const QStringList &lines);
    void clear();
    // Lines show only once the replay's length is known (the chat is ready).
    void setReady(bool ready);

private:
    ChatController &m_chat;
};
