#pragma once

#include <QObject>
#include <QStringList>

class Lumora;
class QLocalServer;
class QLocalSocket;

// Test builds only (lumora_testable): a local socket through which a test drives the running
// program as a member would, one command a line, one JSON reply a line:
//
//   click NAME         a tap on the centre of the visible, enabled control of that object name
//   type NAME TEXT     the text of a visible input field
//   text NAME          the text a visible label shows, and whether it is drawn as plain text
//   state              the page, the spinner, the sign-in, the open panel, the class connection
//   layout             the visible named controls with their boxes in the window
//   grab FILE          a picture of the window, saved as FILE
//   previewCount MS    the live broadcast preview's count for the classes entered from now on
//
// The shipped program has no such channel.
class TestChannel : public QObject
{
    Q_OBJECT
public:
    TestChannel(Lumora &app, const QString &name, QObject *parent = nullptr);
    bool isListening() const;
    QString errorString() const;

private:
    void serve(QLocalSocket *socket);
    QByteArray handle(const QString &line);
    QByteArray state() const;

    Lumora &m_app;
    QLocalServer *m_server;
    QStringList m_statuses;
};
