#include "member/MemberServices.h"

#include "booking/BookingApi.h"
#include "booking/ContentRoutes.h"
#include "booking/LessonBook.h"
#include "booking/LessonRoutes.h"
#include "booking/RatingRoutes.h"
#include "fixtures/Fixtures.h"
#include "http/HttpHost.h"
#include "member/MemberWebApp.h"
#include "support/DeviceTestRoutes.h"
#include "testing/RequestLog.h"

MemberServices::MemberServices(QStringList roots, bool testRoutes, QObject *parent)
    : QObject(parent), m_roots(std::move(roots))
{
    if (testRoutes)
        m_log = std::make_unique<RequestLog>();
}

MemberServices::~MemberServices() = default;

void MemberServices::addRoutes(HttpHost *http)
{
    m_fixtures = std::make_unique<Fixtures>(m_roots, http->hostText());
    // The fixture members (with their passwords) are data of the service, not files it serves.
    http->addPrefixRoute(QStringLiteral("/fixtures/"), [](const HttpRequest &, const HttpRespond &respond) {
        respond(HttpReply::notFound());
    });
    m_routes = CheckedRoutes{http, m_fixtures.get(), m_log.get(), {}};
    addMemberWebRoutes(m_routes);
    m_lessons = std::make_unique<LessonBook>(m_roots);
    addBookingApiRoutes(m_routes, QStringLiteral("/ReservationAPI"), m_lessons.get());
    addLessonRoutes(m_routes, QStringLiteral("/ReservationAPI"), m_lessons.get(), m_classes);
    addContentRoutes(m_routes, m_lessons.get(), m_roots);
    // The ratings count their classes from the lessons' clock, which a test may fix.
    m_ratings = std::make_unique<RatingBook>([lessons = m_lessons.get()] { return lessons->now(); });
    addRatingRoutes(m_routes, QStringLiteral("/ReservationAPI/ClassRating"), m_ratings.get());
    addFreeLobbyRoute(m_routes);
    addDeviceTestRoutes(m_routes, m_log != nullptr);
    addSpeedTestRoutes(http, m_log != nullptr);
    if (m_log) {
        m_log->addRoutes(http);
        addLessonTestRoutes(http, m_lessons.get());
        addRatingTestRoutes(http, m_ratings.get());
    }
}

bool MemberServices::answerNearMiss(const HttpRequest &request, const HttpRespond &respond) const
{
    return m_routes.answerNearMiss(request, respond);
}
