#pragma once

#include "features/AppContext.h"
#include "features/AppShell.h"

#include <QObject>

class ClassConnection;
class ClassEntry;
class ClassSessionRecord;
class ClassRoles;
class ClassTimers;
class ClassTools;
class Moderation;
class Participants;
struct BandwidthState;
struct ClassClockModerationState;
struct ClassConnectionState;
struct ClassEntryData;
struct ClassLoginState;
struct ClassSessionOptionsState;
struct ClassSetUpState;
struct ClassroomObjectsState;

// The class page's switches from the class session record; the whiteboard, poll and help
// controls read them as they are built.
struct ClassPageSwitches
{
    bool webinarSessionVideoOffFlag = false;
    bool SeqNumColVisible = true;
    bool demoPictureButtonVisible = false;
    bool materialReloadVisible = true;
    bool pageButtonsEnabled = true;
    double helpBarAlpha = 1;
    bool micMuteButtonVisible = true;
    bool teachingNotesVisible = false;
};

// The session record applied to the class page: the room and its kind, the video and bandwidth
// settings, the hosts and protocols to connect with, the volumes, the names shown and the page's
// switches.
class SessionRecord : public QObject
{
    Q_OBJECT
public:
    struct Pieces
    {
        Participants &participants;
        Moderation &moderation;
        ClassTools &tools;
        ClassTimers &timers;
        ClassEntry &entry;
        ClassConnection &connection;
    };
    SessionRecord(Pieces pieces, AppContext &context, AppShell &shell, const ClassRoles &roles,
                  ClassPageSwitches &switches, ClassEntryData &entry, ClassLoginState &login,
                  ClassConnectionState &connection, ClassSessionOptionsState &options,
                  ClassClockModerationState &moderation, BandwidthState &bandwidth,
                  const ClassroomObjectsState &objects, ClassSetUpState &setUp, QObject *parent);

    void applySessionRecord(const ClassSessionRecord &record);

Q_SIGNALS:
    // The record's microphone gain reached the microphone (the media features apply it).
    void microphoneChanged();
    // A class session record was applied (the named microphone, the record's codec).
    void sessionRecordApplied();

private:
    Pieces m_pieces;
    AppContext &m_ctx;
    AppShell &m_shell;
    const ClassRoles &m_roles;
    ClassPageSwitches &m_switches;
    ClassEntryData &m_entry;
    ClassLoginState &m_login;
    ClassConnectionState &m_conn;
    ClassSessionOptionsState &m_options;
    ClassClockModerationState &m_moderation;
    BandwidthState &m_bandwidth;
    const ClassroomObjectsState &m_objects;
    ClassSetUpState &m_setUp;
};
