#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

// A skin draws one host control through named parts and named states; the host (or whoever
// drives it) sets the state. An unknown state name is ignored. The skin is a child of its host.
class Skin : public QObject
{
    Q_OBJECT
public:
    QWidget *host() const { return m_host; }
    QString currentState() const { return m_state; }
    virtual QStringList states() const = 0;
    void setCurrentState(const QString &state);

Q_SIGNALS:
    void stateChanged(const QString &state);

protected:
    Skin(QWidget *host, const QString &initialState);
    virtual void applyState(const QString &from, const QString &to) = 0;

private:
    QPointer<QWidget> m_host;
    QString m_state;
};
