#include "features/chat/ChatHistory.h"

#include <QTimer>

ChatHistory::ChatHistory(QObject *parent) : QObject(parent) {}

QStringList ChatHistory::splitHistory(const QString &text)
{
    QStringList lines;
    if (text.isEmpty())
        return lines;
    for (const QString &piece : text.split(QLatin1Char('|'))) {
        if (!lines.isEmpty() && !piece.startsWith(QLatin1String("<h1>")))
            lines.last() += QLatin1Char('|') + piece;
        else
            lines.append(piece);
    }
    return lines;
}

void ChatHistory::chatHistoryFromSrvr(const QString &text)
{
    msgHistoryArray = splitHistory(text);
    ++playbackMsgHistoryIndex;
    delete m_batch;
    m_batch = new QObject(this);
    Q_EMIT batchStarted();
    const int generation = playbackMsgHistoryIndex;
    for (qsizetype i = 0; i < msgHistoryArray.size(); ++i) {
        const QString line = msgHistoryArray.at(i);
        QTimer::singleShot(int(PACING_MS * (i + 1)), m_batch.data(),
                           [this, line, generation] { writeHistoryln(line, generation); });
    }
}

void ChatHistory::writeHistoryln(const QString &line, int generation)
{
    if (generation == playbackMsgHistoryIndex)
        Q_EMIT lineDue(line);
}

void ChatHistory::stop()
{
    ++playbackMsgHistoryIndex;
    delete m_batch;
}
