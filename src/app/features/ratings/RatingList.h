#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QVBoxLayout;

// One class of the rating list.
struct AppraisalInfo
{
    QString sessionSn, description, courseName, conSulName, conSulSn, courseType, courseDate;
    int completeStatus = 0;
    int courseHour = 0;
    int courseMinute = 0;
    int courseMinuteLong = 0;
    bool isShowUp = false;
    bool isFavoriteConsul = false;
    QDateTime courseTime;
    bool isOverWriteTime = false;

    static AppraisalInfo fromRecord(const QJsonObject &record);
    // The rows of a ClassList reply with their deadlines against `nowMs`; false for a reply that
    // is no success (then no rows).
    static bool rowsFromReply(const QString &reply, qint64 nowMs,
                              QList<std::shared_ptr<AppraisalInfo>> *rows);
    // The deadline is 10:00 on the day after the class.
    void checkIsOverWriteTime(qint64 nowMs);
    QDateTime deadline() const;
    int state() const;
    // "2014/03/05 19:30~20:15", hours and minutes without leading zeros.
    QString getAppraisalTimeDisplayStr() const;
    QString timeRange() const;
};

// One row: date with kind and time, title, consultant, the state button and the star.
class AppraisalItem : public QWidget
{
    Q_OBJECT
public:
    static constexpr unsigned COLOR_OPEN = 0xBB1149;
    static constexpr unsigned COLOR_CLOSED = 0x8D8D8D;

    AppraisalItem(const std::function<QString(const QString &)> &text, QWidget *parent);
    void setData(const std::shared_ptr<AppraisalInfo> &info);
    const std::shared_ptr<AppraisalInfo> &data() const { return m_info; }
    int state() const { return m_state; }
    QString visualState() const;

    QLabel *labelTextDate, *labelTextCourse, *labelTextConsultant;
    QPushButton *imageBtnCheck, *imgFavorite;

Q_SIGNALS:
    void checkClicked(AppraisalItem *item);
    void favoriteClicked(AppraisalItem *item);

private:
    std::function<QString(const QString &)> m_text;
    std::shared_ptr<AppraisalInfo> m_info;
    int m_state = 0;
};

// Page 27: the rows, or the note when there is none.
class RatingListPage : public QWidget
{
    Q_OBJECT
public:
    RatingListPage(const std::function<QString(const QString &)> &text, QWidget *parent);

    // Empties the list; neither rows nor note shown.
    void clear();
    void setRows(const QList<std::shared_ptr<AppraisalInfo>> &rows);
    // Redraws the rows of that consultant with the new star.
    void setFavorite(const QString &consultantSn, bool favorite);

    const QList<AppraisalItem *> &items() const { return m_items; }
    const QList<std::shared_ptr<AppraisalInfo>> &appraisalItemList() const { return m_rows; }
    QWidget *appraisalList = nullptr;
    QWidget *noAppraisalArea = nullptr;

Q_SIGNALS:
    void selectAppraisal(const std::shared_ptr<AppraisalInfo> &row, int state);
    void favorite(const QString &consultantSn, bool isFavorite);

private:
    std::function<QString(const QString &)> m_text;
    QVBoxLayout *m_rowsLayout = nullptr;
    QList<AppraisalItem *> m_items;
    QList<std::shared_ptr<AppraisalInfo>> m_rows;
};
