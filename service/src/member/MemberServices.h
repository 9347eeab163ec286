#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

class Fixtures;
class HttpHost;
class RequestLog;

// The member-facing web services of the lesson service on one listener: the member web
// application, the booking API, the free lobby, and (for tests) what they received.
class MemberServices : public QObject
{
    Q_OBJECT

public:
    MemberServices(QStringList roots, bool testRoutes, QObject *parent = nullptr);
    ~MemberServices() override;

    void addRoutes(HttpHost *http);

private:
    QStringList m_roots;
    std::unique_ptr<Fixtures> m_fixtures;
    std::unique_ptr<RequestLog> m_log;
};
