#pragma once

#include "core/net/HttpRequestObjects.h"
#include "core/state/ConfigDeviceState.h"
#include "core/state/ConnectionHostsState.h"
#include "core/state/PageNavState.h"
#include "core/state/RequestUrlState.h"
#include "core/state/StartupState.h"
#include "features/PageNeighbours.h"

#include <QWidget>


// The shell's shared groups that every feature reads, handed to each controller by reference:
// the device and edition settings, the start-up values, the media-server hosts, the page state,
// the request objects with their addresses, and the page hooks the features fill in.
struct AppContext
{
    QWidget &root; // the shell's root view: parent of what a feature creates or centres on
    ConfigDeviceState &device;
    StartupState &startup;
    ConnectionHostsState &hosts;
    PageNavState &nav;
    RequestUrlState &urls;
    HttpRequestObjects &requests;
    PageNeighbours &neighbours;
};
