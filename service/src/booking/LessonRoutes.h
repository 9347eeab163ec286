#pragma once

#include <QString>

struct CheckedRoutes;
class HttpHost;
class LessonBook;

// The lesson lists and reservations of the booking API under `prefix` ("/ReservationAPI"): the
// short-session schedule and details, the slot lists, the branded line's list, the special
// sessions, the study plan, booking (short sessions, reservation codes, the branded reserve list
// and booking now) and cancelling. Their answers come from the book.
void addLessonRoutes(CheckedRoutes &routes, const QString &prefix, LessonBook *book);

// GET /_test/lessons/clock[?now=<ISO local time>[&keep=1]], /_test/lessons/reset and
// /_test/lessons/state?clientSn=N (points and lessons of a member).
void addLessonTestRoutes(HttpHost *http, LessonBook *book);
