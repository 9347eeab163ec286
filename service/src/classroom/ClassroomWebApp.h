#pragma once

#include <QJsonArray>
#include <QObject>
#include <QStringList>

#include <memory>

class ClassFixtures;
class HttpHost;
class RecordStore;

// The classroom web application under /kavantweb/: the class login ("login.do", action
// "kavantLogin") answers the fixture class's session record; "user.do" and "log.do" check their
// fields and answer a plain acknowledgement ("addHelpMsg" also the stored message's id and type). A request whose fields break the rule of its action
// gets 400 with a one-line reason, also on standard error; values never reach the log.
class ClassroomWebApp : public QObject
{
    Q_OBJECT

public:
    // With `testRoutes`, GET /_test/kavantweb/requests lists what arrived (fields in order) and
    // /_test/kavantweb/reset forgets it.
    ClassroomWebApp(ClassFixtures *fixtures, bool testRoutes, QObject *parent = nullptr);
    ~ClassroomWebApp() override;

    void addRoutes(HttpHost *http);
    // record.do's recording lookup answers from the store.
    void setRecordStore(RecordStore *store) { m_records = store; }

private:
    ClassFixtures *m_fixtures;
    RecordStore *m_records = nullptr;
    bool m_testRoutes;
    QJsonArray m_received;
    qint64 m_lastHelpMsgId = 800;
};
