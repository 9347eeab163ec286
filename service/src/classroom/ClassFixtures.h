#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QStringList>

// The fixture classes, from "fixtures/classes/classes.json" in the first root that holds it (the
// overlay first), read again on every use so a test may replace it between two requests. Each
// class: "sessionSn", a "note", the class session record "record" that login.do answers, and for
// the media server optional "reject" (the rejection "msg", e.g. "3"), "rejectUsers" (user name to
// rejection "msg"), "recordedUsers" (slot name to slot, the participants a recording replays),
// "script" (timed class steps; "demoScript" beside "demoRooms" for those rooms) and the answers to the
// classroom's set-up calls.
// "{{HOST}}", "{{RTMP_HOST}}" ... become the service's hosts before the file is read.
class ClassFixtures
{
public:
    explicit ClassFixtures(QStringList roots);

    void setPlaceholder(const QString &name, const QString &value);

    // Reads the file; on failure says why.
    bool load(QString *error);
    // The class with this session serial, or an empty object.
    QJsonObject classBySessionSn(const QString &sessionSn) const;
    // Room ids (the part of an instance before any "_") that take connects without a session
    // serial: the demonstration rooms.
    QStringList demoRooms() const;
    // The file's "demoScript": the timed steps of every demonstration room (its consultant).
    QJsonArray demoScript() const;

    // The file's "broadcastClass": what the room of every live broadcast starts from.
    QJsonObject broadcastTemplate() const;
    // A class made during the run (the room of a live broadcast a member watches), found after
    // the file's classes by its session serial until the service ends; a later one of the same
    // serial replaces it.
    void addRunClass(const QJsonObject &c);

private:
    QStringList m_roots;
    QList<QPair<QString, QString>> m_placeholders;
    QJsonObject m_file;
    QHash<QString, QJsonObject> m_runClasses;
};
