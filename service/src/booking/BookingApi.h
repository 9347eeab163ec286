#pragma once

#include <QString>

struct CheckedRoutes;

// The booking API under its path on the API host ("/ReservationAPI"): the session to enter
// (ViewMaterial), entering it, the first-reservation question and the lesson feedback. The member
// is found by its serial; the answers come from the fixture members.
void addBookingApiRoutes(CheckedRoutes &routes, const QString &prefix);
