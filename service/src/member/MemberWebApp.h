#pragma once

class Fixtures;
class HttpHost;
class RequestLog;

// The member web application: account check, demonstration information and log. All of the
// member's answers come from the fixture members.
void addMemberWebRoutes(HttpHost *http, Fixtures *fixtures, RequestLog *log);

// The free-lobby class API of the public web site.
void addFreeLobbyRoute(HttpHost *http, Fixtures *fixtures, RequestLog *log);
