#include "booking/ContentRoutes.h"

#include "booking/LessonBook.h"
#include "booking/LessonRoutes.h"
#include "files/DataFiles.h"
#include "fixtures/Fixtures.h"
#include "http/HttpHost.h"
#include "member/CheckedRoute.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <memory>

namespace {

constexpr int reviewClasses = 15;
const QString reviewPrefix = QStringLiteral("/SelectedVideoAPI/VideoRecordingAPP/");

FieldSpec oneOf(const QString &name, const QStringList &allowed)
{
    FieldSpec f(name, FieldSpec::OneOf);
    f.allowed = allowed;
    return f;
}

// One attended class of the month before the service's clock.
struct ReviewClass
{
    QDateTime start;
    QJsonObject row;
    QString fileSn;
};

QString recordingName(int sessionSn, const QString &fileSn)
{
    return QStringLiteral("_recording_room%1_%2_%1").arg(sessionSn).arg(fileSn);
}

// Every second day of the last month, and today one class that has begun and one that has not;
// some without a recording, one of a kind this client does not play, one missed.
QList<ReviewClass> reviewClassesOf(const LessonBook &book, const QString &clientSn)
{
    QList<ReviewClass> out;
    const QJsonObject review = book.config().value(QStringLiteral("review")).toObject();
    if (!review.value(QStringLiteral("members")).toArray().contains(clientSn))
        return out;
    const QJsonArray titles = review.value(QStringLiteral("titles")).toArray();
    const QJsonArray consultants = review.value(QStringLiteral("consultants")).toArray();
    const QDateTime now = book.now();
    const QStringList times{QStringLiteral("19:00"), QStringLiteral("20:30"), QStringLiteral("10:00"),
                            QStringLiteral("14:00")};
    for (int j = -1; j < reviewClasses; ++j) {
        QDateTime start;
        if (j == -1) { // not begun yet: never listed by the client
            start = now.addSecs(90 * 60);
        } else if (j == 0) {
            start = now.addSecs(-60 * 60);
        } else {
            start = QDateTime(now.date().addDays(-2 * j),
                              QTime::fromString(times.at(j % times.size()), QStringLiteral("HH:mm")));
        }
        start.setTime(QTime(start.time().hour(), start.time().minute() / 30 * 30));
        const int n = j + 1;
        const int sessionSn = n % 2 == 0 ? 5001 : 5002;
        const qint64 dayMs = QDateTime(start.date(), QTime(0, 0)).toMSecsSinceEpoch();
        const int offset = start.offsetFromUtc() / 60;
        const QString zone = QStringLiteral("%1%2%3")
                                 .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                                 .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
                                 .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'));
        QJsonValue fileSn = 9000 + n;
        if (n % 5 == 4)
            fileSn = 0;
        else if (n == 10)
            fileSn = QStringLiteral("");
        else if (n == 13)
            fileSn = QStringLiteral("0");
        ReviewClass c;
        c.start = start;
        c.fileSn = fileSn.isDouble() ? QString::number(fileSn.toInt()) : fileSn.toString();
        c.row = QJsonObject{
            {QStringLiteral("ClassAtendDate"),
             QStringLiteral("/Date(%1%2)/").arg(dayMs).arg(n % 2 == 0 ? zone : QString())},
            {QStringLiteral("ClassStartTime"), start.toString(QStringLiteral("HH:mm"))},
            {QStringLiteral("ClassEndTime"), start.addSecs(45 * 60).toString(QStringLiteral("HH:mm"))},
            {QStringLiteral("Title"), titles.at(n % qMax(1, int(titles.size())))},
            {QStringLiteral("ConsultantName"), consultants.at(n % qMax(1, int(consultants.size())))},
            {QStringLiteral("Level"), QString::number(n % 6 + 1)},
            {QStringLiteral("ClassStatus"), n == 7 ? 2 : 1},
            {QStringLiteral("IsJoinNet"), n == 5},
            {QStringLiteral("SessionSn"), sessionSn},
            {QStringLiteral("MateialSn"), QStringLiteral("M1%1").arg(n, 4, 10, QLatin1Char('0'))},
            {QStringLiteral("FileSn"), fileSn},
            {QStringLiteral("VideoBrand"), QStringLiteral("2")}};
        out.append(c);
    }
    return out;
}

QDateTime reviewBound(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^\\d{4}/\\d{1,2}/\\d{1,2} \\d{2}:\\d{2}:\\d{2}$"));
    if (!form.match(text).hasMatch())
        return {};
    return QDateTime::fromString(text, QStringLiteral("yyyy/M/d HH:mm:ss"));
}

void addReviewRoutes(CheckedRoutes &routes, LessonBook *book)
{
    const FieldSpec brand = oneOf(QStringLiteral("BrandId"), {QStringLiteral("2")});

    CheckedRoute months;
    months.path = reviewPrefix + QStringLiteral("GetAttendClassDateList");
    months.rule = FieldRule{{{QStringLiteral("ClientSn"), FieldSpec::Digits}, brand}, true};
    months.answer = answerWithBook(book, [book](const ReceivedFields &f, const Fixtures &fx) {
        QJsonArray list;
        const QList<ReviewClass> classes = reviewClassesOf(*book, f.value(QStringLiteral("ClientSn")));
        const QDateTime now = book->now();
        for (const ReviewClass &c : classes) {
            // Months of attended classes: a class not begun yet may fall in the next month (late
            // on a month's last day), which would come first and hold nothing to review.
            if (c.start > now)
                continue;
            const QString month = c.start.toString(QStringLiteral("yyyy/MM"));
            if (!list.contains(month))
                list.append(month);
        }
        return fx.jsonReply(QJsonObject{{QStringLiteral("ClassDateList"), list}});
    });
    routes.add(months);

    CheckedRoute classes;
    classes.path = reviewPrefix + QStringLiteral("GetVideoRecord");
    classes.rule = FieldRule{{{QStringLiteral("ClientSn"), FieldSpec::Digits},
                              brand,
                              {QStringLiteral("startDate")},
                              {QStringLiteral("endDate")}},
                             true};
    classes.check = [](const ReceivedFields &f, const Fixtures &) {
        for (const char *k : {"startDate", "endDate"}) {
            if (!reviewBound(f.value(QLatin1String(k))).isValid())
                return QStringLiteral("field '%1' is no time written yyyy/MM/dd HH:mm:ss")
                    .arg(QLatin1String(k));
        }
        return QString();
    };
    classes.answer = answerWithBook(book, [book](const ReceivedFields &f, const Fixtures &fx) {
        const QDate from = reviewBound(f.value(QStringLiteral("startDate"))).date();
        const QDate to = reviewBound(f.value(QStringLiteral("endDate"))).date();
        QJsonArray list;
        for (const ReviewClass &c : reviewClassesOf(*book, f.value(QStringLiteral("ClientSn")))) {
            if (c.start.date() >= from && c.start.date() <= to)
                list.append(c.row);
        }
        return fx.jsonReply(QJsonObject{{QStringLiteral("VideoInfo"), list}});
    });
    routes.add(classes);

    CheckedRoute view;
    view.path = reviewPrefix + QStringLiteral("ViewVideo");
    view.rule = FieldRule{{{QStringLiteral("ClientSn"), FieldSpec::Digits},
                           {QStringLiteral("SessionSn"), FieldSpec::Digits},
                           {QStringLiteral("mateialSn")},
                           {QStringLiteral("fileSn"), FieldSpec::Digits},
                           {QStringLiteral("VideoBrand")}},
                          true};
    view.answer = answerWithBook(book, [book](const ReceivedFields &f, const Fixtures &fx) {
        for (const ReviewClass &c : reviewClassesOf(*book, f.value(QStringLiteral("ClientSn")))) {
            const QString sessionSn = QString::number(c.row.value(QStringLiteral("SessionSn")).toInt());
            if (c.fileSn != f.value(QStringLiteral("fileSn")) || c.fileSn.toInt() == 0 ||
                sessionSn != f.value(QStringLiteral("SessionSn")) ||
                c.row.value(QStringLiteral("MateialSn")).toString() != f.value(QStringLiteral("mateialSn")))
                continue;
            const QString name = recordingName(sessionSn.toInt(), c.fileSn);
            // The file name comes first in some addresses and last in others.
            const QString url =
                c.fileSn.toInt() % 2 == 0
                    ? QStringLiteral("http://{{HOST}}/kavant/index.html?file_name=%1&session=%2")
                          .arg(name, sessionSn)
                    : QStringLiteral("http://{{HOST}}/kavant/index.html?session=%2&file_name=%1")
                          .arg(name, sessionSn);
            return fx.jsonReply(QJsonObject{{QStringLiteral("RecordingUrl"), url}});
        }
        return fx.jsonReply(QJsonObject{});
    });
    routes.add(view);
}

QJsonArray libraryVideos(const LessonBook &book, int category)
{
    QJsonArray out;
    const QJsonObject library = book.config().value(QStringLiteral("library")).toObject();
    const QJsonObject c = library.value(QStringLiteral("categories")).toArray().at(category - 1).toObject();
    const QJsonArray consultants = library.value(QStringLiteral("consultants")).toArray();
    const QJsonObject foreign = library.value(QStringLiteral("foreignThumbnail")).toObject();
    const int count = c.value(QStringLiteral("videos")).toInt();
    for (int i = 1; i <= count; ++i) {
        QString thumbnail =
            QStringLiteral("http://{{HOST}}/recording/thumbs/c%1.png").arg(category, 2, 10, QLatin1Char('0'));
        if (foreign.value(QStringLiteral("category")).toInt() == category &&
            foreign.value(QStringLiteral("video")).toInt() == i)
            thumbnail = foreign.value(QStringLiteral("url")).toString();
        const QString name = c.value(QStringLiteral("name")).toString();
        out.append(
            QJsonObject{{QStringLiteral("thumbnail"), thumbnail},
                        {QStringLiteral("title"), QStringLiteral("%1 %2").arg(name).arg(i)},
                        {QStringLiteral("consultName"), consultants.at(i % qMax(1, int(consultants.size())))},
                        {QStringLiteral("intro"), QStringLiteral("%1, part %2: %3")
                                                      .arg(name)
                                                      .arg(i)
                                                      .arg(c.value(QStringLiteral("intro")).toString())},
                        {QStringLiteral("filename"),
                         recordingName(i % 2 == 0 ? 5001 : 5002, QString::number(category * 1000 + i))}});
    }
    return out;
}

void addLibraryRoutes(CheckedRoutes &routes, LessonBook *book)
{
    for (const QString &path : {QStringLiteral("/recording/services/list.ashx"),
                                QStringLiteral("/aspx/videoapi/services/list.ashx")}) {
        CheckedRoute list;
        list.path = path;
        list.rule = FieldRule{{{QStringLiteral("category"), FieldSpec::Digits},
                               oneOf(QStringLiteral("lcid"), {QStringLiteral("2052"), QStringLiteral("1033"),
                                                              QStringLiteral("1028")})},
                              true};
        list.check = [](const ReceivedFields &f, const Fixtures &) {
            const int c = f.value(QStringLiteral("category")).toInt();
            return c >= 1 && c <= 20 ? QString() : QStringLiteral("field 'category' is not from 1 to 20");
        };
        list.answer = answerWithBook(book, [book](const ReceivedFields &f, const Fixtures &fx) {
            return fx.jsonReply(
                QJsonObject{{QStringLiteral("videos"),
                             libraryVideos(*book, f.value(QStringLiteral("category")).toInt())}});
        });
        routes.add(list);
    }
}

void addVocabularyRoute(CheckedRoutes &routes, LessonBook *book)
{
    CheckedRoute vocab;
    vocab.path = QStringLiteral("/smarttv/webapi/vocabulary/1/preview");
    vocab.rule = FieldRule{{{QStringLiteral("materialSn")},
                            {QStringLiteral("clientSn"), FieldSpec::Digits},
                            {QStringLiteral("wordCount"), FieldSpec::Digits},
                            {QStringLiteral("scope"), FieldSpec::Digits},
                            {QStringLiteral("language")},
                            oneOf(QStringLiteral("brandId"), {QStringLiteral("1"), QStringLiteral("2")})},
                           true};
    vocab.answer = answerWithBook(book, [book](const ReceivedFields &f, const Fixtures &fx) {
        const QJsonValue words = book->config()
                                     .value(QStringLiteral("vocabulary"))
                                     .toObject()
                                     .value(f.value(QStringLiteral("materialSn")));
        if (words.isString()) // a material whose preview answers with no text at all
            return HttpReply::text(200, words.toString().toUtf8());
        QJsonArray out;
        const int limit = f.value(QStringLiteral("wordCount")).toInt();
        for (const QJsonValue &w : words.toArray()) {
            if (out.size() < limit)
                out.append(w);
        }
        return fx.jsonReply(out);
    });
    routes.add(vocab);
}

} // namespace

void addContentRoutes(CheckedRoutes &routes, LessonBook *book, const QStringList &roots)
{
    addReviewRoutes(routes, book);
    addLibraryRoutes(routes, book);
    addVocabularyRoute(routes, book);

    // The pictures and sounds the replies name; the generated folder comes after the roots, so an
    // overlay (or a packed file with a sidecar) replaces a generated one.
    auto files =
        std::make_shared<DataFiles>(roots + QStringList{QStringLiteral(LUMORA_SERVICE_GENERATED_DIR)});
    for (const QString &prefix : {QStringLiteral("/lessons/materials/"), QStringLiteral("/recording/thumbs/"),
                                  QStringLiteral("/vocab/audio/")}) {
        routes.http->addPrefixRoute(prefix, [files](const HttpRequest &request, const HttpRespond &respond) {
            if (request.method != "GET" && request.method != "HEAD") {
                respond(HttpReply::text(405, "Method Not Allowed\n"));
                return;
            }
            respond(files->replyFor(request.path));
        });
    }
}
