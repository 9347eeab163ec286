#pragma once

#include <QObject>
#include <QString>

class QTimer;

// The rating state of the entered or chosen class: one instance for the run. Class entry records
// here which class was entered and the brief page's texts; the after-class prompt reads back
// whether it was offered for that class. The rating form's own state joins this class with the
// rating screens.
class AppraisalDetail
{
public:
    static constexpr int PAGE_SESSION = 0;
    static constexpr int PAGE_CONSULT = 1;
    static constexpr int PAGE_LESSON_PLAN = 2;
    static constexpr int PAGE_CONNECTION = 3;
    static constexpr int PAGE_CLASSMATE = 4;
    static constexpr int PAGE_COMMENT = 5;

    // The prompt's store has one name for every edition.
    static inline const QString STORE_NAME = QStringLiteral("DravikMobile_appraisal");

    static AppraisalDetail &instance();
    AppraisalDetail(const AppraisalDetail &) = delete;
    AppraisalDetail &operator=(const AppraisalDetail &) = delete;

    int state = -1;
    QString sn;
    QString lessonName;
    QString conEName;
    QString startTime;
    QString description;
    bool isHaveClassmateRating = false;

    // Records the class entered; a different class (or user serial) makes the prompt due again.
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

    // Back to the values at creation (tests; a run never resets it).
    void resetForTest();

private:
    AppraisalDetail() = default;
};

// The after-class prompt's countdown, started at every class entry: the prompt may be offered
// once the given seconds have passed. One repeating one-second timer on the interface thread.
class AppraisalTipsCountdown : public QObject
{
    Q_OBJECT
public:
    explicit AppraisalTipsCountdown(QObject *parent = nullptr);

    // 0 or less allows the prompt at once; not a number never allows it.
    void setTipsTimeSec(double seconds);
    bool canShowTips() const { return isPassTipsTime; }
    bool isCounting() const { return isCountTime; }
    double secondsLeft() const { return countNum; }

private:
    void tick();

    double countNum = 0;
    bool isPassTipsTime = false;
    bool isCountTime = false;
    QTimer *m_timer = nullptr;
};
