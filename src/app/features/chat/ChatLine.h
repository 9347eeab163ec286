#pragma once

#include <QString>
#include <QTime>

#include <optional>

// One shown chat line.
struct ChatMessage
{
    ChatMessage() = default;
    ChatMessage(QString n, QString t, QString m, int s)
        : name(std::move(n)), time(std::move(t)), message(std::move(m)), status(s)
    {
    }
    QString name;    // sender's display name (with " to " and the label for a private line) and a blank
    QString time;    // HH:MM:SS
    QString message; // the body, its closing tag turned into a line feed
    int status = 1;  // 0: the member's own line or one addressed to the member
};

// The chat line markup: "<h1>" sender [" to " label] " " HH:MM:SS "</h1>" then "<h3>" text
// "</h3>" to everyone or "<h4>" text "</h4>" to one recipient.
namespace ChatLine {

// The part of a full user name before the first "~".
QString displayName(const QString &fullName);
// The typed text as it travels: carriage returns dropped, "&", "<" and ">" escaped.
QString escapeTyped(const QString &typed);
// HH:MM:SS of the given clock time.
QString chatTime(const QTime &t);
// The whole line; an empty recipient label builds a line to everyone.
QString build(const QString &senderName, const QString &recipientLabel, const QString &time,
              const QString &text);
// The text before the first "</h1>" plus "</h1>" (empty without one).
QString header(const QString &line);
// The shown record of a line; none for a line without a header.
std::optional<ChatMessage> parse(const QString &line, const QString &ownDisplayName);
// What the list shows of a message: plain text, with only the three escapes decoded.
QString shownText(const QString &escaped);
// The text as the chat log stores it: the first of each style tag removed.
QString logText(const QString &text);

} // namespace ChatLine
