// The class review: the months with attended classes as chips, the classes of the chosen month
// that have begun, and the recording of one of them through the playback entry.
#include "features/lessons/ClassReview.h"

#include "core/KavantConstants.h"
#include "core/net/ConfiguredHosts.h"
#include "core/util/DateUtil.h"
#include "core/util/JsonFactory.h"
#include "core/util/JsonReader.h"
#include "features/lessons/ContentWidgets.h"
#include "features/lessons/RemoteMedia.h"
#include "features/member/MemberController.h"
#include "widgets/LayoutScale.h"
#include "widgets/LumoraControls.h"

#include <QDateTime>
#include <QTimeZone>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScroller>
#include <QVBoxLayout>

namespace {

// Drives the review page through three requests that lead into one another: the months, the
// classes of one month, the address of one recording. The first two replies fill JSON arrays from
// which the widgets are drawn; month chips are rebuilt, class rows are kept and reused. A tap on a
// chip starts the second request, a tap on a row's play button the third, which ends in the
// recordingWanted signal. Three counters, one per request, tell a late reply from the newest. The
// page is built on first use, so ensureReviewPage must run before chips or rows are touched.
int px(double v)
{
    return qMax(1, qRound(v * LayoutScale::dpiRate));
}

// The instant of a JSON date text "/Date(ms[+-zone])/"; the zone is dropped.
std::optional<QDateTime> classDay(const QString &text)
{
    // The shared parser goes first; the code below it runs only when that gives no valid instant.
    std::optional<QDateTime> day = DateUtil::parseJSONUnixTickDateToDate(text);
    if (day && day->isValid())
        return day;
    // A zone written with a minus sign after the milliseconds.
    const qsizetype open = text.indexOf(QLatin1Char('('));
    const qsizetype close = text.indexOf(QLatin1Char(')'));
    if (open < 0 || close <= open)
        return std::nullopt;
    QString ticks = text.mid(open + 1, close - open - 1);
    // The search starts at index 1 so that the sign of a negative tick count is not taken for the
    // zone. "-86400000-0500" is cut at the second minus and leaves -86400000.
    const qsizetype minus = ticks.indexOf(QLatin1Char('-'), 1);
    if (minus < 0)
        return std::nullopt;
    ticks.truncate(minus);
    bool ok = false;
    const qint64 ms = ticks.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
}

} // namespace

ClassReview::ClassReview(LessonRoom &room, QObject *parent) : LessonPiece(room, parent) {}

// Builds the month column and the class column once; lstAttendedClass doubles as the mark that
// they exist. The shell controls are wired before that test, so wireShellControls runs on every
// call.
void ClassReview::ensureReviewPage()
{
    wireShellControls();
    if (lstAttendedClass)
        return;
    QWidget *page = ui.vboxClassReview;
    auto *v = qobject_cast<QVBoxLayout *>(page->layout());
    if (!v)
        v = new QVBoxLayout(page);
    auto *body = new QWidget(page);
    body->setObjectName(QStringLiteral("classReviewBody"));
    auto *h = new QHBoxLayout(body);
    h->setContentsMargins(0, 0, 0, 0);
    auto *months = new QScrollArea(body);
    months->setObjectName(QStringLiteral("lstClassReviewTimeScroller"));
    months->setWidgetResizable(true);
    months->setFrameShape(QFrame::NoFrame);
    months->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    months->setFixedWidth(px(130));
    QScroller::grabGesture(months->viewport(), QScroller::LeftMouseButtonGesture);
    lstClassReviewTime = new QWidget;
    lstClassReviewTime->setObjectName(QStringLiteral("lstClassReviewTime"));
    auto *chips = new QVBoxLayout(lstClassReviewTime);
    chips->setContentsMargins(0, 0, 0, 0);
    // The scroll area takes ownership of the widget here, which is why it was made without a
    // parent. Its layout is set beforehand, as QScrollArea requires for the content to be visible.
    months->setWidget(lstClassReviewTime);
    auto *rows = new QScrollArea(body);
    rows->setObjectName(QStringLiteral("lstAttendedClassScroller"));
    rows->setWidgetResizable(true);
    rows->setFrameShape(QFrame::NoFrame);
    rows->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScroller::grabGesture(rows->viewport(), QScroller::LeftMouseButtonGesture);
    lstAttendedClass = new QWidget;
    lstAttendedClass->setObjectName(QStringLiteral("lstAttendedClass"));
    auto *column = new QVBoxLayout(lstAttendedClass);
    column->setSpacing(px(8));
    // The stretch keeps a short list at the top. showReviewRows inserts its rows in front of it,
    // so it must stay the last item.
    column->addStretch(1);
    rows->setWidget(lstAttendedClass);
    h->addWidget(months);
    h->addWidget(rows, 1);
    // If the page layout ends in a spacer, the body goes in front of it. With three items of which
    // the last is a spacer, at becomes 2; otherwise the body is appended.
    int at = v->count();
    if (at > 0 && v->itemAt(at - 1)->spacerItem())
        --at;
    v->insertWidget(at, body, 10);
    // The page may already be on screen, and a child added then is not visible at once without
    // this call.
    body->show();
}

// Starts the review: empties the chips, then asks for the months. Either outcome of the request
// emits reviewMonthsShown, even a reply that is dropped as outdated.
void ClassReview::getClassReviewDateList()
{
    ensureReviewPage();
    classReviewDateList = {};
    // Filling from an empty array removes the old chips. No chip is left to tap, hence the empty
    // handler and the selection of -1.
    fillDayChips(lstClassReviewTime, QStringLiteral("lstClassReviewTime_"), classReviewDateList, -1, [](int) {});
    // The reply handler keeps this number by value. If the list is asked for again before the
    // reply arrives, the counter has moved on and the older reply is not applied.
    const quint64 request = ++m_reviewMonthsRequest;
    sendRequest(m_ctx.requests.attendedClassDateService, m_ctx.urls.classReviewServiceURL,
                KavantConstants::LUMORA_VIDEO_REVIEW_HOST + QStringLiteral("/VideoRecordingAPP/GetAttendClassDateList"),
                {{QStringLiteral("ClientSn"), clientSnText()}, {QStringLiteral("BrandId"), QStringLiteral("2")}},
                [this, request](const QString &reply) {
                    if (request == m_reviewMonthsRequest)
                        setClassReviewDateList(reply);
                    Q_EMIT reviewMonthsShown();
                },
                [this](const HttpFault &) { Q_EMIT reviewMonthsShown(); });
}

void ClassReview::setClassReviewDateList(const QString &reply)
{
    ensureReviewPage();
    const QJsonObject o = JsonFactory::buildObjectFromJson(reply).toObject();
    const QJsonArray months = o.value(QStringLiteral("ClassDateList")).toArray();
    // Without months no class request follows, so the spinner has to be removed here instead of in
    // setClassDetailByMonth.
    if (months.isEmpty()) {
        m_shell.removeSpinner();
        m_shell.info(text("lblReviewNone", "You have no attended classes to review yet."));
        return;
    }
    classReviewDateList = {};
    for (const QJsonValue &m : months) {
        const QString yearMonth = JsonReader::text(m);
        // "2024/03" gives year "2024" and month "03". Without a slash the index is -1, for which
        // left() returns the whole text, so the year holds everything and the month is empty.
        const int slash = yearMonth.indexOf(QLatin1Char('/'));
        classReviewDateList.append(QJsonObject{{QStringLiteral("yearMonth"), yearMonth},
                                               {QStringLiteral("year"), yearMonth.left(slash)},
                                               {QStringLiteral("month"), slash < 0 ? QString() : yearMonth.mid(slash + 1)}});
    }
    curSelectedClassReviewMonth = classReviewDateList.first().toObject();
    fillDayChips(lstClassReviewTime, QStringLiteral("lstClassReviewTime_"), classReviewDateList, 0,
                 [this](int i) { getClassDetailByMonth(i); }, QStringLiteral("yearMonth"));
    // Checking a chip in fillDayChips does not run its tap handler, so the classes of the first
    // month are asked for here.
    getClassDetailByMonth(0);
}

QString ClassReview::getMonthBeginDate(const QJsonObject &chip)
{
    return JsonReader::text(chip, QStringLiteral("year")) + QLatin1Char('/') +
           JsonReader::text(chip, QStringLiteral("month")) + QStringLiteral("/01 00:00:00");
}

QString ClassReview::getMonthEndDate(const QJsonObject &chip)
{
    // The length of the month comes from its year and month as numbers, but the text is built from
    // the chip's own strings. With 29 days for "2024" and "02" the result is "2024/02/29
    // 23:59:59".
    const int days = DateUtil::getDayCount(JsonReader::text(chip, QStringLiteral("year")).toInt(),
                                           JsonReader::text(chip, QStringLiteral("month")).toInt());
    return JsonReader::text(chip, QStringLiteral("year")) + QLatin1Char('/') +
           JsonReader::text(chip, QStringLiteral("month")) + QLatin1Char('/') + QString::number(days) +
           QStringLiteral(" 23:59:59");
}

// Loads the classes of one chip. The index is checked against the current list, and an index
// outside it changes nothing, not even the spinner.
void ClassReview::getClassDetailByMonth(int monthIndex)
{
    if (monthIndex < 0 || monthIndex >= classReviewDateList.size())
        return;
    const QJsonObject chip = classReviewDateList[monthIndex].toObject();
    m_shell.showSpinner();
    // The rows of the previous month are hidden before the request goes out, so they never stand
    // under the newly chosen chip while the reply is awaited.
    attendedClassList = {};
    showReviewRows();
    const quint64 request = ++m_reviewClassesRequest;
    sendRequest(m_ctx.requests.attendedClassDetailByMonthService, m_ctx.urls.classReviewServiceURL,
                KavantConstants::LUMORA_VIDEO_REVIEW_HOST + QStringLiteral("/VideoRecordingAPP/GetVideoRecord"),
                {{QStringLiteral("ClientSn"), clientSnText()},
                 {QStringLiteral("BrandId"), QStringLiteral("2")},
                 {QStringLiteral("startDate"), getMonthBeginDate(chip)},
                 {QStringLiteral("endDate"), getMonthEndDate(chip)}},
                [this, request](const QString &reply) {
                    // The classes of a month no longer chosen are dropped.
                    if (request == m_reviewClassesRequest)
                        setClassDetailByMonth(reply);
                    Q_EMIT reviewClassesShown();
                },
                [this](const HttpFault &) { Q_EMIT reviewClassesShown(); });
}

// Turns the reply into display rows, leaving out classes that have not begun, and then reveals the
// page. The list is rebuilt from empty, so a reply replaces the earlier rows and never adds to
// them.
void ClassReview::setClassDetailByMonth(const QString &reply)
{
    ensureReviewPage();
    attendedClassList = {};
    const QJsonObject o = JsonFactory::buildObjectFromJson(reply).toObject();
    const qint64 nowSeconds = now() / 1000;
    for (const QJsonValue &v : o.value(QStringLiteral("VideoInfo")).toArray()) {
        const QJsonObject c = v.toObject();
        const std::optional<QDateTime> day = classDay(JsonReader::text(c, QStringLiteral("ClassAtendDate")));
        const QStringList hm = JsonReader::text(c, QStringLiteral("ClassStartTime")).split(QLatin1Char(':'));
        bool okH = false, okM = false;
        // value() returns an empty string past the end of the list, so a start time without a
        // colon fails the number test instead of reading out of range. Further parts, such as
        // seconds, are ignored.
        const int hours = hm.value(0).toInt(&okH);
        const int minutes = hm.value(1).toInt(&okM);
        // A class whose start cannot be worked out is not listed.
        if (!day || !day->isValid() || !okH || !okM)
            continue;
        // The date gives the day's instant and the start time is added to it in seconds: "19:30"
        // adds 19 * 3600 + 30 * 60 = 70200.
        const qint64 start = day->toMSecsSinceEpoch() / 1000 + hours * 3600 + minutes * 60;
        // A class starting in this very second is still left out; it appears one second later.
        if (nowSeconds <= start)
            continue;
        QJsonObject row;
        row.insert(QStringLiteral("ClassAtendDate"), day->toLocalTime().toString(QStringLiteral("yyyy/MM/dd")));
        // The values keep their JSON types. A field missing from the reply is undefined, and
        // inserting undefined leaves the key out of the row.
        for (const char *k : {"ClassStartTime", "ClassEndTime", "Title", "ConsultantName", "Level", "ClassStatus",
                              "IsJoinNet", "SessionSn", "VideoBrand"})
            row.insert(QLatin1String(k), c.value(QLatin1String(k)));
        // These two keys change their spelling here. getAttendedClassURL and hasRecording read the
        // lower-case forms, so all three places must agree.
        row.insert(QStringLiteral("mateialSn"), c.value(QStringLiteral("MateialSn")));
        row.insert(QStringLiteral("fileSn"), c.value(QStringLiteral("FileSn")));
        attendedClassList.append(row);
    }
    showReviewRows();
    m_shell.removeSpinner();
    ui.vboxClassReview->show();
    ui.btnGoTest->show();
}

// Matches the row widgets to attendedClassList. Widgets are created when there are too few and
// hidden when there are too many, never deleted: after a month of five classes, a month of two
// fills two rows and hides three.
void ClassReview::showReviewRows()
{
    auto *list = qobject_cast<QVBoxLayout *>(lstAttendedClass->layout());
    while (reviewRows.size() < attendedClassList.size()) {
        auto *row = new ClassReviewDetailItemRenderer(lstAttendedClass);
        // Connected once, when the row is created, so reuse does not add a second connection. The
        // signal carries the data the row holds at the time of the tap, not the data it was
        // created for.
        connect(row, &ClassReviewDetailItemRenderer::playClicked, this, [this](const QJsonObject &r) {
            if (JsonReader::flag(r, QStringLiteral("IsJoinNet"))) {
                m_shell.info(text("lblUnsupportedJoinnet", "This recording cannot be played on this device."));
                return;
            }
            getAttendedClassURL(r);
        });
        // The count before the append is the new row's position: the first goes to 0 and pushes
        // the stretch to 1, the next goes to 1.
        list->insertWidget(int(reviewRows.size()), row);
        reviewRows.append(row);
    }
    const ClassReviewDetailItemRenderer::Texts texts{text("lblLevel", "LV"), text("lblConsult", "Consultant"),
                                                     text("lblBtnUnClass", "Absent"),
                                                     text("lblShowUpClass", "Attended")};
    for (int i = 0; i < reviewRows.size(); ++i) {
        if (i < attendedClassList.size()) {
            reviewRows[i]->setDetailData(attendedClassList[i].toObject(), texts);
            reviewRows[i]->show();
        } else {
            reviewRows[i]->hide();
        }
    }
}

void ClassReview::getAttendedClassURL(const QJsonObject &row)
{
    // A second tap before the reply makes the first one's reply outdated, so one recording at most
    // is started for the two.
    const quint64 request = ++m_reviewUrlRequest;
    sendRequest(m_ctx.requests.attendedClassURLService, m_ctx.urls.classReviewServiceURL,
                KavantConstants::LUMORA_VIDEO_REVIEW_HOST + QStringLiteral("/VideoRecordingAPP/ViewVideo"),
                {{QStringLiteral("ClientSn"), clientSnText()},
                 {QStringLiteral("SessionSn"), JsonReader::text(row, QStringLiteral("SessionSn"))},
                 {QStringLiteral("mateialSn"), JsonReader::text(row, QStringLiteral("mateialSn"))},
                 {QStringLiteral("fileSn"), JsonReader::text(row, QStringLiteral("fileSn"))},
                 {QStringLiteral("VideoBrand"), JsonReader::text(row, QStringLiteral("VideoBrand"))}},
                [this, request](const QString &reply) {
                    // Only the newest tap plays, and only while the review is still shown.
                    if (request == m_reviewUrlRequest &&
                        m_ctx.nav.curMobilePage == KavantConstants::MOBILE_PAGE_REVIEW_LIST)
                        setAttendedClassURL(reply);
                });
}

QString ClassReview::recordingFileName(const QString &recordingUrl)
{
    const qsizetype q = recordingUrl.indexOf(QLatin1Char('?'));
    // A text without a question mark is searched as if it were all query.
    // "rec?id=4&file_name=a.mp4" gives "a.mp4"; with no file_name pair the result is empty.
    const QString query = q < 0 ? recordingUrl : recordingUrl.mid(q + 1);
    QString name;
    for (const QString &pair : query.split(QLatin1Char('&'))) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        // Only the first equals sign separates name from value, so a value may contain further
        // ones.
        if (eq >= 0 && pair.left(eq) == QLatin1String("file_name"))
            name = pair.mid(eq + 1); // a later pair of the same name wins
    }
    return name;
}

void ClassReview::setAttendedClassURL(const QString &reply)
{
    const QJsonObject o = JsonFactory::buildObjectFromJson(reply).toObject();
    Q_EMIT recordingWanted(recordingFileName(JsonReader::text(o, QStringLiteral("RecordingUrl"))));
}
