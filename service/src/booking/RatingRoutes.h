#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

struct CheckedRoutes;
class HttpHost;

// The classes a member may rate and what was rated, for the run. The classes are dated from the
// service's clock when first asked for: open and closed around the rating deadline (10:00 the
// day after), rated in full, in part and not at all, not attended, of every kind, with two and
// with six classmates. Ratings and favourites sent in the run are kept in memory.
class RatingBook
{
public:
    struct RatedClass
    {
        QString sessionSn;
        QString title;
        QString introduction;
        QString consultantName;
        QString consultantSn;
        QDateTime start;
        int period = 45;
        bool attended = true;
        QString classType;
        // What is stored: the GetClassRating result.
        QJsonObject rating;
        // Submits of this class answer this code instead of "0000".
        QString refuseCode;
    };

    explicit RatingBook(std::function<QDateTime()> clock) : m_clock(std::move(clock)) {}

    QList<RatedClass> &classes();
    RatedClass *find(const QString &sessionSn);
    // A class the list does not hold (one just entered) is rated all the same.
    RatedClass &findOrAdd(const QString &sessionSn);
    static int completeStatus(const RatedClass &c);
    bool isFavorite(const QString &clientSn, const QString &consultantSn) const;
    void setFavorite(const QString &clientSn, const QString &consultantSn, bool on);
    void reset();

    // The fault the next replies of an endpoint give ("500", "blank", "garbled", "slow"), for tests.
    QHash<QString, QString> faults;

private:
    void build();
    std::function<QDateTime()> m_clock;
    QList<RatedClass> m_classes;
    bool m_built = false;
    QSet<QString> m_favorites; // clientSn + "|" + consultantSn
    QSet<QString> m_unfavorites;
};

// The class rating API under `prefix` ("/ReservationAPI/ClassRating"): ClassList,
// GetClassRating, SetFavoriteConsultant and the five page submits, each with its fields checked
// in order.
void addRatingRoutes(CheckedRoutes &routes, const QString &prefix, RatingBook *book);

// GET /_test/ratings/reset and
// /_test/ratings/fault?endpoint=<name>&kind=<500|blank|garbled|slow|refuse|empty|none>.
void addRatingTestRoutes(HttpHost *http, RatingBook *book);
