#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

#include "http/HttpMessage.h"
#include "member/CheckedRoute.h"

class ClassFixtures;
class Fixtures;
class HttpHost;
class LessonBook;
class RatingBook;
class RequestLog;

// The member-facing web services of the lesson service on one listener: the member web
// application, the booking API, the free lobby, and (for tests) what they received.
class MemberServices : public QObject
{
    Q_OBJECT

public:
    MemberServices(QStringList roots, bool testRoutes, QObject *parent = nullptr);
    ~MemberServices() override;

    // The classes the classroom serves: a watched live broadcast's room is added to them.
    void useClassFixtures(ClassFixtures *classes) { m_classes = classes; }
    void addRoutes(HttpHost *http);
    // For the fallback: answers a misspelt path of ours (see CheckedRoutes::answerNearMiss).
    bool answerNearMiss(const HttpRequest &request, const HttpRespond &respond) const;

private:
    QStringList m_roots;
    std::unique_ptr<Fixtures> m_fixtures;
    std::unique_ptr<LessonBook> m_lessons;
    std::unique_ptr<RatingBook> m_ratings;
    std::unique_ptr<RequestLog> m_log;
    CheckedRoutes m_routes;
    ClassFixtures *m_classes = nullptr;
};
