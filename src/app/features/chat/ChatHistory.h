#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

// The class's history as the server returns it (lines joined by "|"), shown one line every
// 250 ms. Each reply starts a new batch with a new generation number; a batch ends the one
// before it, whose pending lines are never shown.
class ChatHistory : public QObject
{
    Q_OBJECT
public:
    explicit ChatHistory(QObject *parent = nullptr);

    static constexpr int PACING_MS = 250;

    // The lines of a reply. A piece that does not open with a header came from a "|" inside a
    // text: it joins the line before it.
    static QStringList splitHistory(const QString &text);

    // Starts a batch for the reply; batchStarted comes before the first line.
    void chatHistoryFromSrvr(const QString &text);
    // Shows the line when its batch is the current one.
    void writeHistoryln(const QString &line, int generation);
    // Ends the current batch (logout, class reset).
    void stop();

    QStringList msgHistoryArray;
    int playbackMsgHistoryIndex = 0;

Q_SIGNALS:
    void batchStarted();
    void lineDue(const QString &line);

private:
    QPointer<QObject> m_batch; // parent of the current batch's timers
};
