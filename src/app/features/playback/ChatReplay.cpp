#include "features/playback/ChatReplay.h"

#include "features/chat/ChatController.h"
#include "features/playback/core/SeekRebuild.h"

void ChatReplay::showCue(const QString &payload)
{
    const QString line = SeekRebuild::chatHistoryLine(payload);
    if (!line.isEmpty())
        m_chat.writeln(line);
}

void ChatReplay::showLines(const QStringList &lines)
{
    clear();
    for (const QString &line : lines)
        m_chat.writeln(line);
}

void ChatReplay::clear()
{
    m_chat.chatListModel().clear();
}

void ChatReplay::setReady(bool ready)
{
    m_chat.isPlaybackChatReady = ready;
}
