#include "features/chat/ChatRecipients.h"

#include "core/KavantConstants.h"
#include "features/chat/ChatLine.h"

using K = KavantConstants;

void ChatRecipients::onlyEveryone(const QString &label)
{
    m_list = {{K::EVERYONE, label.isEmpty() ? K::EVERYONE : label}};
    m_selected = 0;
}

bool ChatRecipients::reloadChatUserList(const Inputs &in, const QString &keep)
{
    if (in.isPlayback)
        return false;
    const ChatUser *now = selected();
    const QString kept = keep.isEmpty() && now ? now->name : keep;
    int choose = 0;
    m_list.clear();
    m_selected = -1;
    if (!in.permissionToChat) {
        if (in.hostSide)
            m_list.append({K::IT, K::IT});
        return true;
    }
    m_list.append({K::EVERYONE, in.everyoneLabel.isEmpty() ? K::EVERYONE : in.everyoneLabel});
    if (in.webcastStudent) {
        m_selected = 0;
        return true;
    }
    const auto add = [&](const QString &name, const QString &label) {
        m_list.append({name, label});
        if (name == kept)
            choose = int(m_list.size()) - 1;
    };
    if (in.itHelp != QLatin1String("N") && (in.hostSide || in.itReady))
        add(K::IT, K::IT);
    if (in.hasSessionRecord) {
        for (const Participant &p : in.participants) {
            if (p.name == in.ownName || has(p.name))
                continue;
            const bool host = p.role == K::ROLE_COORDINATOR || p.role == K::ROLE_COHOST;
            if ((in.secretTalkToHost && host) || (in.secretTalkToStaff && p.role == K::ROLE_ADMIN))
                add(p.name, ChatLine::displayName(p.name));
        }
        if (in.secretTalkToUser && !in.onlineSelected.isEmpty() && in.onlineSelected != in.ownName &&
            !has(in.onlineSelected))
            add(in.onlineSelected, ChatLine::displayName(in.onlineSelected));
    }
    m_selected = choose;
    return true;
}

void ChatRecipients::addITChatUser(bool on)
{
    const int at = indexOf(K::IT);
    if (on) {
        if (at < 0)
            m_list.append({K::IT, K::IT});
        if (m_selected < 0)
            m_selected = 0;
        return;
    }
    if (at < 0)
        return;
    const bool wasChosen = m_selected == at;
    m_list.removeAt(at);
    if (wasChosen || m_selected >= int(m_list.size()))
        m_selected = m_list.isEmpty() ? -1 : 0;
    else if (m_selected > at)
        --m_selected;
}

void ChatRecipients::searchChatUser(int which)
{
    const int at = indexOf(which == 2 ? K::IT : K::EVERYONE);
    if (at >= 0)
        m_selected = at;
}

void ChatRecipients::select(int index)
{
    m_selected = index >= 0 && index < m_list.size() ? index : -1;
}

const ChatUser *ChatRecipients::selected() const
{
    return m_selected >= 0 && m_selected < m_list.size() ? &m_list.at(m_selected) : nullptr;
}

int ChatRecipients::indexOf(const QString &name) const
{
    for (qsizetype i = 0; i < m_list.size(); ++i) {
        if (m_list.at(i).name == name)
            return int(i);
    }
    return -1;
}
