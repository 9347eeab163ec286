#include "features/ratings/AppraisalDetail.h"

#include "core/store/PlainStore.h"
#include "core/util/JsonReader.h"

#include <QDateTime>
#include <QJsonArray>

namespace {

QStringList codes(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *c : list)
        out << QString::fromLatin1(c);
    return out;
}

bool isNullOrMissing(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isNull() || v.isUndefined();
}

} // namespace

AppraisalDetail::AppraisalDetail()
{
    timeAssignRadioOption.addOptions(codes({"3", "A", "B"}));
    timeBadCheckOptions.addOptions(codes({"1", "4", "2"}));
    timeAssignRadioOption.addChildOptionMap({QStringLiteral("B"), &timeBadCheckOptions});

    skillRadioOption.addOptions(codes({"3", "A", "B"}));
    skillBadCheckOptions.addOptions(codes({"6", "5", "1", "2", "4"}));
    skillRadioOption.addChildOptionMap({QStringLiteral("B"), &skillBadCheckOptions});

    behaviorRadioOption.addOptions(codes({"A", "B", "C"}));
    behaviorGoodCheckOptions.addOptions(codes({"5", "4", "3"}));
    behaviorBadCheckOptions.addOptions(codes({"2", "1", "6"}));
    behaviorRadioOption.addChildOptionMap({QStringLiteral("A"), &behaviorGoodCheckOptions});
    behaviorRadioOption.addChildOptionMap({QStringLiteral("C"), &behaviorBadCheckOptions});

    requirementRadioOption.addOptions(codes({"10", "4", "5", "9"}));
    requirementRadioOption.addChildOptionMap({QStringLiteral("9"), &requireComment});

    connectionRadioOption.addOptions(codes({"7", "A", "B"}));
    connectionBadCheckOptions.addOptions(codes({"4", "5", "3", "1", "2", "8"}));
    connectionRadioOption.addChildOptionMap({QStringLiteral("B"), &connectionBadCheckOptions});
}

int AppraisalDetail::getPrePage(int page) const
{
    switch (page) {
    case PAGE_CONSULT:
        return PAGE_SESSION;
    case PAGE_LESSON_PLAN:
        return PAGE_CONSULT;
    case PAGE_CONNECTION:
        return PAGE_LESSON_PLAN;
    case PAGE_CLASSMATE:
        return PAGE_CONNECTION;
    case PAGE_COMMENT:
        return isHaveClassmateRating ? PAGE_CLASSMATE : PAGE_CONNECTION;
    default:
        return PAGE_SESSION;
    }
}

int AppraisalDetail::getNextPage(int page) const
{
    switch (page) {
    case PAGE_CONSULT:
        return PAGE_LESSON_PLAN;
    case PAGE_LESSON_PLAN:
        return PAGE_CONNECTION;
    case PAGE_CONNECTION:
        return isHaveClassmateRating ? PAGE_CLASSMATE : PAGE_COMMENT;
    case PAGE_CLASSMATE:
        return PAGE_COMMENT;
    default:
        return PAGE_SESSION;
    }
}

bool AppraisalDetail::getIsPageCanEdit(int page) const
{
    switch (page) {
    case PAGE_CONSULT:
        return isConsultantEditable;
    case PAGE_LESSON_PLAN:
        return isMaterialEditable;
    case PAGE_CONNECTION:
        return isConnectionEditable;
    case PAGE_CLASSMATE:
        return isClassmateEditable;
    case PAGE_COMMENT:
        return isSessionEditable;
    default:
        return true;
    }
}

void AppraisalDetail::setCanNotEditFrom(int page)
{
    switch (page) {
    case PAGE_CONSULT:
        isConsultantEditable = false;
        break;
    case PAGE_LESSON_PLAN:
        isMaterialEditable = false;
        break;
    case PAGE_CONNECTION:
        isConnectionEditable = false;
        break;
    case PAGE_CLASSMATE:
        isClassmateEditable = false;
        break;
    case PAGE_COMMENT:
        isSessionEditable = false;
        break;
    default:
        break;
    }
}

int AppraisalDetail::getInitShowPage() const
{
    if (state != STATE_UNKOWN && state != STATE_UN_OVER_WRITE)
        return PAGE_SESSION;
    if (isConsultantEditable)
        return PAGE_SESSION;
    if (isMaterialEditable)
        return PAGE_LESSON_PLAN;
    if (isConnectionEditable)
        return PAGE_CONNECTION;
    if (isHaveClassmateRating && isClassmateEditable && !classmateInfo.isEmpty())
        return PAGE_CLASSMATE;
    if (isSessionEditable)
        return PAGE_COMMENT;
    return PAGE_SESSION;
}

void AppraisalDetail::loadTree(RadioOption &tree, const QJsonValue &answer)
{
    if (!answer.isObject())
        return;
    const QJsonObject o = answer.toObject();
    tree.setValue(JsonReader::text(o, QStringLiteral("value")));
    for (const QJsonValue &sub : o.value(QStringLiteral("subQuestion")).toArray())
        tree.setSubValue(JsonReader::text(sub, QStringLiteral("value")));
}

void AppraisalDetail::checkWriteInfo(const QJsonObject &r)
{
    isConsultantEditable = isMaterialEditable = isConnectionEditable = isClassmateEditable =
        isSessionEditable = false;
    consultantRating = speedRating = -1;
    timeAssignRadioOption.setDefault();
    skillRadioOption.setDefault();
    behaviorRadioOption.setDefault();
    materialRating = difficultyRating = -1;
    requirementRadioOption.setDefault();
    overallRating = -1;
    connectionRadioOption.setDefault();
    classmateInfo.clear();
    suggestion.clear();
    compliment.clear();
    isContactClient = false;

    const QJsonArray classmates = r.value(QStringLiteral("classmateRating")).toArray();
    if (state == STATE_UNKOWN || state == STATE_UN_OVER_WRITE) {
        isConsultantEditable = JsonReader::wholeNumber(r, QStringLiteral("consultantRating")) <= 0;
        isMaterialEditable = JsonReader::wholeNumber(r, QStringLiteral("materialRating")) <= 0;
        isConnectionEditable = JsonReader::wholeNumber(r, QStringLiteral("overallRating")) <= 0;
        isClassmateEditable = isHaveClassmateRating && !classmates.isEmpty() &&
                              isNullOrMissing(classmates.at(0).toObject(), "classmateCondition");
        isSessionEditable = isNullOrMissing(r, "suggestion") && isNullOrMissing(r, "compliment") &&
                            isNullOrMissing(r, "isContactClient");
        if (state == STATE_UNKOWN && !isConsultantEditable && !isMaterialEditable && !isConnectionEditable &&
            !isClassmateEditable && !isSessionEditable)
            state = STATE_WRITE_OVER;
    }

    bool isNumber = false;
    const double avg = JsonReader::number(r, QStringLiteral("consultantAvgPoint"), &isNumber);
    consulAveRating = isNumber ? std::round(avg * 10) / 10 : std::nan("");

    if (!isConsultantEditable) {
        consultantRating = JsonReader::wholeNumber(r, QStringLiteral("consultantRating"));
        speedRating = JsonReader::wholeNumber(r, QStringLiteral("speedRating"));
        loadTree(timeAssignRadioOption, r.value(QStringLiteral("distribution")));
        loadTree(skillRadioOption, r.value(QStringLiteral("skill")));
        loadTree(behaviorRadioOption, r.value(QStringLiteral("behavior")));
    }
    if (!isMaterialEditable) {
        materialRating = JsonReader::wholeNumber(r, QStringLiteral("materialRating"));
        difficultyRating = JsonReader::wholeNumber(r, QStringLiteral("difficultyRating"));
        const QJsonValue req = r.value(QStringLiteral("requirement"));
        if (req.isObject()) {
            const QString value = JsonReader::text(req, QStringLiteral("value"));
            requirementRadioOption.setValue(value);
            if (value == QLatin1String("9")) {
                // The text may hold "|" itself: it is everything between the first and the last bar.
                const QString desc = JsonReader::text(req, QStringLiteral("desc"));
                const qsizetype first = desc.indexOf(QLatin1Char('|'));
                const qsizetype last = desc.lastIndexOf(QLatin1Char('|'));
                requireComment.textContext =
                    first >= 0 && last > first ? desc.mid(first + 1, last - first - 1) : QString();
            }
        }
    }
    if (!isConnectionEditable) {
        overallRating = JsonReader::wholeNumber(r, QStringLiteral("overallRating"));
        loadTree(connectionRadioOption, r.value(QStringLiteral("connection")));
    }
    if (isHaveClassmateRating) {
        for (const QJsonValue &v : classmates) {
            const QJsonObject e = v.toObject();
            auto c = std::make_shared<ClassmateInfo>();
            c->name = JsonReader::text(e, QStringLiteral("classmateFullName"));
            c->sn = JsonReader::text(e, QStringLiteral("classmateClientSn"));
            const QJsonValue cond = e.value(QStringLiteral("classmateCondition"));
            if (cond.isObject()) {
                const QString sent = JsonReader::text(e, QStringLiteral("classmateConditionRating"));
                c->computerRadioOption.setValue(JsonReader::text(cond, QStringLiteral("value")));
                for (const QJsonValue &sub : cond.toObject().value(QStringLiteral("subQuestion")).toArray()) {
                    const QString code = JsonReader::text(sub, QStringLiteral("value"));
                    c->computerRadioOption.setSubValue(code);
                    if (sent.contains(code + QLatin1Char('C')))
                        c->computerRadioOption.setSubValue(code + QLatin1Char('C'));
                    else if (sent.contains(code + QLatin1Char('S')))
                        c->computerRadioOption.setSubValue(code + QLatin1Char('S'));
                }
            }
            loadTree(c->performanceRadioOption, e.value(QStringLiteral("classmatePerformance")));
            classmateInfo.append(c);
        }
    }
    if (!isSessionEditable) {
        suggestion = JsonReader::text(r, QStringLiteral("suggestion"));
        compliment = JsonReader::text(r, QStringLiteral("compliment"));
        isContactClient = JsonReader::flag(r, QStringLiteral("isContactClient"));
    }
}

QString AppraisalDetail::getDateStrBeforeSixDay(qint64 nowMs)
{
    const QDate d = QDateTime::fromMSecsSinceEpoch(nowMs - SIX_DAY_MS).date();
    return QStringLiteral("%1/%2/%3").arg(d.year()).arg(d.month()).arg(d.day());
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
    const bool morning = startText.contains(QStringLiteral(u"上午"));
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
    // On a twelve-hour clock the morning's twelve o'clock is midnight.
    if (morning && !afternoon && hour == 12)
        hour = 0;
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
