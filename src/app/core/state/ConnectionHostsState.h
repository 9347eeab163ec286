#pragma once

#include <QString>
#include <QStringList>

// Connection, hosts and recovery: the hosts and protocols that the init configuration names.
// The class connection itself joins this group with the classroom.
struct ConnectionHostsState
{
    QString webAuthHostName;
    QString playbackWebHostName;
    QString materialHostName;
    QString PirelConsoleHost;
    QString FMSHost;
    QStringList clusterServerList;
    QString FMSDefaultProtocol;
    QStringList FMSProtocolList;
};
