#include "features/chat/ChatLine.h"

namespace ChatLine {

QString displayName(const QString &fullName)
{
    const qsizetype at = fullName.indexOf(QLatin1Char('~'));
    return at < 0 ? fullName : fullName.left(at);
}

QString escapeTyped(const QString &typed)
{
    QString t = typed;
    t.remove(QLatin1Char('\r'));
    t.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    t.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    t.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return t;
}

QString chatTime(const QTime &t)
{
    return t.toString(QStringLiteral("HH:mm:ss"));
}

QString build(const QString &senderName, const QString &recipientLabel, const QString &time,
              const QString &text)
{
    if (recipientLabel.isEmpty())
        return QStringLiteral("<h1>") + senderName + QLatin1Char(' ') + time + QStringLiteral("</h1><h3>") +
               text + QStringLiteral("</h3>");
    return QStringLiteral("<h1>") + senderName + QStringLiteral(" to ") + recipientLabel + QLatin1Char(' ') +
           time + QStringLiteral("</h1><h4>") + text + QStringLiteral("</h4>");
}

QString header(const QString &line)
{
    const qsizetype end = line.indexOf(QLatin1String("</h1>"));
    return end < 0 ? QString() : line.left(end) + QStringLiteral("</h1>");
}

std::optional<ChatMessage> parse(const QString &line, const QString &ownDisplayName)
{
    const QStringList pieces = line.split(QStringLiteral("</h1>"));
    if (pieces.size() < 2)
        return std::nullopt;
    QString head = pieces.at(0);
    const qsizetype open = head.indexOf(QLatin1String("<h1>"));
    if (open >= 0)
        head.remove(open, 4);
    const QString time = head.right(8);
    const QString name = head.left(qMax<qsizetype>(0, head.size() - 8));
    QString body = pieces.at(1);
    for (const QLatin1String tag : {QLatin1String("<h3>"), QLatin1String("<h4>")}) {
        const qsizetype at = body.indexOf(tag);
        if (at >= 0)
            body.remove(at, tag.size());
    }
    for (const QLatin1String tag : {QLatin1String("</h3>"), QLatin1String("</h4>")}) {
        const qsizetype at = body.indexOf(tag);
        if (at >= 0)
            body.replace(at, tag.size(), QStringLiteral("\n"));
    }
    const int status = !ownDisplayName.isEmpty() && name.contains(ownDisplayName) ? 0 : 1;
    return ChatMessage(name, time, body, status);
}

QString shownText(const QString &escaped)
{
    QString t = escaped;
    t.replace(QLatin1String("&lt;"), QLatin1String("<"));
    t.replace(QLatin1String("&gt;"), QLatin1String(">"));
    // Last, so that a typed "&lt;" (sent as "&amp;lt;") is shown as typed.
    t.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return t;
}

QString logText(const QString &text)
{
    QString t = text;
    for (const char *tag : {"<b>", "</b>", "<i>", "</i>", "<u>", "</u>"}) {
        const QLatin1String s(tag);
        const qsizetype at = t.indexOf(s);
        if (at >= 0)
            t.remove(at, s.size());
    }
    return t;
}

} // namespace ChatLine
