#pragma once

struct CheckedRoutes;

// The member web application: account check, demonstration information and log. All of the
// member's answers come from the fixture members.
void addMemberWebRoutes(CheckedRoutes &routes);

// The free-lobby class API of the public web site.
void addFreeLobbyRoute(CheckedRoutes &routes);
