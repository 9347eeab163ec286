/*
 * Answers the class-rating endpoints from a RatingBook held in memory, which fills itself with
 * fixture classes on first access. A request passes its route's field rule and, on some routes, a
 * check; its answer then runs inside faultOr, which either swaps in a fault set by a test or lets
 * the handler read or change the book. The submit endpoints share submitRoute, which finds the
 * class, honours its refusal code and only then stores the page. Submitted ratings therefore show
 * up in later GetClassRating and ClassList replies until a reset. Routes capture the bare book
 * pointer, so the book must outlive them.
 */
#include "booking/RatingRoutes.h"

#include "http/HttpHost.h"
#include "member/CheckedRoute.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrlQuery>

namespace {

// Builds the value and subQuestion pair used by the rating fields. With no subs, subQuestion is
// present as null, not as an empty array.
QJsonObject answer(const QString &value, const QStringList &subs = {})
{
    QJsonArray sub;
    for (const QString &s : subs)
        sub.append(QJsonObject{{QStringLiteral("value"), s}});
    return QJsonObject{{QStringLiteral("value"), value},
                       {QStringLiteral("subQuestion"), subs.isEmpty() ? QJsonValue() : QJsonValue(sub)}};
}

// An answer string as the client sends it ("B,1,2," or "9,10|late|") back into an answer object.
QJsonValue answerFromString(QString text)
{
    // One trailing comma is only a terminator; left in place, it would make split produce an extra
    // empty sub answer. "B,1,2," becomes "B,1,2".
    if (text.endsWith(QLatin1Char(',')))
        text.chop(1);
    if (text.isEmpty())
        return QJsonValue();
    // The first part is the value and the rest are sub answers: "B,1,2" gives B with 1 and 2, and
    // "9,10|late|" gives 9 with the single sub "10|late|", as bars are not split.
    QStringList parts = text.split(QLatin1Char(','));
    const QString value = parts.takeFirst();
    return answer(value, parts);
}

// The rating of a class nobody has rated. Unanswered fields are explicit nulls and scores are 0,
// and completeStatus depends on both: it counts a score above 0 as done, and a suggestion that was
// missing instead of null would pass its isNull test and count as done.
QJsonObject emptyRating()
{
    QJsonObject r;
    for (const char *k : {"distribution", "skill", "behavior", "requirement", "connection", "classmateRating",
                          "suggestion", "compliment", "isContactClient"})
        r.insert(QLatin1String(k), QJsonValue());
    for (const char *k :
         {"consultantRating", "speedRating", "materialRating", "difficultyRating", "overallRating"})
        r.insert(QLatin1String(k), 0);
    // Present even in an unrated class; completeStatus does not look at it.
    r.insert(QStringLiteral("consultantAvgPoint"), 8.75);
    return r;
}

// Fills the fields that the SetConsultantRating endpoint writes, in the stored shape, so a fixture
// looks like a class whose first page was submitted.
void rateConsultant(QJsonObject &r, int score)
{
    r[QStringLiteral("consultantRating")] = score;
    r[QStringLiteral("speedRating")] = 2;
    r[QStringLiteral("distribution")] =
        answer(QStringLiteral("B"), {QStringLiteral("1"), QStringLiteral("2")});
    r[QStringLiteral("skill")] = answer(QStringLiteral("3"));
    r[QStringLiteral("behavior")] = answer(QStringLiteral("A"), {QStringLiteral("5")});
}

// Fills the material, connection and session pages. It leaves the consultant fields and
// classmateRating alone, so a complete group fixture also needs rateConsultant and classmates.
void rateRest(QJsonObject &r)
{
    r[QStringLiteral("materialRating")] = 8;
    r[QStringLiteral("difficultyRating")] = 2;
    // The same object the SetMaterialRating handler would store for "9,10|more a|b practice|": the
    // part before the first comma as value, the remainder as desc.
    r[QStringLiteral("requirement")] =
        QJsonObject{{QStringLiteral("value"), QStringLiteral("9")},
                    {QStringLiteral("desc"), QStringLiteral("10|more a|b practice|")}};
    r[QStringLiteral("overallRating")] = 7;
    r[QStringLiteral("connection")] = answer(QStringLiteral("B"), {QStringLiteral("5"), QStringLiteral("8")});
    r[QStringLiteral("suggestion")] = QStringLiteral("<b>More</b> role play & less reading");
    r[QStringLiteral("compliment")] = QStringLiteral("Very patient");
    r[QStringLiteral("isContactClient")] = true;
}

// Builds count classmates with serials from 40001 upwards, so six of them run to 40006. Names
// repeat after the sixth. Unrated entries keep null in the three rating members, which is how
// completeStatus tells them from rated ones.
QJsonArray classmates(int count, bool rated)
{
    static const char *names[] = {"Mia Chen", "Leo Wang", "Ava Lin", "Noah Wu", "Zoe Xu", "Ian Zhou"};
    QJsonArray out;
    for (int i = 0; i < count; ++i) {
        // The serial is stored as a string because the SetClassmateRating handler finds the entry
        // by comparing strings.
        QJsonObject c{{QStringLiteral("classmateFullName"), QString::fromLatin1(names[i % 6])},
                      {QStringLiteral("classmateClientSn"), QString::number(40001 + i)},
                      {QStringLiteral("classmateCondition"), QJsonValue()},
                      {QStringLiteral("classmateConditionRating"), QJsonValue()},
                      {QStringLiteral("classmatePerformance"), QJsonValue()}};
        if (rated) {
            c[QStringLiteral("classmateCondition")] =
                answer(QStringLiteral("B"), {QStringLiteral("S2"), QStringLiteral("S4")});
            // The raw condition string sits beside its parsed form: B is the value, and the
            // two-character codes S2 and S4 are the subs in classmateCondition.
            c[QStringLiteral("classmateConditionRating")] = QStringLiteral(",B,S2,S2C,S4,S4S,");
            c[QStringLiteral("classmatePerformance")] =
                answer(QStringLiteral("B"), {QStringLiteral("P3"), QStringLiteral("P7")});
        }
        out.append(c);
    }
    return out;
}

HttpReply jsonReply(const QJsonObject &o)
{
    HttpReply r = HttpReply::text(200, QJsonDocument(o).toJson(QJsonDocument::Compact));
    r.contentType = "application/json; charset=utf-8";
    return r;
}

// The success envelope: errorCode "0000" around the result, which is null when none is given.
HttpReply ok(const QJsonValue &result = QJsonValue())
{
    return jsonReply(QJsonObject{{QStringLiteral("errorCode"), QStringLiteral("0000")},
                                 {QStringLiteral("result"), result}});
}

// The fault a test set for the endpoint, or the answer.
HttpReply faultOr(RatingBook *book, const QString &endpoint, const std::function<HttpReply()> &answerFn)
{
    // Faults are keyed by the bare endpoint name, such as "ClassList", without the route prefix.
    // Each replacement reply below returns before answerFn runs, so a submit that meets one stores
    // nothing.
    const QString kind = book->faults.value(endpoint);
    if (kind == QLatin1String("500"))
        return HttpReply::text(500, "Internal Server Error\n");
    if (kind == QLatin1String("blank"))
        return HttpReply::text(200, "");
    if (kind == QLatin1String("garbled"))
        return HttpReply::text(200, "<html>not json</html>");
    // A successful reply whose result has an empty rtnData and no totalCount, whichever endpoint
    // it is set for.
    if (kind == QLatin1String("empty"))
        return ok(QJsonObject{{QStringLiteral("rtnData"), QJsonArray()}});
    if (kind == QLatin1String("refuse"))
        return jsonReply(QJsonObject{{QStringLiteral("errorCode"), QStringLiteral("9001")},
                                     {QStringLiteral("result"), QJsonValue()}});
    // Reached with no fault, with "slow" and with a kind not listed above. A slow submit does
    // store its data; only its reply is held back by 3000 ms.
    HttpReply r = answerFn();
    if (kind == QLatin1String("slow"))
        r.delayMs = 3000;
    return r;
}

FieldSpec digits(const char *name)
{
    return FieldSpec(QString::fromLatin1(name), FieldSpec::Digits);
}

FieldSpec text(const char *name, bool required = true)
{
    return FieldSpec(QString::fromLatin1(name), FieldSpec::Text, required);
}

// A submit: the member, the class and the page's fields, in this order.
CheckedRoute submitRoute(const QString &prefix, const char *endpoint, QList<FieldSpec> pageFields,
                         RatingBook *book,
                         std::function<void(RatingBook::RatedClass &, const ReceivedFields &)> store)
{
    // Only the path, rule and answer are filled in here. A caller that needs a range or format
    // check sets it on the returned route before adding it.
    CheckedRoute r;
    r.path = prefix + QLatin1Char('/') + QString::fromLatin1(endpoint);
    QList<FieldSpec> fields{digits("clientSn"), text("sessionSn")};
    fields += pageFields;
    r.rule = FieldRule{fields, true};
    // The answer runs long after this function has returned, so it captures its own copy of the
    // name.
    const QString name = QString::fromLatin1(endpoint);
    r.answer = [book, name, store](const ReceivedFields &f, const Fixtures &) {
        return faultOr(book, name, [&] {
            // An unknown sessionSn creates a class instead of failing. The reference points into
            // the book's list, so nothing may append to the book before store has finished.
            RatingBook::RatedClass &c = book->findOrAdd(f.value(QStringLiteral("sessionSn")));
            // Tested before store, so a refused submit leaves the class's rating as it was.
            if (!c.refuseCode.isEmpty())
                return jsonReply(QJsonObject{{QStringLiteral("errorCode"), c.refuseCode},
                                             {QStringLiteral("result"), QJsonValue()}});
            store(c, f);
            return ok(true);
        });
    };
    return r;
}

// Returns a message for the first listed score outside 1 to 10, or an empty string if all are in
// range. An 11 in ConsultantRating gives "ConsultantRating out of 1 to 10".
QString scoreCheck(const ReceivedFields &f, const QStringList &names)
{
    for (const QString &n : names) {
        // toInt gives 0 for text that is no number or overflows an int, so such input fails the
        // lower bound too.
        const int v = f.value(n).toInt();
        if (v < 1 || v > 10)
            return n + QStringLiteral(" out of 1 to 10");
    }
    return {};
}

} // namespace

// Builds the fixtures on first use and again after a reset. Other code should reach the list
// through here, since m_classes may still be unbuilt.
QList<RatingBook::RatedClass> &RatingBook::classes()
{
    if (!m_built)
        build();
    return m_classes;
}

void RatingBook::reset()
{
    // Clearing the flag defers the rebuild to the next classes() call, so the new start times
    // count back from the clock at that moment, not from the reset.
    m_built = false;
    m_classes.clear();
    m_favorites.clear();
    m_unfavorites.clear();
    faults.clear();
}

// Class starts a few hours back are open whatever the time of day (their deadline is 10:00 after
// their day); two or more days back they are closed.
void RatingBook::build()
{
    m_built = true;
    m_classes.clear();
    const QDateTime now = m_clock();
    const auto at = [&now](int hoursBack, int daysBack) {
        // Hours are subtracted across midnight: two hours back from 01:10 is 23:10 on the previous
        // day, and the class then carries that earlier date.
        QDateTime t = now.addDays(-daysBack).addSecs(-qint64(hoursBack) * 3600);
        // Integer division rounds the minute down to a multiple of five and the seconds are
        // dropped: 12:37 gives 37 / 5 = 7, then 7 * 5 = 35, so 12:35.
        return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute() / 5 * 5));
    };
    // Returns a pointer to the element just appended. The next append may move the list's storage,
    // so use the pointer before adding another class.
    const auto add = [this](const char *sn, const char *title, const char *consultant,
                            const char *consultantSn, QDateTime start, const char *type, QJsonObject rating,
                            bool attended = true) {
        RatedClass c;
        c.sessionSn = QString::fromLatin1(sn);
        c.title = QString::fromLatin1(title);
        c.introduction = QStringLiteral("Practise the words and phrases of \"%1\".").arg(c.title);
        c.consultantName = QString::fromLatin1(consultant);
        c.consultantSn = QString::fromLatin1(consultantSn);
        c.start = start;
        c.classType = QString::fromLatin1(type);
        c.attended = attended;
        c.rating = rating;
        m_classes.append(c);
        return &m_classes.last();
    };
    // The ratings below cover each completeStatus result. consultOnly in a small class has one of
    // five pages done and gives 2, full in an "ss" class has four of four and gives 1, and
    // emptyRating gives 0.
    QJsonObject consultOnly = emptyRating();
    rateConsultant(consultOnly, 9);
    consultOnly[QStringLiteral("classmateRating")] = classmates(2, false);
    QJsonObject full = emptyRating();
    rateConsultant(full, 10);
    rateRest(full);
    // A copy of full, so adding the rated classmates does not change the rating given to the "ss"
    // class.
    QJsonObject fullGroup = full;
    fullGroup[QStringLiteral("classmateRating")] = classmates(6, true);
    QJsonObject partial = emptyRating();
    rateConsultant(partial, 6);
    // Six classmates are listed but none is rated, so the class still counts as not started.
    QJsonObject six = emptyRating();
    six[QStringLiteral("classmateRating")] = classmates(6, false);

    add("9000000001", "Ordering at a Restaurant", "Anna Berg", "80001", at(2, 0), "1to1", emptyRating());
    add("9000000002", "Travel Plans", "Ivan Petrov", "80002", at(3, 0), "small", consultOnly);
    add("9000000003", "Small Talk", "Sara Kim", "80003", at(4, 0), "ss", full);
    add("9000000004", "Job Interviews", "Anna Berg", "80001", at(0, 2), "1to1", emptyRating());
    add("9000000005", "At the Airport", "Ivan Petrov", "80002", at(1, 3), "small", fullGroup);
    add("9000000006", "Weekend Stories", "Sara Kim", "80003", at(0, 1), "1to1", emptyRating(), false);
    add("9000000007", "City Life", "Tom Reed", "80004", at(5, 0), "small", six);
    add("9000000008", "Shopping", "Anna Berg", "80001", at(2, 5), "ss", partial);
    // Added last, so the pointer is still valid when the refusal code is set. Every submit for
    // this class answers 2001, while GetClassRating still returns its rating.
    RatedClass *refusing =
        add("9000000009", "Health & Fitness", "Tom Reed", "80004", at(6, 0), "1to1", emptyRating());
    refusing->refuseCode = QStringLiteral("2001");
}

// Linear search that returns a pointer into the list, or null if no class has this serial. An
// append or a reset can invalidate the pointer.
RatingBook::RatedClass *RatingBook::find(const QString &sessionSn)
{
    for (RatedClass &c : classes())
        if (c.sessionSn == sessionSn)
            return &c;
    return nullptr;
}

RatingBook::RatedClass &RatingBook::findOrAdd(const QString &sessionSn)
{
    // find goes through classes(), so the fixtures exist before the append below. Appending to an
    // unbuilt book would lose the new class, because build clears the list.
    if (RatedClass *c = find(sessionSn))
        return *c;
    // The new class gets no title, and ClassList skips classes without one, so it can be rated and
    // read back but never appears in the list.
    RatedClass c;
    c.sessionSn = sessionSn;
    c.rating = emptyRating();
    c.start = m_clock();
    m_classes.append(c);
    return m_classes.last();
}

// Derives progress from the stored rating on each call: 0 when no page is done, 1 when all are, 2
// when only some are. Nothing caches it, so a submit shows at once.
int RatingBook::completeStatus(const RatedClass &c)
{
    const QJsonObject &r = c.rating;
    // Any type other than "ss" and "1to1" counts as a group and has a fifth page, the classmates.
    const bool group = c.classType != QLatin1String("ss") && c.classType != QLatin1String("1to1");
    // One entry per page. The last page counts as done once suggestion or compliment is not null;
    // SetSessionRating stores strings, so even empty texts complete it.
    QList<bool> pages{r.value(QStringLiteral("consultantRating")).toInt() > 0,
                      r.value(QStringLiteral("materialRating")).toInt() > 0,
                      r.value(QStringLiteral("overallRating")).toInt() > 0,
                      !r.value(QStringLiteral("suggestion")).isNull() ||
                          !r.value(QStringLiteral("compliment")).isNull()};
    if (group) {
        // Only the first classmate is examined: a rated first entry marks the whole page done, and
        // an empty or null list leaves it undone.
        const QJsonArray cm = r.value(QStringLiteral("classmateRating")).toArray();
        pages << (!cm.isEmpty() && !cm.at(0).toObject().value(QStringLiteral("classmateCondition")).isNull());
    }
    const int done = int(std::count(pages.begin(), pages.end(), true));
    // The zero test comes first, then the full count: 0 of 5 gives 0, 5 of 5 gives 1, 3 of 5 gives
    // 2.
    return done == 0 ? 0 : done == pages.size() ? 1 : 2;
}

bool RatingBook::isFavorite(const QString &clientSn, const QString &consultantSn) const
{
    // The same key format as in setFavorite, for example "7|80002"; the two must stay identical or
    // stored choices are not found.
    const QString key = clientSn + QLatin1Char('|') + consultantSn;
    if (m_favorites.contains(key))
        return true;
    // An explicit removal has to be remembered, because the default below would otherwise make
    // consultant 80002 a favourite again.
    if (m_unfavorites.contains(key))
        return false;
    // The fixture members start with the first consultant among their favourites.
    return consultantSn == QLatin1String("80002");
}

void RatingBook::setFavorite(const QString &clientSn, const QString &consultantSn, bool on)
{
    // The key goes into one set and out of the other, so a pair is never in both and the latest
    // call wins.
    const QString key = clientSn + QLatin1Char('|') + consultantSn;
    (on ? m_favorites : m_unfavorites).insert(key);
    (on ? m_unfavorites : m_favorites).remove(key);
}

void addRatingRoutes(CheckedRoutes &routes, const QString &prefix, RatingBook *book)
{
    CheckedRoute list;
    list.path = prefix + QStringLiteral("/ClassList");
    list.rule = FieldRule{{digits("clientSn"), FieldSpec(QStringLiteral("pageSize"), FieldSpec::OneOf),
                           FieldSpec(QStringLiteral("pageIndex"), FieldSpec::OneOf), text("startDate")},
                          true};
    // The indexes follow the order of the rule's fields above: 1 is pageSize and 2 is pageIndex.
    // Reordering the rule means changing these as well.
    list.rule.fields[1].allowed = {QStringLiteral("100")};
    list.rule.fields[2].allowed = {QStringLiteral("1")};
    // The date goes as "2014/3/5": its two "/" travel unencoded.
    list.plainMarks = "/";
    // Checks the written form first, then the calendar: "2014/03/5" fails the pattern for its
    // leading zero, while "2014/2/30" matches it but is no valid QDate.
    list.check = [](const ReceivedFields &f, const Fixtures &) {
        static const QRegularExpression form(QStringLiteral("^([1-9][0-9]{3})/([1-9][0-9]?)/([1-9][0-9]?)$"));
        const auto m = form.match(f.value(QStringLiteral("startDate")));
        if (!m.hasMatch())
            return QStringLiteral("startDate is not year/month/day without leading zeros");
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        return d.isValid() ? QString() : QStringLiteral("startDate is no date");
    };
    list.answer = [book](const ReceivedFields &f, const Fixtures &) {
        return faultOr(book, QStringLiteral("ClassList"), [&] {
            const QString clientSn = f.value(QStringLiteral("clientSn"));
            // Taking three parts by index relies on the check above having accepted the date; a
            // string with fewer parts would be read out of range.
            const QStringList ymd = f.value(QStringLiteral("startDate")).split(QLatin1Char('/'));
            const QDate from(ymd.at(0).toInt(), ymd.at(1).toInt(), ymd.at(2).toInt());
            QJsonArray rows;
            for (const RatingBook::RatedClass &c : book->classes()) {
                // Drops classes that findOrAdd created without a title, and those before
                // startDate. A class on startDate itself is kept.
                if (c.title.isEmpty() || c.start.date() < from)
                    continue;
                // The start is split over three members: attendDate carries the day with a fixed
                // midnight time, and hour and minute go separately. A 12:35 start gives
                // "T00:00:00", 12 and 35.
                rows.append(
                    QJsonObject{{QStringLiteral("sessionSN"), c.sessionSn},
                                {QStringLiteral("introduction"), c.introduction},
                                {QStringLiteral("title"), c.title},
                                {QStringLiteral("consultantName"), c.consultantName},
                                {QStringLiteral("consultantSn"), c.consultantSn},
                                {QStringLiteral("completeStatus"), RatingBook::completeStatus(c)},
                                {QStringLiteral("attendDate"),
                                 QString(c.start.date().toString(QStringLiteral("yyyy-MM-dd")) +
                                         QStringLiteral("T00:00:00"))},
                                {QStringLiteral("attendSestime"), c.start.time().hour()},
                                {QStringLiteral("attendSesMinutes"), c.start.time().minute()},
                                {QStringLiteral("period"), c.period},
                                {QStringLiteral("isAttend"), c.attended},
                                {QStringLiteral("isFavorite"), book->isFavorite(clientSn, c.consultantSn)},
                                {QStringLiteral("classType"), c.classType}});
            }
            // totalCount is the number of rows after filtering, not the number of classes in the
            // book.
            return ok(QJsonObject{{QStringLiteral("rtnData"), rows},
                                  {QStringLiteral("totalCount"), int(rows.size())}});
        });
    };
    routes.add(list);

    CheckedRoute get;
    get.path = prefix + QStringLiteral("/GetClassRating");
    get.rule = FieldRule{{digits("clientSn"), text("sessionSn")}, true};
    // Reading an unknown sessionSn also adds it to the book and returns an unrated rating, so this
    // endpoint has no not-found reply.
    get.answer = [book](const ReceivedFields &f, const Fixtures &) {
        return faultOr(book, QStringLiteral("GetClassRating"),
                       [&] { return ok(book->findOrAdd(f.value(QStringLiteral("sessionSn"))).rating); });
    };
    routes.add(get);

    CheckedRoute fav;
    fav.path = prefix + QStringLiteral("/SetFavoriteConsultant");
    fav.rule = FieldRule{
        {digits("clientSn"), text("consultantSn"), FieldSpec(QStringLiteral("setType"), FieldSpec::OneOf)},
        true};
    // Index 2 is setType, where "1" marks the consultant as a favourite and "0" removes the mark.
    fav.rule.fields[2].allowed = {QStringLiteral("0"), QStringLiteral("1")};
    fav.answer = [book](const ReceivedFields &f, const Fixtures &) {
        return faultOr(book, QStringLiteral("SetFavoriteConsultant"), [&] {
            book->setFavorite(f.value(QStringLiteral("clientSn")), f.value(QStringLiteral("consultantSn")),
                              f.value(QStringLiteral("setType")) == QLatin1String("1"));
            return ok(true);
        });
    };
    routes.add(fav);

    // Submitted field names start with a capital, the stored keys with a small letter. Scores are
    // stored as numbers, because completeStatus reads them with toInt, which does not convert a
    // JSON string.
    CheckedRoute consult = submitRoute(
        prefix, "SetConsultantRating",
        {digits("ConsultantRating"), digits("SpeedRating"), text("DistributionRating"), text("SkillRating"),
         text("BehaviorRating")},
        book, [](RatingBook::RatedClass &c, const ReceivedFields &f) {
            c.rating[QStringLiteral("consultantRating")] =
                f.value(QStringLiteral("ConsultantRating")).toInt();
            c.rating[QStringLiteral("speedRating")] = f.value(QStringLiteral("SpeedRating")).toInt();
            c.rating[QStringLiteral("distribution")] =
                answerFromString(f.value(QStringLiteral("DistributionRating")));
            c.rating[QStringLiteral("skill")] = answerFromString(f.value(QStringLiteral("SkillRating")));
            c.rating[QStringLiteral("behavior")] =
                answerFromString(f.value(QStringLiteral("BehaviorRating")));
        });
    consult.check = [](const ReceivedFields &f, const Fixtures &) {
        return scoreCheck(f, {QStringLiteral("ConsultantRating")});
    };
    routes.add(consult);

    CheckedRoute material = submitRoute(
        prefix, "SetMaterialRating",
        {digits("MaterialRating"), digits("DifficultyRating"), text("RequirementRating")}, book,
        [](RatingBook::RatedClass &c, const ReceivedFields &f) {
            c.rating[QStringLiteral("materialRating")] = f.value(QStringLiteral("MaterialRating")).toInt();
            c.rating[QStringLiteral("difficultyRating")] =
                f.value(QStringLiteral("DifficultyRating")).toInt();
            // Not parsed with answerFromString, since desc can hold free text with commas.
            // "9,10|a, b|" splits at the first comma only, giving value "9" and desc "10|a, b|".
            const QString req = f.value(QStringLiteral("RequirementRating"));
            const QString value = req.section(QLatin1Char(','), 0, 0);
            // Only value "9" keeps a description; for any other value, whatever follows the comma
            // is dropped.
            const QString desc = value == QLatin1String("9") ? req.section(QLatin1Char(','), 1) : QString();
            c.rating[QStringLiteral("requirement")] =
                QJsonObject{{QStringLiteral("value"), value}, {QStringLiteral("desc"), desc}};
        });
    material.check = [](const ReceivedFields &f, const Fixtures &) {
        return scoreCheck(f, {QStringLiteral("MaterialRating")});
    };
    routes.add(material);

    CheckedRoute connection =
        submitRoute(prefix, "SetConnectionRating", {digits("OverallRating"), text("ConnectionRating")}, book,
                    [](RatingBook::RatedClass &c, const ReceivedFields &f) {
                        // A score above 0 here is what marks the connection page done in
                        // completeStatus; the connection answer itself is not counted.
                        c.rating[QStringLiteral("overallRating")] =
                            f.value(QStringLiteral("OverallRating")).toInt();
                        c.rating[QStringLiteral("connection")] =
                            answerFromString(f.value(QStringLiteral("ConnectionRating")));
                    });
    connection.check = [](const ReceivedFields &f, const Fixtures &) {
        return scoreCheck(f, {QStringLiteral("OverallRating")});
    };
    routes.add(connection);

    CheckedRoute classmate = submitRoute(
        prefix, "SetClassmateRating", {text("data")}, book,
        [](RatingBook::RatedClass &c, const ReceivedFields &f) {
            // Starts from the classmates already stored, so entries the request leaves out keep
            // their ratings. A null classmateRating reads as an empty array.
            QJsonArray stored = c.rating.value(QStringLiteral("classmateRating")).toArray();
            const QJsonArray sent = QJsonDocument::fromJson(f.value(QStringLiteral("data")).toUtf8()).array();
            for (const QJsonValue &v : sent) {
                const QJsonObject item = v.toObject();
                const QString sn = item.value(QStringLiteral("ClassmateClientSn")).toString();
                for (qsizetype i = 0; i < stored.size(); ++i) {
                    // toObject returns a copy, so the changes take effect only through the write
                    // back to stored[i] at the end of the loop.
                    QJsonObject e = stored.at(i).toObject();
                    // A serial that matches no stored classmate is ignored; the submit never adds
                    // classmates.
                    if (e.value(QStringLiteral("classmateClientSn")).toString() != sn)
                        continue;
                    const QString cond = item.value(QStringLiteral("ClassmateConditionRating")).toString();
                    // Skipping empty parts removes the outer commas: ",B,S2,S2C,S4,S4S," gives B,
                    // S2, S2C, S4, S4S, with B as the value.
                    QStringList parts = cond.split(QLatin1Char(','), Qt::SkipEmptyParts);
                    const QString value = parts.value(0);
                    QStringList problems;
                    // Only two-character codes become subs, so S2 and S4 are kept, and S2C and S4S
                    // survive only in the raw string stored below.
                    for (const QString &p : parts.mid(1))
                        if (p.size() == 2)
                            problems << p;
                    e[QStringLiteral("classmateCondition")] = answer(value, problems);
                    e[QStringLiteral("classmateConditionRating")] = cond;
                    // answerFromString strips a trailing comma but not a leading one, which would
                    // make the value empty. ",B,P3,P7," becomes "B,P3,P7," and parses to B with P3
                    // and P7.
                    QString perf = item.value(QStringLiteral("ClassmatePerformanceRating")).toString();
                    if (perf.startsWith(QLatin1Char(',')))
                        perf.remove(0, 1);
                    e[QStringLiteral("classmatePerformance")] = answerFromString(perf);
                    stored[i] = e;
                }
            }
            c.rating[QStringLiteral("classmateRating")] = stored;
        });
    classmate.check = [](const ReceivedFields &f, const Fixtures &) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(f.value(QStringLiteral("data")).toUtf8(), &error);
        // Text that fails to parse gives a null document, so broken JSON and a JSON object both
        // end here. An empty array passes.
        if (!doc.isArray())
            return QStringLiteral("data is not a JSON array");
        for (const QJsonValue &v : doc.array()) {
            // An item that is not an object yields no keys and fails the count. The serial must be
            // a string, because toString in the handler gives an empty string for a number and
            // would match no classmate.
            const QStringList keys = v.toObject().keys();
            if (keys.size() != 3 || !v.toObject().value(QStringLiteral("ClassmateClientSn")).isString())
                return QStringLiteral("a data item is not the three classmate members");
        }
        return QString();
    };
    routes.add(classmate);

    // This route adds no check of its own: the two texts may be empty and the flag is limited to
    // the two words below.
    FieldSpec contact(QStringLiteral("IsContactClient"), FieldSpec::OneOf);
    contact.allowed = {QStringLiteral("true"), QStringLiteral("false")};
    routes.add(submitRoute(prefix, "SetSessionRating",
                           {FieldSpec(QStringLiteral("Suggestion"), FieldSpec::MaybeEmpty),
                            FieldSpec(QStringLiteral("Compliment"), FieldSpec::MaybeEmpty), contact},
                           book, [](RatingBook::RatedClass &c, const ReceivedFields &f) {
                               c.rating[QStringLiteral("suggestion")] = f.value(QStringLiteral("Suggestion"));
                               c.rating[QStringLiteral("compliment")] = f.value(QStringLiteral("Compliment"));
                               // Turns the word into a JSON boolean, matching the type the
                               // fixtures use.
                               c.rating[QStringLiteral("isContactClient")] =
                                   f.value(QStringLiteral("IsContactClient")) == QLatin1String("true");
                           }));
}

// Control routes for tests, which change the book directly. They do not pass through faultOr, so a
// fault cannot block its own removal.
void addRatingTestRoutes(HttpHost *http, RatingBook *book)
{
    http->addExactRoute(QStringLiteral("/_test/ratings/reset"),
                        [book](const HttpRequest &, const HttpRespond &respond) {
                            // Drops submitted ratings, favourites and faults together; the next
                            // request that reads the classes rebuilds the fixtures.
                            book->reset();
                            respond(HttpReply::text(200, "ok\n"));
                        });
    http->addExactRoute(QStringLiteral("/_test/ratings/fault"),
                        [book](const HttpRequest &request, const HttpRespond &respond) {
                            const QString endpoint = request.query.queryItemValue(QStringLiteral("endpoint"));
                            const QString kind = request.query.queryItemValue(QStringLiteral("kind"));
                            // "none" removes the endpoint's fault; another kind replaces the
                            // previous one and stays for every later request until it is removed
                            // or the book is reset.
                            if (kind == QLatin1String("none"))
                                book->faults.remove(endpoint);
                            else
                                book->faults.insert(endpoint, kind);
                            respond(HttpReply::text(200, "ok\n"));
                        });
}
