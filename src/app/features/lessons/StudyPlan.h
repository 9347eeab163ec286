#pragma once

#include "features/lessons/LessonPiece.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>

class QAbstractButton;
class QLabel;
class QWidget;
class StudyPlanLabelItemRenderer;

// The study plan: the booked lessons by day, and cancelling one (from the plan or from a grid),
// with the first-reservation check before the question.
class StudyPlan : public LessonPiece
{
    Q_OBJECT
public:
    StudyPlan(LessonRoom &room, QObject *parent);

    void setStudyPlanDateList();
    void getStudyPlan(int dayIndex);
    void setStudyPlanData(const QString &text);
    static QString sessionTypeDescKey(const QJsonObject &item);
    void sendZestraSessionCancelData(const QJsonObject &record, QAbstractButton *button = nullptr);
    void checkFirstReserveCancelServiceResult(const QString &text);
    void showCancelSessionConfirmDialog(const QJsonObject &record);
    void cancelSession(const QJsonObject &record);
    void setCancelSessionData(const QString &text);

    QJsonArray studyPlanDateList;
    int curSelectedStudyPlanDay = -1;
    QJsonArray studyPlanList;
    QJsonObject tempSessionData;
    QWidget *lstStudyPlanTime = nullptr;
    QWidget *lstStudyPlan = nullptr;
    QList<StudyPlanLabelItemRenderer *> studyPlanRows;
    QLabel *lblStudyPlanNone = nullptr;

Q_SIGNALS:
    void studyPlanShown();
    void cancelAnswered(bool ok);
    // A branded slot's cancel goes through the reserve list: sent for this record, then done.
    void brandedCancelSent(const QJsonObject &record);
    void brandedSlotCancelled();

private:
    void ensureStudyPlanPage();
    void showStudyPlanRows();
    quint64 m_studyPlanRequest = 0;
    QPointer<QAbstractButton> m_cancelButton;
    // Whether the cancel in flight went through the reserve list (its reply is JSON), and
    // whether it came from the study plan (which is reloaded afterwards).
    bool m_cancelThroughReserveList = false;
    bool m_cancelFromStudyPlan = false;
};
