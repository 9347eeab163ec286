#pragma once

#include <QJsonObject>
#include <QString>

class Fixtures;

// What the lesson routes read of a fixture member: its serial and the products of its sign-in
// reply. An unknown member (or a wrong password) has an empty serial.
struct LessonMember
{
    QString sn;
    QString contract;
    bool demo = false;
    bool branded = false;
    bool unlimited = false;
    bool oneToOne = false;
    bool oneToMany = false;
    bool lobby45 = false;
    bool lobby10 = false;
    // The one-to-many session type: the reply's `SmallClassSessionType`, 4 without one.
    int smallType = 4;

    bool known() const { return !sn.isEmpty(); }

    static LessonMember of(const QJsonObject &member);
    // Name exactly as typed and its password.
    static LessonMember signedIn(const Fixtures &fixtures, const QString &account, const QString &password);
    static LessonMember byClientSn(const Fixtures &fixtures, const QString &clientSn);
};
