#pragma once

#include "features/lessons/LessonPiece.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

class ClassReviewDetailItemRenderer;
class QWidget;

// The class review: the months with attended classes as chips, the classes of the chosen month
// that have begun, and the recording of one of them through the playback entry.
class ClassReview : public LessonPiece
{
    Q_OBJECT
public:
    ClassReview(LessonRoom &room, QObject *parent);

    void getClassReviewDateList();
    void setClassReviewDateList(const QString &text);
    void getClassDetailByMonth(int monthIndex);
    void setClassDetailByMonth(const QString &text);
    void getAttendedClassURL(const QJsonObject &row);
    void setAttendedClassURL(const QString &text);
    // "yyyy/MM/01 00:00:00" and the month's last day at 23:59:59, from the chip's texts.
    static QString getMonthBeginDate(const QJsonObject &chip);
    static QString getMonthEndDate(const QJsonObject &chip);
    // The value of file_name in an address's query, not decoded.
    static QString recordingFileName(const QString &recordingUrl);

    QJsonArray classReviewDateList;
    QJsonObject curSelectedClassReviewMonth;
    QJsonArray attendedClassList;
    QWidget *lstClassReviewTime = nullptr;
    QWidget *lstAttendedClass = nullptr;
    QList<ClassReviewDetailItemRenderer *> reviewRows;

Q_SIGNALS:
    void reviewMonthsShown();
    void reviewClassesShown();
    // A recording to play (the controller hands it to the playback entry).
    void recordingWanted(const QString &fileName);

private:
    void ensureReviewPage();
    void showReviewRows();
    quint64 m_reviewMonthsRequest = 0;
    quint64 m_reviewClassesRequest = 0;
    quint64 m_reviewUrlRequest = 0;
};
