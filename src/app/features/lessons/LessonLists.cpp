// What the lesson lists share: the booking base, the seven-day list, start times, the member's
// credentials as query values, the credit-points rule and the page hooks.
#include "features/lessons/LessonPiece.h"

#include "core/KavantConstants.h"
#include "core/net/ConfiguredHosts.h"
#include "core/util/JsonFactory.h"
#include "core/util/JsonReader.h"
#include "features/member/MemberController.h"

#include "widgets/LayoutScale.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScroller>
#include <QVBoxLayout>

// Gives the lesson pages their common base: references to the room's context, shell, member and
// page widgets, and the helpers built on them. A page usually builds its scroll areas and chips
// here, sends a request through sendRequest, and reads the reply with the parsing helpers. Start
// times are split into the same named fields as the entries of the day list, so that both can be
// compared by key. The references are taken from the room and not owned, so the room's parts must
// outlive the piece.
LessonPiece::LessonPiece(LessonRoom &room, QObject *parent)
    : QObject(parent), m_room(room), m_ctx(room.ctx), m_shell(room.shell), m_member(room.member),
      m_classroom(room.classroom), ui(room.ui), pageUi(room.pageUi)
{
}

QString LessonPiece::bookingBase()
{
    return QStringLiteral("http://") + KavantConstants::LUMORA_BOOKING_API_HOST;
}

// Returns seven entries starting with the given moment, each holding its date in several
// ready-made texts. For 18:40 on 5 March 2024, local time, the first has monthDay "03/05",
// searchDate "2024-03-05" and hour "18".
QJsonArray LessonPiece::buildDayList(qint64 nowMs)
{
    QJsonArray days;
    // The display dates use English month and day names whatever the device's language is.
    const QLocale english(QLocale::English);
    for (int i = 0; i < 7; ++i) {
        // Each day is 24 h after the one before, not the next calendar date.
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(nowMs + i * DAY_MS);
        const QString date = t.toString(QStringLiteral("yyyy/MM/dd"));
        const QString time = t.toString(QStringLiteral("HH:mm"));
        // Splitting the formatted date keeps the leading zeros, which the joined texts below rely
        // on.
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
        // Year, month, day and hour in one text, such as "2024030518". splitStartTime builds a key
        // under the same name for a lesson.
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

// Reads "yyyy/MM/dd HH:mm", with seconds allowed, and adds the parts to the record. All checks
// come before the first insert, so when it returns false the record is as it was.
bool LessonPiece::splitStartTime(QJsonObject &record, const QString &startTime)
{
    const QString trimmed = startTime.trimmed();
    const int blank = trimmed.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return false;
    const QString date = trimmed.left(blank);
    // The second trim allows more than one blank between date and time.
    const QString time = trimmed.mid(blank + 1).trimmed();
    const QStringList ymd = date.split(QLatin1Char('/'));
    const QStringList hm = time.split(QLatin1Char(':'));
    if (ymd.size() != 3 || hm.size() < 2)
        return false;
    // One mark for each of the five numbers; a single part that is not a number rejects the whole
    // text.
    bool ok[5] = {};
    const int y = ymd[0].toInt(&ok[0]), mo = ymd[1].toInt(&ok[1]), d = ymd[2].toInt(&ok[2]);
    const int h = hm[0].toInt(&ok[3]), mi = hm[1].toInt(&ok[4]);
    for (bool b : ok)
        if (!b)
            return false;
    // Numbers can be well formed and still name no day: 2024/02/30 passes the tests above and is
    // turned away by isValid. The moment is taken in the device's local time.
    const QDateTime start(QDate(y, mo, d), QTime(h, mi));
    if (!start.isValid())
        return false;
    record.insert(QStringLiteral("date"), date);
    record.insert(QStringLiteral("time"), time);
    record.insert(QStringLiteral("fullDateTime"), trimmed);
    record.insert(QStringLiteral("monthDayTime"),
                  QString(ymd[1] + QLatin1Char('/') + ymd[2] + QLatin1Char(' ') + time));
    record.insert(QStringLiteral("monthDay"), QString(ymd[1] + QLatin1Char('/') + ymd[2]));
    // "18:30:00" gives "18:30" here, while the time field keeps the seconds.
    record.insert(QStringLiteral("hourMin"), QString(hm[0] + QLatin1Char(':') + hm[1]));
    record.insert(QStringLiteral("hour"), hm[0]);
    // The parts are joined as they were written. "2024/03/05 18:30" gives "2024030518", the form
    // used in the day list, which always has two digits for month, day and hour; the input needs
    // leading zeros to match it.
    record.insert(QStringLiteral("sn"), QString(ymd[0] + ymd[1] + ymd[2] + hm[0]));
    // JSON numbers are doubles, which hold whole milliseconds of present-day dates exactly.
    record.insert(QStringLiteral("timeInMills"), double(start.toMSecsSinceEpoch()));
    return true;
}

// Returns an empty array for a blank text and for any JSON that is no array, so callers can loop
// over the result without a test. They cannot tell a reply without entries from an unreadable one.
QJsonArray LessonPiece::replyArray(const QString &text)
{
    if (text.trimmed().isEmpty())
        return {};
    const QJsonValue v = JsonFactory::buildArrayFromJSON(text);
    return v.isArray() ? v.toArray() : QJsonArray();
}

// A one-to-one session always shows its points. Other types show them only when the member has
// neither of the two flags set.
bool LessonPiece::toShowSessionPoint(int sessionType) const
{
    const QJsonObject &user = m_member.loginUserObj;
    return sessionType == KavantConstants::SESSION_TYPE_1TO1 ||
           (!JsonReader::flag(user, QStringLiteral("ZestraSession")) &&
            !JsonReader::flag(user, QStringLiteral("IsUnlimitProductClient")));
}

QString LessonPiece::reservationSessionType() const
{
    using K = KavantConstants;
    switch (m_ctx.nav.curSelectedProduct) {
    case K::PRODUCT_ORDER_1TO1:
        return QStringLiteral("07");
    case K::PRODUCT_ORDER_1TOM:
        // The number is written in base 10 and padded to two digits, so 5 becomes "05" and 12
        // stays "12", in line with the two-digit codes of the other cases.
        return QStringLiteral("%1").arg(m_member.smallClassSessionType, 2, 10, QLatin1Char('0'));
    default:
        return QStringLiteral("99");
    }
}

bool LessonPiece::isApiSuccessText(const QString &reply)
{
    // The server may go on after the success word ("预约成功，请准时上课"); a text that also
    // names a failure is none.
    static const QRegularExpression success(QStringLiteral("^(预约|取消)?成功"));
    // Leading blanks are removed because the pattern would not match behind them.
    const QString t = reply.trimmed();
    return success.match(t).hasMatch() && !t.contains(QStringLiteral("失败")) &&
           !t.contains(QStringLiteral("不成功"));
}

HttpParams LessonPiece::credentials() const
{
    return {{QStringLiteral("Email"), m_member.memberUsername},
            {QStringLiteral("Password"), m_member.memberPassword},
            {QStringLiteral("WebSite"), m_ctx.device.siteName}};
}

QString LessonPiece::clientSnText() const
{
    const QJsonValue sn = m_member.loginUserObj.value(QStringLiteral("ClientSn"));
    return JsonReader::text(sn);
}

// The bundle's text wins; the fallback stands in when the bundle returns an empty one, so a label
// is not left blank for lack of an entry.
QString LessonPiece::text(const char *key, const char *fallback) const
{
    const QString t = m_shell.bundleText(QString::fromLatin1(key));
    return t.isEmpty() ? QString::fromUtf8(fallback) : t;
}

// Common way out for the lists' requests. The callbacks are copied into the handlers, so the
// caller's function objects may be gone when the reply arrives.
void LessonPiece::sendRequest(RequestObject *request, QString &urlField, const QString &url,
                              const HttpParams &params, const std::function<void(const QString &)> &onResult,
                              const std::function<void(const HttpFault &)> &onFault)
{
    // Without a request object, or in stand-alone mode, neither callback runs. Whatever a caller
    // does in them, such as emitting a signal that its page is shown, does not happen on this
    // path.
    if (!request || KavantConstants::MOBILE_STAND_ALONE_MODE) {
        m_shell.removeSpinner();
        return;
    }
    // send() is not given the address, so the field has to be set before it. Several services may
    // share one field, as the three review requests do, and it then holds the address of the
    // latest.
    urlField = url;
    request->send(
        params, [onResult](const QString &t) { onResult(t); },
        [this, onFault](const HttpFault &f) {
            // The shell handles the fault first, then the caller's own handler runs if one was
            // given.
            m_shell.handleHttpServiceFault(f);
            if (onFault)
                onFault(f);
        });
}

// Builds a chip strip and a row list on the page and hands their content widgets back through the
// two references. There is no test for an earlier call: a second one would insert another pair, so
// the caller must call it once per page.
void LessonPiece::buildDayListPage(QWidget *page, const QString &chipsName, const QString &name,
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
    // Created without a parent because setWidget passes ownership to the scroll area. The strip
    // gets no stretch here; fillDayChips adds one after the chips.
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
    // Keeps the rows at the top when they do not fill the height; rows have to be inserted in
    // front of it.
    column->addStretch(1);
    rows->setWidget(list);
    // The strip went in at 0, so the list follows directly below it and above anything the page
    // already had. The factor 10 gives it most of the spare height.
    v->insertWidget(1, rows, 10);
    rows->show();
}

// Replaces all chips of a list. The old ones are deleted at once, so tap must not refill the same
// list: the chip whose click is being handled would be destroyed under it.
void LessonPiece::fillDayChips(QWidget *list, const QString &prefix, const QJsonArray &days, int selected,
                               const std::function<void(int)> &tap, const QString &labelField)
{
    // QBoxLayout covers both the horizontal day strip and the vertical month column. The list must
    // already have such a layout.
    auto *row = qobject_cast<QBoxLayout *>(list->layout());
    while (QLayoutItem *item = row->takeAt(0)) {
        // Stretch items have no widget, and deleting the null pointer does nothing. The widget is
        // deleted first because the item is needed to reach it.
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < days.size(); ++i) {
        auto *chip = new QPushButton(days[i].toObject().value(labelField).toString(), list);
        // Each chip by its index, so that a driver can tap one day.
        chip->setObjectName(prefix + QString::number(i));
        chip->setCheckable(true);
        chip->setChecked(i == selected);
        chip->setMinimumHeight(qRound(40 * LayoutScale::dpiRate));
        chip->setStyleSheet(QStringLiteral("QPushButton { background: white; color: #1F2329; border: none;"
                                           " border-radius: %1px; padding: %2px; font-size: %3px; }"
                                           "QPushButton:hover { color: #848484; }"
                                           "QPushButton:checked { background: #AB0303; color: #FFFFFF; }")
                                .arg(qMax(1, qRound(6 * LayoutScale::dpiRate)))
                                .arg(qMax(1, qRound(8 * LayoutScale::dpiRate)))
                                .arg(qMax(1, qRound(15 * LayoutScale::dpiRate))));
        connect(chip, &QPushButton::clicked, this, [list, chip, i, tap] {
            // A checkable button unchecks itself when tapped a second time. Setting every chip
            // anew checks the tapped one again, so exactly one stays selected.
            for (QPushButton *c : list->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly))
                c->setChecked(c == chip);
            tap(i);
        });
        row->addWidget(chip);
    }
    // The clearing loop removed the earlier stretch too, so it is added again to keep the chips
    // packed at the start.
    row->addStretch(1);
}

bool LessonPiece::branded() const
{
    return KavantConstants::PRODUCT_MODE == KavantConstants::PRODUCT_ZESTRA_SESSION;
}

bool LessonPiece::isConfiguredHostUrl(const QString &url)
{
    // Strict mode leaves a malformed address invalid, where the default mode would try to repair
    // it before the host is compared.
    return ConfiguredHosts::contains(QUrl(url, QUrl::StrictMode));
}

// Writes the one-element JSON array for a booking or a cancellation. A special booking has
// ClassType "10", BrandId "2" and the lobby number; the other kinds have "13", "4" and an empty
// text in its place, so lobbySn is ignored for them.
QString LessonPiece::reserveListRecord(ReserveKind kind, const QString &startTime, qint64 lobbySn) const
{
    const bool cancel = kind == ReserveKind::Cancel;
    const bool special = kind == ReserveKind::BookSpecial;
    const QJsonObject &user = m_member.loginUserObj;
    return QLatin1Char('[') +
           JsonFactory::orderedJsonObject(
               {{QStringLiteral("ClientSn"), clientSnText()},
                {QStringLiteral("WebSite"), m_ctx.device.siteName},
                {QStringLiteral("FromIP"), QString()},
                {QStringLiteral("StartTime"), startTime},
                {QStringLiteral("ContractId"), JsonReader::text(user, QStringLiteral("ContractId"))},
                {QStringLiteral("ClassStatus"), cancel ? QStringLiteral("1") : QStringLiteral("2")},
                {QStringLiteral("ClassType"), special ? QStringLiteral("10") : QStringLiteral("13")},
                {QStringLiteral("ClassInterval"), QStringLiteral("1")},
                {QStringLiteral("DCGSType"), QStringLiteral("0")},
                {cancel ? QStringLiteral("LobbySession") : QStringLiteral("LobbySn"),
                 special ? QJsonValue(double(lobbySn)) : QJsonValue(QString())},
                {QStringLiteral("BrandId"), special ? QStringLiteral("2") : QStringLiteral("4")}}) +
           QLatin1Char(']');
}
