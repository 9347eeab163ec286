#pragma once

#include "features/ratings/RatingWidgets.h"

#include <QWidget>

class AppraisalDetail;
class QScrollArea;
class QTextEdit;
class QLineEdit;

// One page of the rating form. A page fills itself from the form state in its editable or
// locked look, tells the form of every change the member makes, and on send writes its answers
// into the form state and says whether they are complete.
class RatingPage : public QWidget
{
    Q_OBJECT
public:
    RatingPage(AppraisalDetail &detail, int pageId, QWidget *parent);
    int pageId() const { return m_pageId; }
    // Fills the page from the form state (each time it is shown).
    virtual void pageSet() = 0;
    // Writes the answers into the form state; true when the page is complete.
    virtual bool collect() = 0;

    QPushButton *backButton() const { return m_back; }
    QPushButton *sendButton() const { return m_send; }

Q_SIGNALS:
    void changed();
    void backRequested();
    void sendRequested();

protected:
    // The scroll area with the page's content, and the back and send buttons below it.
    void buildFrame(const char *contentName, const char *backName, const char *sendName);
    void setSendLook(bool editable);
    void scoreTitle(QLabel *title, QLabel *score, const QString &titleText, int stored, bool editable);
    void onChange(QObject *sender, const char *signal);

    AppraisalDetail &m_detail;
    int m_pageId;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_send = nullptr;
    QWidget *m_buttons = nullptr;
    BundleText m_text;

public:
    void setBundle(BundleText text) { m_text = std::move(text); }
};

// The brief page: time, consultant, lesson and its description, and the way into the form.
class BriefPage : public RatingPage
{
    Q_OBJECT
public:
    BriefPage(AppraisalDetail &detail, QWidget *parent);
    void pageSet() override;
    bool collect() override { return true; }

    QLabel *lStartTime, *lConsultantName, *lLessonName, *lDescription;
};

class ConsultantPage : public RatingPage
{
    Q_OBJECT
public:
    static constexpr int RADIO_TYPE_TIME = 0;
    static constexpr int RADIO_TYPE_SKILL = 1;
    static constexpr int RADIO_TYPE_ATTITUDE = 2;

    ConsultantPage(AppraisalDetail &detail, QWidget *parent);
    void pageSet() override;
    bool collect() override;

    void timeBadPageControl(int position);
    void skillBadPageControl(int position);
    void attitudePageControl(int position);

    QLabel *labelAverageRating, *titleConsul, *labelRatingConsul;
    QSlider *hsConsultant;
    RatingUi::RadioRow speed, timeAssign, skill, attitude;
    RatingUi::CheckRows timeBad, skillBad, attitudeGood, attitudeBad;
    QList<QWidget *> timeGaps, skillGaps, goodGaps, badGaps;
};

class MaterialPage : public RatingPage
{
    Q_OBJECT
public:
    MaterialPage(AppraisalDetail &detail, QWidget *parent);
    void pageSet() override;
    bool collect() override;

    QLabel *titleLessonPlan, *labelRatingLessonPlan;
    QSlider *hsMaterial;
    RatingUi::RadioRow difficult, require;
    QLineEdit *textRequireInput;
};

class ConnectionPage : public RatingPage
{
    Q_OBJECT
public:
    ConnectionPage(AppraisalDetail &detail, QWidget *parent);
    void pageSet() override;
    bool collect() override;
    void connectPageControl(int position);

    QLabel *titleConnection, *labelRatingConnection;
    QSlider *hsConnection;
    RatingUi::RadioRow connectChoice;
    RatingUi::CheckRows connectBad;
    QList<QWidget *> gaps;
};

class CommentPage : public RatingPage
{
    Q_OBJECT
public:
    CommentPage(AppraisalDetail &detail, QWidget *parent);
    void pageSet() override;
    bool collect() override { return true; }
    // Enables the two texts again (after a cancelled confirmation or a fault).
    void noSendComment();

    QTextEdit *textSuggestion, *textCompliment;
    QCheckBox *checkCallout;
    QWidget *commentSpacer;
};
