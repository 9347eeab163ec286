#pragma once

#include <QList>
#include <QString>

#include <memory>

// One classroom participant as the participant shared object publishes it. The slot name is the
// participant's full user name; every other field is read by key and may be absent.
struct User
{
    QString name;      // the slot name: shown name, "~" and a suffix
    QString firstName; // starts as the full user name
    QString id;
    QString role; // may be empty
    QString ip;   // kept for the server's own checks; never shown or logged
    QString camera;
    QString style;
    QString poll = QStringLiteral("0");
    QString token; // "1": holds the presenter token
    QString speak;
    QString mouse;
    QString whiteboard;
    QList<double> bw;
    double bwUnit = 0;
    bool talking = false;
    double sortId = 0;
    int classType = 0;
    double micVol = 0;
    QString micBoost;
    QString micMute;
    double spkrVol = 0;
    QString spkrMute;
    QString rating;
    QString userSn;
    int userType = 0;
    bool isStudentTotal = false;
    bool liveDelay = false;
    int studentCount = 0;
    QString compStatus;
    QString videoToken;
    double connectTime = 0;
    int commProcMode = 1;
    int seqNum = 0;
    bool duplicateFirstName = false;
    QString streamFileFormatPrefix;
    QString streamFileFormat;

    User() = default;
    User(const QString &name, const QString &id, const QString &role, const QString &ip,
         const QString &camera, const QString &style, const QString &token, const QString &speak,
         const QString &mouse, const QString &whiteboard, double bwUnit, const QString &poll, int classType,
         const QString &rating, const QString &userSn, int userType, bool liveDelay,
         const QString &compStatus, const QString &videoToken)
        : name(name), firstName(name), id(id), role(role), ip(ip), camera(camera), style(style), poll(poll),
          token(token), speak(speak), mouse(mouse), whiteboard(whiteboard), bwUnit(bwUnit),
          classType(classType), rating(rating), userSn(userSn), userType(userType), liveDelay(liveDelay),
          compStatus(compStatus), videoToken(videoToken)
    {
    }

    void updateUser(const QString &id_, const QString &role_, const QString &ip_, const QString &camera_,
                    const QString &style_, const QString &token_, const QString &speak_,
                    const QString &mouse_, const QString &whiteboard_, double bwUnit_, const QString &poll_,
                    int classType_, const QString &rating_, const QString &userSn_, int userType_,
                    bool liveDelay_, const QString &videoToken_, bool duplicateFirstName_)
    {
        id = id_;
        role = role_;
        ip = ip_;
        camera = camera_;
        style = style_;
        token = token_;
        speak = speak_;
        mouse = mouse_;
        whiteboard = whiteboard_;
        bwUnit = bwUnit_;
        poll = poll_;
        classType = classType_;
        rating = rating_;
        userSn = userSn_;
        userType = userType_;
        liveDelay = liveDelay_;
        videoToken = videoToken_;
        duplicateFirstName = duplicateFirstName_;
    }

    // The full user name.
    QString toString() const { return name; }
    // The part before the first "~", or the whole name.
    static QString shownName(const QString &fullName) { return fullName.section(QLatin1Char('~'), 0, 0); }
};

using UserPtr = std::shared_ptr<User>;

// One entry of the chat recipient list: "All", "IT" or a participant's full user name.
struct ChatUser
{
    QString name;
    QString label;
    QString toString() const { return label; }
};
