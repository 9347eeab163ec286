#include "core/data/AppraisalDetail.h"

#include "core/store/PlainStore.h"

#include <QDateTime>
#include <QTimer>

#include <cmath>

AppraisalDetail &AppraisalDetail::instance()
{
    static AppraisalDetail detail;
    return detail;
}

void AppraisalDetail::resetForTest()
{
    state = -1;
    sn.clear();
    lessonName.clear();
    conEName.clear();
    startTime.clear();
    description.clear();
    isHaveClassmateRating = false;
}

void AppraisalDetail::saveEnterClassInfo(const QString &sessionSn, const QString &userSn)
{
    const QVariant storedSn = PlainStore::read(STORE_NAME, QStringLiteral("sn"));
    const QVariant storedUser = PlainStore::read(STORE_NAME, QStringLiteral("userSn"));
    if (!storedSn.isValid() || storedSn.toString() != sessionSn || !storedUser.isValid() ||
        storedUser.toString() != userSn) {
        // Each write flushes the store.
        PlainStore::write(STORE_NAME, QStringLiteral("userSn"), userSn);
        PlainStore::write(STORE_NAME, QStringLiteral("sn"), sessionSn);
        PlainStore::write(STORE_NAME, QStringLiteral("haveTips"), false);
    }
}

QString AppraisalDetail::getEnterClassSn() const
{
    return PlainStore::read(STORE_NAME, QStringLiteral("sn")).toString();
}

bool AppraisalDetail::checkIsHaveTips() const
{
    return PlainStore::readBool(STORE_NAME, QStringLiteral("haveTips"), false);
}

void AppraisalDetail::setHaveTips()
{
    PlainStore::write(STORE_NAME, QStringLiteral("haveTips"), true);
}

void AppraisalDetail::setOnClassTime(const QString &, int maxMember)
{
    isHaveClassmateRating = maxMember > 1;
}

void AppraisalDetail::setStartTime(const QString &startText, int minutes)
{
    const QString line = classTimeLine(startText, minutes);
    // A start text of another form is shown as it came rather than as a wrong time.
    startTime = line.isEmpty() ? startText.trimmed() : line;
}

static bool wholeNumber(const QString &text, int *out)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok)
        *out = v;
    return ok;
}

QString AppraisalDetail::classTimeLine(const QString &startText, int minutes)
{
    const bool afternoon = startText.contains(QStringLiteral(u"下午"));
    const QStringList fields = startText.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (fields.size() < 3)
        return {};
    const QStringList date = fields.at(0).split(QLatin1Char('/'));
    const QStringList time = fields.at(2).split(QLatin1Char(':'));
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    if (date.size() != 3 || time.size() < 2 || !wholeNumber(date.at(0), &year) ||
        !wholeNumber(date.at(1), &month) || !wholeNumber(date.at(2), &day) ||
        !wholeNumber(time.at(0), &hour) || !wholeNumber(time.at(1), &minute))
        return {};
    if (afternoon && hour < 12)
        hour += 12;
    const QDate d(year, month, day);
    const QTime t(hour, minute);
    if (!d.isValid() || !t.isValid())
        return {};
    const QDateTime start(d, t, Qt::UTC);
    const QDateTime end = start.addSecs(qint64(minutes) * 60);
    return QStringLiteral("%1/%2/%3  %4~%5")
        .arg(year)
        .arg(month)
        .arg(day)
        .arg(start.toString(QStringLiteral("HH:mm")), end.toString(QStringLiteral("HH:mm")));
}

AppraisalTipsCountdown::AppraisalTipsCountdown(QObject *parent) : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &AppraisalTipsCountdown::tick);
}

void AppraisalTipsCountdown::setTipsTimeSec(double seconds)
{
    if (isCountTime) {
        m_timer->stop();
        isCountTime = false;
    }
    countNum = seconds;
    if (std::isnan(seconds)) {
        // A missing count never allows the prompt; no timer runs for it.
        isPassTipsTime = false;
        return;
    }
    if (seconds <= 0) {
        isPassTipsTime = true;
        return;
    }
    isPassTipsTime = false;
    m_timer->start();
    isCountTime = true;
}

void AppraisalTipsCountdown::tick()
{
    countNum -= 1;
    if (countNum <= 0) {
        isPassTipsTime = true;
        isCountTime = false;
        m_timer->stop();
    }
}
