// What the lesson lists share: the booking base, the seven-day list, start times, the member's
// credentials as query values, the credit-points rule and the page hooks.
#include "features/lessons/LessonsController.h"

#include "core/KavantConstants.h"
#include "core/util/JsonFactory.h"
#include "core/util/JsonReader.h"
#include "features/member/MemberController.h"

#include "widgets/LayoutScale.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLocale>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScroller>
#include <QVBoxLayout>

LessonsController::LessonsController(AppContext &context, AppShell &shell, MemberController &member,
                                     ClassroomController &classroom, LumoraControls &controls,
                                     PageControls &pageControls)
    : QObject(&context.root), clock([] { return QDateTime::currentMSecsSinceEpoch(); }), m_classroom(classroom),
      m_ctx(context), m_shell(shell), m_member(member), ui(controls), pageUi(pageControls)
{
    wireContentPages();
    PageNeighbours &n = m_ctx.neighbours;
    n.setSession1ToMListData = [this] { setSession1ToMListData(); };
    n.setStudyPlanDateList = [this] { setStudyPlanDateList(); };
    n.setSessionSpecialDateListData = [this] { setSessionSpecialDateListData(); };
    n.sendZestraSessionReseveDataForImage = [this] { sendZestraSessionReseveDataForImage(); };
    // The shell's swipes and arrows on the library's grids.
    n.gotoNextCategoryPage = [this](bool next) { gotoNextCategoryPage(next); };
    n.gotoNextVideoThumbNailPage = [this](bool next) { gotoNextVideoThumbNailPage(next); };
    // The page switch sends the branded grid's request itself; its reply comes here.
    if (HttpService *list = m_ctx.requests.zestraSession1ToMListService) {
        connect(list, &RequestObject::result, this, [this](const QString &text, quint64) {
            if (m_ctx.nav.curSelectedProduct == KavantConstants::PRODUCT_ZESTRA_SESSION_ORDER_1TOM)
                setZestraSession1ToMListData(text);
        });
        connect(list, &RequestObject::fault, this,
                [this](const HttpFault &f, quint64) { m_shell.handleHttpServiceFault(f); });
    }
}

LessonsController::~LessonsController() = default;

QString LessonsController::bookingBase()
{
    return QStringLiteral("http://") + KavantConstants::LUMORA_BOOKING_API_HOST;
}

QJsonArray LessonsController::buildDayList(qint64 nowMs)
{
    QJsonArray days;
    const QLocale english(QLocale::English);
    for (int i = 0; i < 7; ++i) {
        // Each day is 24 h after the one before, not the next calendar date.
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(nowMs + i * DAY_MS);
        const QString date = t.toString(QStringLiteral("yyyy/MM/dd"));
        const QString time = t.toString(QStringLiteral("HH:mm"));
        const QStringList ymd = date.split(QLatin1Char('/'));
        QJsonObject day;
        day.insert(QStringLiteral("date"), date);
        day.insert(QStringLiteral("time"), time);
        day.insert(QStringLiteral("fullDateTime"), QString(date + QLatin1Char(' ') + time));
        day.insert(QStringLiteral("monthDayTime"),
                   QString(ymd[1] + QLatin1Char('/') + ymd[2] + QLatin1Char(' ') + time));
        day.insert(QStringLiteral("monthDay"), QString(ymd[1] + QLatin1Char('/') + ymd[2]));
        day.insert(QStringLiteral("searchDate"),
                   QString(ymd[0] + QLatin1Char('-') + ymd[1] + QLatin1Char('-') + ymd[2]));
        day.insert(QStringLiteral("sn"),
                   QString(ymd[0] + ymd[1] + ymd[2] + t.toString(QStringLiteral("HH"))));
        day.insert(QStringLiteral("hour"), t.toString(QStringLiteral("HH")));
        day.insert(QStringLiteral("displayDate"), english.toString(t, QStringLiteral("MMMM, dd ddd")));
        day.insert(QStringLiteral("displayTitleDate"),
                   english.toString(t, QStringLiteral("dddd, MMMM dd yyyy")));
        days.append(day);
    }
    return days;
}

bool LessonsController::splitStartTime(QJsonObject &record, const QString &startTime)
{
    const QString trimmed = startTime.trimmed();
    const int blank = trimmed.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return false;
    const QString date = trimmed.left(blank);
    const QString time = trimmed.mid(blank + 1).trimmed();
    const QStringList ymd = date.split(QLatin1Char('/'));
    const QStringList hm = time.split(QLatin1Char(':'));
    if (ymd.size() != 3 || hm.size() < 2)
        return false;
    bool ok[5] = {};
    const int y = ymd[0].toInt(&ok[0]), mo = ymd[1].toInt(&ok[1]), d = ymd[2].toInt(&ok[2]);
    const int h = hm[0].toInt(&ok[3]), mi = hm[1].toInt(&ok[4]);
    for (bool b : ok)
        if (!b)
            return false;
    const QDateTime start(QDate(y, mo, d), QTime(h, mi));
    if (!start.isValid())
        return false;
    record.insert(QStringLiteral("date"), date);
    record.insert(QStringLiteral("time"), time);
    record.insert(QStringLiteral("fullDateTime"), trimmed);
    record.insert(QStringLiteral("monthDayTime"),
                  QString(ymd[1] + QLatin1Char('/') + ymd[2] + QLatin1Char(' ') + time));
    record.insert(QStringLiteral("monthDay"), QString(ymd[1] + QLatin1Char('/') + ymd[2]));
    record.insert(QStringLiteral("hourMin"), QString(hm[0] + QLatin1Char(':') + hm[1]));
    record.insert(QStringLiteral("hour"), hm[0]);
    record.insert(QStringLiteral("sn"), QString(ymd[0] + ymd[1] + ymd[2] + hm[0]));
    record.insert(QStringLiteral("timeInMills"), double(start.toMSecsSinceEpoch()));
    return true;
}

QJsonArray LessonsController::replyArray(const QString &text)
{
    if (text.trimmed().isEmpty())
        return {};
    const QJsonValue v = JsonFactory::buildArrayFromJSON(text);
    return v.isArray() ? v.toArray() : QJsonArray();
}

bool LessonsController::toShowSessionPoint(int sessionType) const
{
    const QJsonObject &user = m_member.loginUserObj;
    return sessionType == KavantConstants::SESSION_TYPE_1TO1 ||
           (!JsonReader::flag(user, QStringLiteral("ZestraSession")) &&
            !JsonReader::flag(user, QStringLiteral("IsUnlimitProductClient")));
}

QString LessonsController::reservationSessionType() const
{
    using K = KavantConstants;
    switch (m_ctx.nav.curSelectedProduct) {
    case K::PRODUCT_ORDER_1TO1:
        return QStringLiteral("07");
    case K::PRODUCT_ORDER_1TOM:
        return QStringLiteral("%1").arg(m_member.smallClassSessionType, 2, 10, QLatin1Char('0'));
    default:
        return QStringLiteral("99");
    }
}

bool LessonsController::isApiSuccessText(const QString &reply)
{
    // The server may go on after the success word ("预约成功，请准时上课"); a text that also
    // names a failure is none.
    static const QRegularExpression success(QStringLiteral("^(预约|取消)?成功"));
    const QString t = reply.trimmed();
    return success.match(t).hasMatch() && !t.contains(QStringLiteral("失败")) &&
           !t.contains(QStringLiteral("不成功"));
}

HttpParams LessonsController::credentials() const
{
    return {{QStringLiteral("Email"), m_member.memberUsername},
            {QStringLiteral("Password"), m_member.memberPassword},
            {QStringLiteral("WebSite"), m_ctx.device.siteName}};
}

QString LessonsController::clientSnText() const
{
    const QJsonValue sn = m_member.loginUserObj.value(QStringLiteral("ClientSn"));
    return JsonReader::text(sn);
}

QString LessonsController::text(const char *key, const char *fallback) const
{
    const QString t = m_shell.bundleText(QString::fromLatin1(key));
    return t.isEmpty() ? QString::fromUtf8(fallback) : t;
}

void LessonsController::sendRequest(RequestObject *request, QString &urlField, const QString &url,
                                    const HttpParams &params,
                                    const std::function<void(const QString &)> &onResult,
                                    const std::function<void(const HttpFault &)> &onFault)
{
    if (!request || KavantConstants::MOBILE_STAND_ALONE_MODE) {
        m_shell.removeSpinner();
        return;
    }
    urlField = url;
    request->send(
        params, [onResult](const QString &t) { onResult(t); },
        [this, onFault](const HttpFault &f) {
            m_shell.handleHttpServiceFault(f);
            if (onFault)
                onFault(f);
        });
}

void LessonsController::buildDayListPage(QWidget *page, const QString &chipsName, const QString &name,
                                         QWidget *&chips, QWidget *&list)
{
    auto *v = qobject_cast<QVBoxLayout *>(page->layout());
    if (!v)
        v = new QVBoxLayout(page);
    auto *days = new QScrollArea(page);
    days->setObjectName(chipsName + QStringLiteral("Scroller"));
    days->setWidgetResizable(true);
    days->setFrameShape(QFrame::NoFrame);
    days->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    days->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    days->setFixedHeight(qRound(56 * LayoutScale::dpiRate));
    QScroller::grabGesture(days->viewport(), QScroller::LeftMouseButtonGesture);
    chips = new QWidget;
    chips->setObjectName(chipsName);
    auto *row = new QHBoxLayout(chips);
    row->setContentsMargins(0, 0, 0, 0);
    days->setWidget(chips);
    v->insertWidget(0, days);
    days->show();

    auto *rows = new QScrollArea(page);
    rows->setObjectName(name + QStringLiteral("Scroller"));
    rows->setWidgetResizable(true);
    rows->setFrameShape(QFrame::NoFrame);
    rows->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScroller::grabGesture(rows->viewport(), QScroller::LeftMouseButtonGesture);
    list = new QWidget;
    list->setObjectName(name);
    auto *column = new QVBoxLayout(list);
    column->setSpacing(qRound(8 * LayoutScale::dpiRate));
    column->addStretch(1);
    rows->setWidget(list);
    v->insertWidget(1, rows, 10);
    rows->show();
}
