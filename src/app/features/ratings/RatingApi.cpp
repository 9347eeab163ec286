/*
 * Builds the URLs of the rating requests, picks the request object and endpoint name for a form
 * page, and judges the replies. A caller takes a query from one of the query methods, which all
 * pass through withMember(), and hands it to send() with the matching request object and endpoint
 * name. Encoding happens while the query is built, because url() joins the parts as they come. The
 * object keeps a reference to the shared requests, so these must outlive it.
 */
#include "features/ratings/RatingApi.h"

#include "core/KavantConstants.h"
#include "core/net/HttpRequestObjects.h"
#include "core/util/JsonFactory.h"
#include "core/util/JsonReader.h"
#include "features/ratings/AppraisalDetail.h"

RatingApi::RatingApi(HttpRequestObjects &requests, std::function<QString()> clientSn,
                     std::function<qint64()> clock)
    : m_requests(requests), m_clientSn(std::move(clientSn)), m_clock(std::move(clock))
{
}

// Works on the UTF-8 bytes, so the result is plain ASCII and fromLatin1() loses nothing. A space
// becomes %20, not "+": "a b&c" gives "a%20b%26c".
QString RatingApi::componentEncode(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toPercentEncoding("!~*'()"));
}

QString RatingApi::url(const QString &endpoint, const Query &query)
{
    QString out =
        QStringLiteral("http://") + KavantConstants::LUMORA_APPRAISAL_API_HOST + QLatin1Char('/') + endpoint;
    // The first pair gets "?", later ones "&"; an empty query leaves the bare endpoint. Nothing is
    // encoded here, so a raw "&" in a value would split it.
    for (qsizetype i = 0; i < query.size(); ++i)
        out += (i == 0 ? QLatin1Char('?') : QLatin1Char('&')) + query.at(i).first + QLatin1Char('=') +
               query.at(i).second;
    return out;
}

bool RatingApi::isSuccess(const QString &replyText, QJsonObject *reply)
{
    bool ok = false;
    const QJsonValue v = JsonFactory::buildObjectFromJson(replyText, &ok);
    if (!ok || !v.isObject())
        return false;
    // Filled before the code is checked, so the caller can read an error reply too; text that is
    // no JSON object leaves it untouched.
    if (reply)
        *reply = v.toObject();
    // The type counts: the number 0 is refused, as is a missing code.
    const QJsonValue code = v.toObject().value(QStringLiteral("errorCode"));
    return code.isString() && code.toString() == QLatin1String("0000");
}

QString RatingApi::classmateData(const QList<const ClassmateInfo *> &classmates)
{
    // Written by the ordered writer: the members in the order the API reads them, no blanks,
    // and a serial or answer holding a quote cannot break out of its text.
    QStringList items;
    // Both ratings are wrapped in commas: an answer "3" is written ",3,", an empty one ",,". An
    // empty list yields "[]".
    for (const ClassmateInfo *c : classmates)
        items << JsonFactory::orderedJsonObject(QList<QPair<QString, QJsonValue>>{
            {QStringLiteral("ClassmateClientSn"), QJsonValue(c->sn)},
            {QStringLiteral("ClassmateConditionRating"),
             QJsonValue(QLatin1Char(',') + c->computerRadioOption.getReturnStr() + QLatin1Char(','))},
            {QStringLiteral("ClassmatePerformanceRating"),
             QJsonValue(QLatin1Char(',') + c->performanceRadioOption.getReturnStr() + QLatin1Char(','))}});
    return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Puts clientSn in front of the given pairs. The callback is asked on each call, so a query
// carries the member of that moment; without a callback the value is empty.
RatingApi::Query RatingApi::withMember(const Query &rest) const
{
    Query q{{QStringLiteral("clientSn"), componentEncode(m_clientSn ? m_clientSn() : QString())}};
    q += rest;
    return q;
}

RatingApi::Query RatingApi::classListQuery() const
{
    return withMember({{QStringLiteral("pageSize"), QStringLiteral("100")},
                       {QStringLiteral("pageIndex"), QStringLiteral("1")},
                       {QStringLiteral("startDate"), AppraisalDetail::getDateStrBeforeSixDay(m_clock())}});
}

// Serials come from replies: encoded, so that one holding "&" or "#" cannot add or cut a
// parameter (digits stay as they are).
RatingApi::Query RatingApi::classRatingQuery(const QString &sessionSn) const
{
    return withMember({{QStringLiteral("sessionSn"), componentEncode(sessionSn)}});
}

RatingApi::Query RatingApi::favoriteQuery(const QString &consultantSn, bool add) const
{
    return withMember({{QStringLiteral("consultantSn"), componentEncode(consultantSn)},
                       {QStringLiteral("setType"), add ? QStringLiteral("1") : QStringLiteral("0")}});
}

// The comma is added before encoding and so travels as %2C: a tree that returns "3" goes out as
// "3%2C".
static QString treeAnswer(const RadioOption &tree)
{
    return RatingApi::componentEncode(tree.getReturnStr() + QLatin1Char(','));
}

RatingApi::Query RatingApi::consultantQuery(const AppraisalDetail &d) const
{
    return withMember({{QStringLiteral("sessionSn"), componentEncode(d.sn)},
                       {QStringLiteral("ConsultantRating"), QString::number(d.consultantRating)},
                       {QStringLiteral("SpeedRating"), QString::number(d.speedRating)},
                       {QStringLiteral("DistributionRating"), treeAnswer(d.timeAssignRadioOption)},
                       {QStringLiteral("SkillRating"), treeAnswer(d.skillRadioOption)},
                       {QStringLiteral("BehaviorRating"), treeAnswer(d.behaviorRadioOption)}});
}

RatingApi::Query RatingApi::materialQuery(const AppraisalDetail &d) const
{
    // Unlike the tree answers of the other pages, the requirement goes without a trailing comma.
    // The ratings are plain integers, which encoding would not change.
    return withMember(
        {{QStringLiteral("sessionSn"), componentEncode(d.sn)},
         {QStringLiteral("MaterialRating"), QString::number(d.materialRating)},
         {QStringLiteral("DifficultyRating"), QString::number(d.difficultyRating)},
         {QStringLiteral("RequirementRating"), componentEncode(d.requirementRadioOption.getReturnStr())}});
}

RatingApi::Query RatingApi::connectionQuery(const AppraisalDetail &d) const
{
    return withMember({{QStringLiteral("sessionSn"), componentEncode(d.sn)},
                       {QStringLiteral("OverallRating"), QString::number(d.overallRating)},
                       {QStringLiteral("ConnectionRating"), treeAnswer(d.connectionRadioOption)}});
}

RatingApi::Query RatingApi::classmateQuery(const AppraisalDetail &d) const
{
    // Borrowed pointers, used only to write the text before this method returns; the detail keeps
    // the classmates.
    QList<const ClassmateInfo *> list;
    for (const auto &c : d.classmateInfo)
        list << c.get();
    // The JSON text is encoded as a whole, so its quotes, commas and brackets travel as %XX.
    return withMember({{QStringLiteral("sessionSn"), componentEncode(d.sn)},
                       {QStringLiteral("data"), componentEncode(classmateData(list))}});
}

RatingApi::Query RatingApi::sessionQuery(const QString &sessionSn, const QString &suggestion,
                                         const QString &compliment, bool contact) const
{
    return withMember(
        {{QStringLiteral("sessionSn"), componentEncode(sessionSn)},
         {QStringLiteral("Suggestion"), componentEncode(suggestion)},
         {QStringLiteral("Compliment"), componentEncode(compliment)},
         {QStringLiteral("IsContactClient"), contact ? QStringLiteral("true") : QStringLiteral("false")}});
}

RequestObject *RatingApi::classList() const
{
    return m_requests.getAppraisalListService;
}

RequestObject *RatingApi::classRating() const
{
    return m_requests.getAppraisalDetailService;
}

RequestObject *RatingApi::favorite() const
{
    return m_requests.setConsulFavoriteService;
}

// Gives nullptr for a page id outside these five; send() dereferences its request, so check the
// result first. Keep the cases in step with submitEndpoint(), which names the endpoint for the
// same page.
RequestObject *RatingApi::submit(int page) const
{
    switch (page) {
    case AppraisalDetail::PAGE_CONSULT:
        return m_requests.sendConsultantRatingService;
    case AppraisalDetail::PAGE_LESSON_PLAN:
        return m_requests.sendMaterialRatingService;
    case AppraisalDetail::PAGE_CONNECTION:
        return m_requests.sendConnectionRatingService;
    case AppraisalDetail::PAGE_CLASSMATE:
        return m_requests.sendClassmateRatingService;
    case AppraisalDetail::PAGE_COMMENT:
        return m_requests.sendSessionRatingService;
    default:
        return nullptr;
    }
}

QString RatingApi::submitEndpoint(int page)
{
    switch (page) {
    case AppraisalDetail::PAGE_CONSULT:
        return QStringLiteral("SetConsultantRating");
    case AppraisalDetail::PAGE_LESSON_PLAN:
        return QStringLiteral("SetMaterialRating");
    case AppraisalDetail::PAGE_CONNECTION:
        return QStringLiteral("SetConnectionRating");
    case AppraisalDetail::PAGE_CLASSMATE:
        return QStringLiteral("SetClassmateRating");
    case AppraisalDetail::PAGE_COMMENT:
        return QStringLiteral("SetSessionRating");
    default:
        return {};
    }
}

quint64 RatingApi::send(RequestObject *request, const QString &endpoint, const Query &query) const
{
    // The request object is shared and reused, so its URL has to be set anew before each sending.
    request->setUrl(url(endpoint, query));
    return request->send();
}
