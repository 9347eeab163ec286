#pragma once

#include <QString>

class Fixtures;
class HttpHost;
class RequestLog;

// The booking API under its path on the API host ("/ReservationAPI"): the session to enter
// (ViewMaterial), entering it, the first-reservation question and the lesson feedback. The member
// is found by its serial; the answers come from the fixture members.
void addBookingApiRoutes(HttpHost *http, Fixtures *fixtures, RequestLog *log, const QString &prefix);
