/*
 * Turns the reply with the member's classes into rows and shows them as a list with a state button
 * and a favourite star on each. AppraisalInfo reads a record, works out the rating deadline and
 * derives the state; AppraisalItem displays one such row, and RatingListPage holds the items and
 * passes their clicks on as signals. The rows are shared pointers, so the page, the item and the
 * receiver of a signal see the same data. A row's times and state are meaningful only after
 * checkIsOverWriteTime(), which rowsFromReply() calls for each record.
 */
#include "features/ratings/RatingList.h"

#include "core/util/JsonReader.h"
#include "features/ratings/AppraisalDetail.h"
#include "features/ratings/RatingApi.h"
#include "features/ratings/RatingWidgets.h"

#include <QBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QtMath>

using namespace RatingUi;

AppraisalInfo AppraisalInfo::fromRecord(const QJsonObject &r)
{
    AppraisalInfo a;
    a.sessionSn = JsonReader::text(r, QStringLiteral("sessionSN"));
    a.description = JsonReader::text(r, QStringLiteral("introduction"));
    a.courseName = JsonReader::text(r, QStringLiteral("title"));
    a.conSulName = JsonReader::text(r, QStringLiteral("consultantName"));
    a.conSulSn = JsonReader::text(r, QStringLiteral("consultantSn"));
    a.completeStatus = JsonReader::wholeNumber(r, QStringLiteral("completeStatus"));
    // Keeps the part before "T" and turns its first two dashes into slashes: "2014-03-05T00:00:00"
    // becomes "2014/03/05", the form checkIsOverWriteTime() splits. A text without "T" is taken
    // whole.
    QString date = JsonReader::text(r, QStringLiteral("attendDate")).section(QLatin1Char('T'), 0, 0);
    for (int i = 0; i < 2; ++i) {
        const qsizetype at = date.indexOf(QLatin1Char('-'));
        if (at >= 0)
            date[at] = QLatin1Char('/');
    }
    a.courseDate = date;
    a.courseHour = JsonReader::wholeNumber(r, QStringLiteral("attendSestime"));
    a.courseMinute = JsonReader::wholeNumber(r, QStringLiteral("attendSesMinutes"));
    a.courseMinuteLong = JsonReader::wholeNumber(r, QStringLiteral("period"));
    a.isShowUp = JsonReader::flag(r, QStringLiteral("isAttend"));
    a.isFavoriteConsul = JsonReader::flag(r, QStringLiteral("isFavorite"));
    a.courseType = JsonReader::text(r, QStringLiteral("classType"));
    return a;
}

bool AppraisalInfo::rowsFromReply(const QString &reply, qint64 nowMs,
                                  QList<std::shared_ptr<AppraisalInfo>> *rows)
{
    // Cleared before the check, so a failed reply leaves no old rows behind. A success without
    // "result" or "rtnData" gives an empty list and still true.
    rows->clear();
    QJsonObject o;
    if (!RatingApi::isSuccess(reply, &o))
        return false;
    const QJsonArray records =
        o.value(QStringLiteral("result")).toObject().value(QStringLiteral("rtnData")).toArray();
    rows->reserve(records.size());
    for (const QJsonValue &v : records) {
        auto row = std::make_shared<AppraisalInfo>(fromRecord(v.toObject()));
        row->checkIsOverWriteTime(nowMs);
        rows->append(row);
    }
    return true;
}

void AppraisalInfo::checkIsOverWriteTime(qint64 nowMs)
{
    // value() yields an empty text for a missing part, which becomes 0 and an invalid date instead
    // of an index out of range.
    const QStringList ymd = courseDate.split(QLatin1Char('/'));
    const QDate d(ymd.value(0).toInt(), ymd.value(1).toInt(), ymd.value(2).toInt());
    // Local time, counted from midnight: 19:30 adds 70200 seconds. deadline() reads courseTime, so
    // this must come before the next line.
    courseTime = QDateTime(d, QTime(0, 0)).addSecs(qint64(courseHour) * 3600 + qint64(courseMinute) * 60);
    isOverWriteTime = deadline().toMSecsSinceEpoch() <= nowMs;
}

QDateTime AppraisalInfo::deadline() const
{
    // The next day is found first and the clock time then replaced: a class on 2014/03/05, at
    // 19:30 or at 0:30, closes on 2014/03/06 at 10:00.
    return QDateTime(courseTime.addSecs(86400).date(), QTime(10, 0));
}

// Absence decides first, whatever the other fields hold. completeStatus is then read differently
// on the two sides of the deadline: before it only 1 counts as written, after it anything but 0
// does. A status of 2 is thus open before the deadline and written after it.
int AppraisalInfo::state() const
{
    if (!isShowUp)
        return AppraisalDetail::STATE_UNCLASS;
    if (isOverWriteTime)
        return completeStatus == 0 ? AppraisalDetail::STATE_UN_WRITE : AppraisalDetail::STATE_WRITE_OVER;
    return completeStatus == 1 ? AppraisalDetail::STATE_WRITE_OVER : AppraisalDetail::STATE_UN_OVER_WRITE;
}

QString AppraisalInfo::timeRange() const
{
    // The end comes from the date-time, so it wraps at midnight: 23:40 and 45 minutes give
    // "23:40~0:25". Plain integers are not padded, so 9:05 shows as "9:5".
    const QDateTime end = courseTime.addSecs(qint64(courseMinuteLong) * 60);
    return QStringLiteral("%1:%2~%3:%4")
        .arg(courseHour)
        .arg(courseMinute)
        .arg(end.time().hour())
        .arg(end.time().minute());
}

QString AppraisalInfo::getAppraisalTimeDisplayStr() const
{
    return courseDate + QLatin1Char(' ') + timeRange();
}

namespace {

QIcon starIcon(bool filled)
{
    const int s = px(28);
    QPixmap pm(s, s);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Ten corners, 36 degrees apart, alternate between the outer and the inner radius. The angle
    // starts at -90 degrees, which points up because y grows downwards. For s = 28 the radii are
    // 13.44 and 6.16.
    for (int i = 0; i < 10; ++i) {
        const double r = (i % 2 ? 0.22 : 0.48) * s;
        const double a = -M_PI / 2 + i * M_PI / 5;
        const QPointF pt(s / 2.0 + r * std::cos(a), s / 2.0 + r * std::sin(a));
        i == 0 ? path.moveTo(pt) : path.lineTo(pt);
    }
    path.closeSubpath();
    p.setPen(QPen(QColor(0xBB1149), 2));
    p.setBrush(filled ? QColor(0xBB1149) : QColor(Qt::white));
    p.drawPath(path);
    return QIcon(pm);
}

// The default covers STATE_UNCLASS and any unknown number. visualState() has the same cases; a new
// state needs both.
const char *stateKey(int state)
{
    switch (state) {
    case AppraisalDetail::STATE_UN_OVER_WRITE:
        return "lblStateUnOverWrite";
    case AppraisalDetail::STATE_WRITE_OVER:
        return "lblStateWriteOver";
    case AppraisalDetail::STATE_UN_WRITE:
        return "lblStateUnWrite";
    default:
        return "lblStateUnClass";
    }
}

} // namespace

AppraisalItem::AppraisalItem(const std::function<QString(const QString &)> &text, QWidget *parent)
    : QWidget(parent), m_text(text)
{
    setObjectName(QStringLiteral("appraisalItem"));
    setProperty("ratingRole", QStringLiteral("card"));
    setAttribute(Qt::WA_StyledBackground);
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(px(12), px(8), px(12), px(8));
    auto *texts = new QVBoxLayout;
    labelTextDate = label(this, "labelTextDate");
    labelTextCourse = label(this, "labelTextCourse");
    labelTextCourse->setProperty("ratingRole", QStringLiteral("question"));
    labelTextConsultant = label(this, "labelTextConsultant");
    // One-line texts: no wrapping to measure for each row.
    labelTextDate->setWordWrap(false);
    labelTextConsultant->setWordWrap(false);
    texts->addWidget(labelTextDate);
    texts->addWidget(labelTextCourse);
    texts->addWidget(labelTextConsultant);
    h->addLayout(texts, 1);
    imgFavorite = new QPushButton(this);
    imgFavorite->setObjectName(QStringLiteral("imgFavorite"));
    imgFavorite->setFlat(true);
    imgFavorite->setIconSize(QSize(px(28), px(28)));
    imgFavorite->setFixedSize(px(44), px(44));
    imgFavorite->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    h->addWidget(imgFavorite);
    imageBtnCheck = button(this, "imageBtnCheck");
    imageBtnCheck->setMinimumWidth(px(110));
    h->addWidget(imageBtnCheck);
    connect(imageBtnCheck, &QPushButton::clicked, this, [this] { Q_EMIT checkClicked(this); });
    connect(imgFavorite, &QPushButton::clicked, this, [this] { Q_EMIT favoriteClicked(this); });
}

QString AppraisalItem::visualState() const
{
    switch (m_state) {
    case AppraisalDetail::STATE_UN_OVER_WRITE:
        return QStringLiteral("UnOverWrite");
    case AppraisalDetail::STATE_WRITE_OVER:
        return QStringLiteral("WriteOver");
    case AppraisalDetail::STATE_UN_WRITE:
        return QStringLiteral("UnWrite");
    default:
        return QStringLiteral("UnClass");
    }
}

void AppraisalItem::setData(const std::shared_ptr<AppraisalInfo> &info)
{
    m_info = info;
    // A snapshot: it follows neither the clock nor a change in the row until setData() runs again.
    m_state = info->state();
    const QString kind =
        m_text(info->courseType == QLatin1String("ss")     ? QStringLiteral("lblClassTypeSS")
               : info->courseType == QLatin1String("1to1") ? QStringLiteral("lblClassType1to1")
                                                           : QStringLiteral("lblClassType1toN"));
    labelTextDate->setText(info->courseDate + QStringLiteral("  ") + kind + QLatin1Char('\n') +
                           info->timeRange());
    labelTextCourse->setText(info->courseName);
    labelTextConsultant->setText(info->conSulName);
    imageBtnCheck->setText(m_text(QString::fromLatin1(stateKey(m_state))));
    // The page's sheet colours the button by its state: red while it can be rated, else grey.
    const QString visual = visualState();
    // A style sheet selector on a property is matched again only when the widget is polished, so
    // the button is restyled by hand, and only if the state has changed, which spares reused rows
    // the work.
    if (imageBtnCheck->property("visualState").toString() != visual) {
        imageBtnCheck->setProperty("visualState", visual);
        imageBtnCheck->style()->unpolish(imageBtnCheck);
        imageBtnCheck->style()->polish(imageBtnCheck);
    }
    // Drawn once for all rows, at the first call and not at program start, since a pixmap needs
    // the running GUI application.
    static const QIcon on = starIcon(true), off = starIcon(false);
    imgFavorite->setIcon(info->isFavoriteConsul ? on : off);
    imgFavorite->setProperty("favorite", info->isFavoriteConsul);
}

RatingListPage::RatingListPage(const std::function<QString(const QString &)> &text, QWidget *parent)
    : QWidget(parent), m_text(text)
{
    setObjectName(QStringLiteral("appraisalListPage"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(sheet());
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    QLabel *title = label(this, "appraisalListTitle", QStringLiteral("lblAppraisalTitle"));
    title->setProperty("ratingRole", QStringLiteral("title"));
    v->addWidget(title);
    noAppraisalArea = new QWidget(this);
    noAppraisalArea->setObjectName(QStringLiteral("noAppraisalArea"));
    auto *nv = new QVBoxLayout(noAppraisalArea);
    QLabel *note = label(noAppraisalArea, "noAppraisalNote", QStringLiteral("lblAppraisalEmpty"));
    note->setAlignment(Qt::AlignCenter);
    nv->addWidget(note);
    v->addWidget(noAppraisalArea);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("appraisalList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *rows = new QWidget;
    rows->setObjectName(QStringLiteral("appraisalRows"));
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setContentsMargins(px(12), px(12), px(12), px(12));
    m_rowsLayout->setSpacing(px(8));
    // Takes the free space below the rows, so a short list stays at the top; setRows() inserts new
    // items in front of it.
    m_rowsLayout->addStretch(1);
    scroll->setWidget(rows);
    appraisalList = scroll;
    v->addWidget(scroll, 1);
    clear();
}

void RatingListPage::clear()
{
    // The rows go with the hidden list; their controls wait for the next reply.
    m_rows.clear();
    noAppraisalArea->setVisible(false);
    noAppraisalArea->setFixedHeight(0);
    appraisalList->setVisible(false);
}

void RatingListPage::setRows(const QList<std::shared_ptr<AppraisalInfo>> &rows)
{
    clear();
    m_rows = rows;
    if (rows.isEmpty()) {
        for (AppraisalItem *i : m_items)
            i->hide();
        noAppraisalArea->setFixedHeight(px(100));
        noAppraisalArea->setVisible(true);
        return;
    }
    QWidget *parent = m_rowsLayout->parentWidget();
    parent->setUpdatesEnabled(false);
    // Rows are kept for the next load: a list of the same length costs no new controls.
    while (m_items.size() < rows.size()) {
        auto *item = new AppraisalItem(m_text, parent);
        m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, item);
        // Connected once, at creation. A reused item looks up its row through data() at the click,
        // so the signal carries the current row.
        connect(item, &AppraisalItem::checkClicked, this,
                [this](AppraisalItem *i) { Q_EMIT selectAppraisal(i->data(), i->state()); });
        connect(item, &AppraisalItem::favoriteClicked, this, [this](AppraisalItem *i) {
            // The flag is the star as it is now, not as it should be after the click.
            Q_EMIT favorite(i->data()->conSulSn, i->data()->isFavoriteConsul);
        });
        m_items << item;
    }
    // Items beyond the new count are hidden, not deleted: after 5 rows, a load of 2 fills items 0
    // and 1 and hides the other three.
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (i < rows.size())
            m_items.at(i)->setData(rows.at(i));
        m_items.at(i)->setVisible(i < rows.size());
    }
    parent->setUpdatesEnabled(true);
    appraisalList->setVisible(true);
}

// Row i is shown by item i, as setRows() pairs them; m_items may be longer than m_rows, so the
// loop runs over the rows. It goes on after a match, because one consultant can hold several
// classes. After clear() there are no rows and nothing happens.
void RatingListPage::setFavorite(const QString &consultantSn, bool favorite)
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i)->conSulSn != consultantSn)
            continue;
        m_rows.at(i)->isFavoriteConsul = favorite;
        m_items.at(i)->setData(m_rows.at(i));
    }
}
