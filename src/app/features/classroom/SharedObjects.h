#pragma once

#include "features/AppContext.h"

#include <QObject>
#include <QString>

class ClassRoles;
class Participants;
struct ClassConnectionState;
struct ClassSessionOptionsState;
struct ClassroomObjectsState;

namespace rtmp {
class SharedObject;
}

// The class's shared objects: the participant objects the participants follow, and the
// bandwidth and volume objects of a class that shows every name, joined on the connection up now
// and closed with the logout.
class SharedObjects : public QObject
{
    Q_OBJECT
public:
    SharedObjects(AppContext &context, const ClassRoles &roles, const ClassConnectionState &connection,
                  const ClassSessionOptionsState &options, ClassroomObjectsState &objects,
                  Participants &participants, QObject *parent);

    void connectUserSharedObject();
    // Every shared object of the class, the support connection's too.
    void closeAll();

private:
    void joinSharedObject(rtmp::SharedObject *&slot, const QString &name, bool throttled);
    void watchParticipants();

    AppContext &m_ctx;
    const ClassRoles &m_roles;
    const ClassConnectionState &m_conn;
    const ClassSessionOptionsState &m_options;
    ClassroomObjectsState &m_objects;
    Participants &m_participants;
};
