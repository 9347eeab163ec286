#pragma once

#include "features/ratings/RatingPages.h"

class ClassmateInfo;

// One classmate's panel: the condition with its problems and their follow-up pairs, and the
// performance with its weak points.
class ClassmateDetailUI : public QWidget
{
    Q_OBJECT
public:
    static constexpr int CONNECT_BAD_OPTION_NUM = 5;

    explicit ClassmateDetailUI(QWidget *parent);
    void setInitState();
    void showUI(const ClassmateInfo &c, bool editable);
    void checkOver(ClassmateInfo &c) const;

    QLabel *lClassmateName;
    RatingUi::RadioRow conditionChoice, situation;
    QWidget *connectBadArea, *showBadArea;
    QList<QCheckBox *> problemBoxes;
    QList<RatingUi::RadioRow> followUps;
    QList<QLabel *> followUpLabels;
    RatingUi::CheckRows weakPoints;

Q_SIGNALS:
    void changed();

private:
    void resetProblemRow(int i);
    void showFollowUp(int i, bool shown);
};

class ClassmatePage : public RatingPage
{
    Q_OBJECT
public:
    ClassmatePage(AppraisalDetail &detail, QWidget *parent);
    void pageSet() override;
    bool collect() override;
    // Panels for at least five classmates, and one for each beyond.
    ClassmateDetailUI *panel(int i);
    int panelCount() const { return int(m_panels.size()); }

    QLabel *titleClassmate;
    QWidget *titleNoClassmateArea;

private:
    QList<ClassmateDetailUI *> m_panels;
    QVBoxLayout *m_panelLayout = nullptr;
};
