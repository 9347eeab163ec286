#pragma once

#include <QString>

struct CheckedRoutes;
class LessonBook;

// The booking API under its path on the API host ("/ReservationAPI"): the session to enter
// (ViewMaterial), entering it, the first-reservation question and the lesson feedback. The member
// is found by its serial; the answers come from the fixture members. A member who booked a
// lesson in this run is no longer a first reserver.
void addBookingApiRoutes(CheckedRoutes &routes, const QString &prefix, const LessonBook *lessons);
