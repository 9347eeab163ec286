#pragma once

#include <QHash>
#include <QSet>
#include <QObject>
#include <QTimer>

#include <memory>

class QFile;
class RoomStreams;

// Records the recorded classes of the classroom: each cue call goes into the class's event file
// stamped with the server's clock (lines "<ms>-<code>-<payload>" with CR LF, after an "a init4"
// line that says the streams carry time codes), and into the presenter's recorded stream as
// "onCuePointEvent"; every second each recorded stream of the room gets "onTimeCodeEvent" with
// the seconds of one clock shared by the room's streams (from the room's start).
//
// The event file is "<store>/recording4/wb_<month>/<room id>_<session>.utf8", the month being the
// session serial's first six characters, where the record store serves it.
class ClassRecorder : public QObject
{
    Q_OBJECT

public:
    explicit ClassRecorder(RoomStreams *streams, QObject *parent = nullptr);
    ~ClassRecorder() override;

    // Without a store nothing is written.
    void setStoreRoot(const QString &dir) { m_store = dir; }
    QString storeRoot() const { return m_store; }

    // A recorded class opens (its first connect); presenterStream is the name the host publishes
    // ("<session>_presenter"). A class recorded before in this run appends to its file; a file
    // left by an earlier run is started afresh.
    void startRoom(const QString &room, const QString &roomId, const QString &sessionSn, qint64 startMs,
                   const QString &presenterStream);
    void endRoom(const QString &room);
    bool isRecording(const QString &room) const { return m_rooms.contains(room); }

    // A cue call's text. Chat lines are kept in the file's form: the header, "|", the message.
    // at: the server's time of the event in ms (-1: now).
    void cue(const QString &room, const QString &text, qint64 at = -1);

    // The file form of a chat cue's markup ("<h1>head</h1><h3>text</h3>" -> "<h1>head</h1>|text").
    static QString chatFileForm(const QString &markup);
    static QString eventFilePath(const QString &store, const QString &roomId, const QString &sessionSn);

private:
    struct Room
    {
        std::unique_ptr<QFile> file;
        qint64 startMs = 0;
        QString presenterStream;
        qint64 lines = 0;
    };
    void writeLine(Room &r, qint64 at, const QString &text);
    void tick();

    RoomStreams *m_streams;
    QString m_store;
    QHash<QString, Room *> m_rooms;
    QSet<QString> m_written;
    QTimer m_clock;
};
