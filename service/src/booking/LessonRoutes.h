#pragma once

#include "member/CheckedRoute.h"

#include <QString>

class ClassFixtures;
class HttpHost;
class LessonBook;

using CheckedAnswer = std::function<HttpReply(const ReceivedFields &, const Fixtures &)>;

// An answer that first reads the book from its fixture file; a broken file gives 500.
CheckedAnswer answerWithBook(LessonBook *book, CheckedAnswer answer);

// The lesson lists and reservations of the booking API under `prefix` ("/ReservationAPI"): the
// short-session schedule and details, the slot lists, the branded line's list, the special
// sessions, the study plan, booking (short sessions, reservation codes, the branded reserve list
// and booking now) and cancelling. Their answers come from the book. With `classes`, watching a
// live broadcast hands out its room, which the classroom then serves.
void addLessonRoutes(CheckedRoutes &routes, const QString &prefix, LessonBook *book,
                     ClassFixtures *classes = nullptr);

// GET /_test/lessons/clock[?now=<ISO local time>[&keep=1]], /_test/lessons/reset and
// /_test/lessons/state?clientSn=N (points and lessons of a member).
void addLessonTestRoutes(HttpHost *http, LessonBook *book);
