#pragma once

#include "features/ratings/AnswerOptions.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <cmath>
#include <memory>

// The state of the rating form for the run: which class is rated and how it was opened, the
// brief page's texts, which pages exist and may still be sent, every page's answers and the
// classmates. It also keeps the after-class prompt's store. The ratings room owns the one
// instance.
class AppraisalDetail
{
public:
    static constexpr int PAGE_SESSION = 0;
    static constexpr int PAGE_CONSULT = 1;
    static constexpr int PAGE_LESSON_PLAN = 2;
    static constexpr int PAGE_CONNECTION = 3;
    static constexpr int PAGE_CLASSMATE = 4;
    static constexpr int PAGE_COMMENT = 5;

    // Opening states, the row states of the rating list.
    static constexpr int STATE_UNKOWN = -1;
    static constexpr int STATE_UNCLASS = 0;
    static constexpr int STATE_UN_OVER_WRITE = 1;
    static constexpr int STATE_WRITE_OVER = 2;
    static constexpr int STATE_UN_WRITE = 3;

    static constexpr qint64 SIX_DAY_MS = 518400000;

    // The prompt's store has one name for every edition.
    static inline const QString STORE_NAME = QStringLiteral("DravikMobile_appraisal");

    AppraisalDetail();
    AppraisalDetail(const AppraisalDetail &) = delete;
    AppraisalDetail &operator=(const AppraisalDetail &) = delete;

    int state = STATE_UNKOWN;
    QString sn;
    QString lessonName;
    QString conEName;
    QString startTime;
    QString description;
    bool isHaveClassmateRating = false;

    int consultantRating = -1;
    int speedRating = -1;
    int materialRating = -1;
    int difficultyRating = -1;
    int overallRating = -1;
    double consulAveRating = std::nan("");
    QString suggestion;
    QString compliment;
    bool isContactClient = false;

    RadioOption timeAssignRadioOption;
    CheckBoxOptionList timeBadCheckOptions;
    RadioOption skillRadioOption;
    CheckBoxOptionList skillBadCheckOptions;
    RadioOption behaviorRadioOption;
    CheckBoxOptionList behaviorGoodCheckOptions;
    CheckBoxOptionList behaviorBadCheckOptions;
    RadioOption requirementRadioOption;
    TextOption requireComment;
    RadioOption connectionRadioOption;
    CheckBoxOptionList connectionBadCheckOptions;

    QList<std::shared_ptr<ClassmateInfo>> classmateInfo;

    QString recodeConsultant;
    bool recodeIsFavorite = false;

    void setAppraisalInfo(int openingState) { state = openingState; }
    bool isCanQuickExit() const { return state == STATE_UN_WRITE || state == STATE_WRITE_OVER; }
    int getPrePage(int page) const;
    int getNextPage(int page) const;
    bool getIsPageCanEdit(int page) const;
    // Locks that one page.
    void setCanNotEditFrom(int page);
    int getInitShowPage() const;
    // Reads the result of a stored rating.
    void checkWriteInfo(const QJsonObject &result);
    // The list's start date: the local day six periods of 24 hours before `nowMs`, "2014/3/5".
    static QString getDateStrBeforeSixDay(qint64 nowMs);

    // --- class entry and the after-class prompt's store
    void saveEnterClassInfo(const QString &sessionSn, const QString &userSn);
    QString getEnterClassSn() const;
    bool checkIsHaveTips() const;
    bool checkIsNeedTipsWrite() const { return !checkIsHaveTips(); }
    void setHaveTips();
    // The start text is not used: only whether there are classmates to rate.
    void setOnClassTime(const QString &startText, int maxMember);
    // "2014/3/5 下午 07:30:00" and 45 minutes give "2014/3/5  19:30~20:15".
    void setStartTime(const QString &startText, int minutes);
    // The same, as a pure function; empty when the text is not of that form.
    static QString classTimeLine(const QString &startText, int minutes);

private:
    static void loadTree(RadioOption &tree, const QJsonValue &answer);

    bool isConsultantEditable = false;
    bool isMaterialEditable = false;
    bool isConnectionEditable = false;
    bool isClassmateEditable = false;
    bool isSessionEditable = false;
};
