/*
 * Builds the pages of the rating form and moves answers between their controls and one shared
 * AppraisalDetail, which must outlive the pages. A page's constructor lays out its controls once
 * through buildFrame(). pageSet() then fills them: on the rating pages blank while editing is
 * allowed, otherwise locked with the stored answers. collect() writes the choices back and tells
 * whether the page is complete. Some choices open a list of further check boxes, which the
 * PageControl methods show or hide by the position of the radio button, while the code at that
 * position is what gets stored.
 */
#include "features/ratings/RatingPages.h"

#include "features/ratings/AppraisalDetail.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>

#include <cmath>

using namespace RatingUi;

namespace {

// The order matters: the index of a code is the position of its button or box in the row, and
// position tests elsewhere depend on it.
QStringList list(std::initializer_list<const char *> codes)
{
    QStringList out;
    for (const char *c : codes)
        out << QString::fromLatin1(c);
    return out;
}

QLabel *question(QWidget *parent, QBoxLayout *layout, const char *name, const char *key)
{
    QLabel *l = label(parent, name, QString::fromLatin1(key));
    l->setProperty("ratingRole", QStringLiteral("question"));
    layout->addWidget(l);
    return l;
}

// The title of a score with the stored score beside it, and the slider between its end labels.
QSlider *scoreBlock(QWidget *parent, QBoxLayout *layout, const char *titleName, const char *scoreName,
                    const char *sliderName, const char *lowName, const char *highName, QLabel **title,
                    QLabel **score)
{
    auto *head = new QWidget(parent);
    auto *h = new QHBoxLayout(head);
    h->setContentsMargins(0, 0, 0, 0);
    *title = label(head, titleName);
    (*title)->setProperty("ratingRole", QStringLiteral("question"));
    (*title)->setWordWrap(false);
    *score = label(head, scoreName);
    (*score)->setProperty("ratingRole", QStringLiteral("score"));
    h->addWidget(*title);
    h->addWidget(*score);
    h->addStretch(1);
    layout->addWidget(head);
    auto *row = new QWidget(parent);
    auto *r = new QHBoxLayout(row);
    r->setContentsMargins(0, px(30), 0, 0);
    r->addWidget(label(row, lowName, QStringLiteral("lblRateLow")));
    QSlider *s = scoreSlider(row, sliderName);
    r->addWidget(s, 1);
    r->addWidget(label(row, highName, QStringLiteral("lblRateHigh")));
    layout->addWidget(row);
    return s;
}

// Blocks valueChanged, which the pages forward as changed(): filling a page must not look like
// input by the member. The blocker ends with the function.
void setSlider(QSlider *s, int value, bool enabled)
{
    const QSignalBlocker block(s);
    s->setValue(value);
    s->setEnabled(enabled);
}

void openArea(const QList<QWidget *> &gaps, const QList<QWidget *> &rows, bool open)
{
    for (QWidget *g : gaps)
        collapse(g, !open);
    for (QWidget *r : rows)
        collapse(r, !open);
}

// Ticks the boxes of an open list as the tree holds them.
void tickFrom(CheckRows &rows, const CheckBoxOptionList &tree)
{
    // boxes and codes run in parallel, index by index. toggled also fires on a setChecked() from
    // code, hence the blocker.
    for (int i = 0; i < rows.boxes.size(); ++i) {
        const QSignalBlocker block(rows.boxes.at(i));
        rows.boxes.at(i)->setChecked(tree.getIsSelectOption(rows.codes.at(i)));
    }
}

int numberChoice(const RadioRow &row)
{
    return row.position() < 0 ? -1 : row.code().toInt();
}

// The way back from a stored number to a button: with the codes "1", "2", "3" a 2 chooses position
// 1. Zero, a negative or an unlisted number ends in -1, no button.
void chooseNumber(RadioRow &row, int value)
{
    row.choose(value > 0 ? int(row.codes.indexOf(QString::number(value))) : -1);
}

} // namespace

RatingPage::RatingPage(AppraisalDetail &detail, int pageId, QWidget *parent)
    : QWidget(parent), m_detail(detail), m_pageId(pageId)
{
}

// Needed first in a page's constructor, because it creates m_content and m_layout, to which the
// page adds its controls. The buttons sit below the scroll area, so they stay in view while the
// content scrolls. A null backName gives a page without a back button.
void RatingPage::buildFrame(const char *contentName, const char *backName, const char *sendName)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    m_scroll = scrollPage(this, contentName, &m_content, &m_layout);
    v->addWidget(m_scroll, 1);
    m_buttons = new QWidget(this);
    auto *h = new QHBoxLayout(m_buttons);
    h->setContentsMargins(px(16), px(8), px(16), px(12));
    if (backName) {
        m_back = button(m_buttons, backName, QStringLiteral("lblBtnBack"));
        h->addWidget(m_back, 1);
        connect(m_back, &QPushButton::clicked, this, &RatingPage::backRequested);
    }
    m_send = button(m_buttons, sendName, QStringLiteral("lblBtnSend"));
    h->addWidget(m_send, 1);
    connect(m_send, &QPushButton::clicked, this, &RatingPage::sendRequested);
    v->addWidget(m_buttons);
}

// A page that can no longer be edited offers "next" instead of "send"; what a click then does is
// left to the receiver of sendRequested(), which goes out in both cases.
void RatingPage::setSendLook(bool editable)
{
    setKey(m_send, editable ? QStringLiteral("lblBtnSend") : QStringLiteral("lblBtnNext"));
    if (m_text)
        m_send->setText(m_text(m_send->property("bundleKey").toString()));
    m_scroll->verticalScrollBar()->setValue(0);
}

// The stored score appears only on a locked page and only above 0: a stored 8 gives the title with
// a colon and "8" beside it. Otherwise the score is emptied and collapsed, so nothing from an
// earlier call is left. Without a text function the key itself is shown.
void RatingPage::scoreTitle(QLabel *title, QLabel *score, const QString &titleKey, int stored, bool editable)
{
    const QString text = m_text ? m_text(titleKey) : titleKey;
    const bool shown = !editable && stored > 0;
    title->setText(shown ? text + QLatin1Char(':') : text);
    score->setText(shown ? QString::number(stored) : QString());
    collapse(score, !shown);
}

// Takes the string form of a signal, as SIGNAL() writes it. Qt looks it up at run time, so a
// misspelt one brings only a warning and no connection.
void RatingPage::onChange(QObject *sender, const char *signal)
{
    connect(sender, signal, this, SIGNAL(changed()));
}

// --- brief page

BriefPage::BriefPage(AppraisalDetail &detail, QWidget *parent)
    : RatingPage(detail, AppraisalDetail::PAGE_SESSION, parent)
{
    // No back button here. The caption key is replaced after buildFrame(), which sets the ordinary
    // send key, and it stays because this page's pageSet() does not call setSendLook().
    buildFrame("sessionScrollArea", nullptr, "submitSession");
    setKey(m_send, QStringLiteral("lblBtnStartRating"));
    // Adds a caption with a value label under it and returns only the value label, the part
    // pageSet() fills.
    const auto pair = [this](const char *captionKey, const char *name) {
        QLabel *caption = label(m_content, "", QString::fromLatin1(captionKey));
        caption->setProperty("ratingRole", QStringLiteral("question"));
        m_layout->addWidget(caption);
        QLabel *value = label(m_content, name);
        m_layout->addWidget(value);
        return value;
    };
    lStartTime = pair("lblRateTime", "lStartTime");
    lConsultantName = pair("lblRateConsultant", "lConsultantName");
    lLessonName = pair("lblRateLesson", "lLessonName");
    lDescription = pair("lblRateDescription", "lDescription");
    m_layout->addStretch(1);
}

void BriefPage::pageSet()
{
    lStartTime->setText(m_detail.startTime);
    lConsultantName->setText(m_detail.conEName);
    lLessonName->setText(m_detail.lessonName);
    lDescription->setText(m_detail.description);
}

// --- consultant page

ConsultantPage::ConsultantPage(AppraisalDetail &detail, QWidget *parent)
    : RatingPage(detail, AppraisalDetail::PAGE_CONSULT, parent)
{
    buildFrame("consultScrollArea", "lastStepConsultOption", "submitConsultOption");
    auto *avg = new QWidget(m_content);
    auto *ah = new QHBoxLayout(avg);
    ah->setContentsMargins(0, 0, 0, 0);
    QLabel *avgTitle = label(avg, "titleAverageRating", QStringLiteral("lblRateAverage"));
    avgTitle->setProperty("ratingRole", QStringLiteral("question"));
    avgTitle->setWordWrap(false);
    labelAverageRating = label(avg, "labelAverageRating");
    labelAverageRating->setProperty("ratingRole", QStringLiteral("score"));
    ah->addWidget(avgTitle);
    ah->addWidget(labelAverageRating);
    ah->addStretch(1);
    m_layout->addWidget(avg);
    hsConsultant = scoreBlock(m_content, m_layout, "titleConsul", "labelRatingConsul", "hsConsultant",
                              "txtConsulLow", "txtConsulHigh", &titleConsul, &labelRatingConsul);
    connect(hsConsultant, &QSlider::valueChanged, this, &RatingPage::changed);

    question(m_content, m_layout, "txtSpeakSpeed", "lblRateSpeed");
    speed = radioRow(m_content, m_layout, "speedRatingGroup", "radioSpeed", QStringLiteral("lblRateSpeed"),
                     list({"1", "2", "3"}));
    connect(speed.group, &QButtonGroup::idClicked, this, &RatingPage::changed);

    question(m_content, m_layout, "txtTimeAssign", "lblRateTimeAssign");
    // Position 2, code "B", is the answer that opens timeBad. The position and the code are tested
    // in different places: timeBadPageControl() looks for 2, collect() for "B". Moving "B" in this
    // list means changing the position tests too.
    timeAssign = radioRow(m_content, m_layout, "timeAssignGroup", "radioTimeAssign",
                          QStringLiteral("lblRateTimeAssign"), list({"3", "A", "B"}));
    timeGaps << gap(m_content, "timeAssignSpacing", px(15));
    m_layout->addWidget(timeGaps.last());
    timeBad = checkRows(m_content, m_layout,
                        {QStringLiteral("timeAssignBadArea"), QStringLiteral("timeAssignBadArea2")},
                        "checkTimeAssign", QStringLiteral("lblRateTimeBad"), list({"1", "4", "2"}), 2);

    question(m_content, m_layout, "txtSkill", "lblRateSkill");
    skill = radioRow(m_content, m_layout, "skillGroup", "radioSkill", QStringLiteral("lblRateSkill"),
                     list({"3", "A", "B"}));
    QList<QWidget *> skillRowsAt;
    skillBad = checkRows(
        m_content, m_layout,
        {QStringLiteral("skillBadArea1"), QStringLiteral("skillBadArea2"), QStringLiteral("skillBadArea3")},
        "checkSkill", QStringLiteral("lblRateSkillBad"), list({"6", "5", "1", "2", "4"}), 2);
    // A gap above each row of the skill's list.
    for (int i = 0; i < skillBad.rows.size(); ++i) {
        QWidget *g = gap(m_content, qPrintable(QStringLiteral("skillSpacing%1").arg(i + 1)), px(15));
        // The rows are already in the layout, so each gap is inserted at its row's index and
        // pushes the row down by one. indexOf() is asked anew every time because earlier
        // insertions shift the later rows.
        m_layout->insertWidget(m_layout->indexOf(skillBad.rows.at(i)), g);
        skillGaps << g;
    }

    question(m_content, m_layout, "txtAttitude", "lblRateAttitude");
    // Two answers open a list here: position 0, "A", the good points, and position 2, "C", the bad
    // ones.
    attitude = radioRow(m_content, m_layout, "attitudeGroup", "radioAttitude",
                        QStringLiteral("lblRateAttitude"), list({"A", "B", "C"}));
    goodGaps << gap(m_content, "attitudeSpacing1", px(15));
    m_layout->addWidget(goodGaps.last());
    attitudeGood = checkRows(m_content, m_layout, {QStringLiteral("attitudeGoodArea")}, "checkAttitudGood",
                             QStringLiteral("lblRateAttitudeGood"), list({"5", "4", "3"}), 3);
    badGaps << gap(m_content, "attitudeSpacing2", px(15));
    m_layout->addWidget(badGaps.last());
    attitudeBad = checkRows(m_content, m_layout, {QStringLiteral("attitudeBadArea")}, "checkAttitudBad",
                            QStringLiteral("lblRateAttitudeBad"), list({"2", "1", "6"}), 3);
    m_layout->addStretch(1);

    // idClicked reports clicks, not buttons checked from code, so pageSet() has to call the
    // control methods itself.
    connect(timeAssign.group, &QButtonGroup::idClicked, this, [this](int p) {
        Q_EMIT changed();
        timeBadPageControl(p);
    });
    connect(skill.group, &QButtonGroup::idClicked, this, [this](int p) {
        Q_EMIT changed();
        skillBadPageControl(p);
    });
    connect(attitude.group, &QButtonGroup::idClicked, this, [this](int p) {
        Q_EMIT changed();
        attitudePageControl(p);
    });
    for (CheckRows *rows : {&timeBad, &skillBad, &attitudeGood, &attitudeBad})
        for (QCheckBox *b : rows->boxes)
            connect(b, &QCheckBox::toggled, this, &RatingPage::changed);
}

// Opens the list for position 2 and closes it for any other, -1 included. Closing also unticks the
// boxes, so a member who goes from "B" to "A" and back finds an empty list.
void ConsultantPage::timeBadPageControl(int position)
{
    openArea(timeGaps, timeBad.rows, position == 2);
    if (position != 2)
        timeBad.clear();
}

void ConsultantPage::skillBadPageControl(int position)
{
    openArea(skillGaps, skillBad.rows, position == 2);
    if (position != 2)
        skillBad.clear();
}

// The two lists exclude each other: 0 opens the good one, 2 the bad one, 1 and -1 close both. Each
// list is cleared unless its own position is chosen, so switching from 0 to 2 drops the good
// ticks.
void ConsultantPage::attitudePageControl(int position)
{
    openArea(goodGaps, attitudeGood.rows, position == 0);
    openArea(badGaps, attitudeBad.rows, position == 2);
    if (position != 0)
        attitudeGood.clear();
    if (position != 2)
        attitudeBad.clear();
}

void ConsultantPage::pageSet()
{
    const bool editable = m_detail.getIsPageCanEdit(m_pageId);
    setSendLook(editable);
    // A NaN average, which would print as "nan", is shown as "-"; an average of 8.50 prints as
    // "8.5".
    labelAverageRating->setText(std::isnan(m_detail.consulAveRating)
                                    ? QStringLiteral("-")
                                    : QString::number(m_detail.consulAveRating));
    scoreTitle(titleConsul, labelRatingConsul, QStringLiteral("lblOptionConsulRating"),
               m_detail.consultantRating, editable);
    for (CheckRows *rows : {&timeBad, &skillBad, &attitudeGood, &attitudeBad}) {
        rows->clear();
        rows->setEnabled(editable);
    }
    for (RadioRow *row : {&speed, &timeAssign, &skill, &attitude})
        row->setEnabled(editable);
    // An editable page begins blank: slider at 9, no button chosen, the areas closed. Stored
    // answers are not put back, so another pageSet() on such a page discards what the controls
    // held.
    if (editable) {
        setSlider(hsConsultant, 9, true);
        for (RadioRow *row : {&speed, &timeAssign, &skill, &attitude})
            row->choose(-1);
        timeBadPageControl(-1);
        skillBadPageControl(-1);
        attitudePageControl(-1);
        return;
    }
    setSlider(hsConsultant, m_detail.consultantRating, false);
    chooseNumber(speed, m_detail.speedRating);
    // Chooses the button for the stored code and opens or closes its area; a default tree or a
    // code not in the row gives -1. The position is returned so that the caller ticks boxes only
    // where the area is open.
    const auto show = [](RadioRow &row, const RadioOption &tree, const std::function<void(int)> &control) {
        const int p = tree.checkIsDefault() ? -1 : int(row.codes.indexOf(tree.currentOption));
        row.choose(p);
        control(p);
        return p;
    };
    if (show(timeAssign, m_detail.timeAssignRadioOption, [this](int p) { timeBadPageControl(p); }) == 2)
        tickFrom(timeBad, m_detail.timeBadCheckOptions);
    if (show(skill, m_detail.skillRadioOption, [this](int p) { skillBadPageControl(p); }) == 2)
        tickFrom(skillBad, m_detail.skillBadCheckOptions);
    const int a = show(attitude, m_detail.behaviorRadioOption, [this](int p) { attitudePageControl(p); });
    if (a == 0)
        tickFrom(attitudeGood, m_detail.behaviorGoodCheckOptions);
    else if (a == 2)
        tickFrom(attitudeBad, m_detail.behaviorBadCheckOptions);
}

// Writes into the shared detail even when the page is incomplete; the result alone tells whether
// the questions are answered.
bool ConsultantPage::collect()
{
    AppraisalDetail &d = m_detail;
    d.consultantRating = hsConsultant->value();
    d.speedRating = numberChoice(speed);
    // setDefault() comes first, so that a second collect() after a changed choice starts from an
    // empty answer. Ticks count only under the code given in opens: with "B" chosen and the first
    // and third time boxes ticked, "1" and "2" become sub values of the tree.
    const auto take = [](RadioOption &tree, const RadioRow &row, const QString &opens,
                         const CheckRows &boxes) {
        tree.setDefault();
        if (row.position() < 0)
            return;
        tree.currentOption = row.code();
        if (tree.currentOption == opens)
            for (const QString &c : boxes.ticked())
                tree.setSubValue(c);
    };
    take(d.timeAssignRadioOption, timeAssign, QStringLiteral("B"), timeBad);
    take(d.skillRadioOption, skill, QStringLiteral("B"), skillBad);
    // Written out because two codes open a list here, "A" and "C"; "B" leaves boxes null and adds
    // no sub value.
    d.behaviorRadioOption.setDefault();
    if (attitude.position() >= 0) {
        d.behaviorRadioOption.currentOption = attitude.code();
        const CheckRows *boxes = attitude.code() == QLatin1String("A")   ? &attitudeGood
                                 : attitude.code() == QLatin1String("C") ? &attitudeBad
                                                                         : nullptr;
        if (boxes)
            for (const QString &c : boxes->ticked())
                d.behaviorRadioOption.setSubValue(c);
    }
    // Bare numbers must be above 0, which the -1 of an unchosen speed fails; for the trees
    // isOver() decides.
    return d.consultantRating > 0 && d.speedRating > 0 && d.timeAssignRadioOption.isOver() &&
           d.skillRadioOption.isOver() && d.behaviorRadioOption.isOver();
}

// --- material page

MaterialPage::MaterialPage(AppraisalDetail &detail, QWidget *parent)
    : RatingPage(detail, AppraisalDetail::PAGE_LESSON_PLAN, parent)
{
    buildFrame("lessonScrollArea", "lastStepPlanOption", "submitPlanOption");
    hsMaterial = scoreBlock(m_content, m_layout, "titleLessonPlan", "labelRatingLessonPlan", "hsMaterial",
                            "txtMaterLow", "txtMaterHi", &titleLessonPlan, &labelRatingLessonPlan);
    connect(hsMaterial, &QSlider::valueChanged, this, &RatingPage::changed);
    question(m_content, m_layout, "txtDifficult", "lblRateDifficult");
    difficult = radioRow(m_content, m_layout, "difficultGroup", "radioDifficult",
                         QStringLiteral("lblRateDifficult"), list({"1", "2", "3"}));
    connect(difficult.group, &QButtonGroup::idClicked, this, &RatingPage::changed);
    question(m_content, m_layout, "txtRequire", "lblRateRequire");
    auto *col = new QWidget(m_content);
    auto *cv = new QVBoxLayout(col);
    cv->setContentsMargins(0, 0, 0, 0);
    // Filled by hand, with one button per line. The button ids are the indexes into codes, so p ==
    // 3 in the click handler means code "9", the answer with a text of its own.
    require = {};
    require.codes = list({"10", "4", "5", "9"});
    require.group = new QButtonGroup(this);
    require.group->setObjectName(QStringLiteral("requireGroup"));
    for (int i = 0; i < 4; ++i) {
        auto *b = new QRadioButton(col);
        b->setObjectName(QStringLiteral("radioRequire%1").arg(i));
        setKey(b, QStringLiteral("lblRateRequire%1").arg(i));
        require.group->addButton(b, i);
        require.buttons << b;
        cv->addWidget(b);
    }
    m_layout->addWidget(col);
    textRequireInput = new QLineEdit(m_content);
    textRequireInput->setObjectName(QStringLiteral("textRequireInput"));
    textRequireInput->setMaxLength(500);
    m_layout->addWidget(textRequireInput);
    m_layout->addStretch(1);
    connect(require.group, &QButtonGroup::idClicked, this, [this](int p) {
        Q_EMIT changed();
        textRequireInput->setEnabled(p == 3);
    });
    // textEdited, unlike textChanged, stays silent on setText() and clear(), so pageSet() needs no
    // blocker for this field.
    connect(textRequireInput, &QLineEdit::textEdited, this, &RatingPage::changed);
}

void MaterialPage::pageSet()
{
    const bool editable = m_detail.getIsPageCanEdit(m_pageId);
    setSendLook(editable);
    if (m_text)
        textRequireInput->setPlaceholderText(m_text(QStringLiteral("lblRateRequireHint")));
    scoreTitle(titleLessonPlan, labelRatingLessonPlan, QStringLiteral("lblOptionLessonRating"),
               m_detail.materialRating, editable);
    difficult.setEnabled(editable);
    require.setEnabled(editable);
    // Off at first even on an editable page; a click on the last answer turns it on, a click on
    // another one off again.
    textRequireInput->setEnabled(false);
    if (editable) {
        setSlider(hsMaterial, 9, true);
        difficult.choose(-1);
        require.choose(-1);
        textRequireInput->clear();
        return;
    }
    setSlider(hsMaterial, m_detail.materialRating, false);
    chooseNumber(difficult, m_detail.difficultyRating);
    const RadioOption &tree = m_detail.requirementRadioOption;
    require.choose(tree.checkIsDefault() ? -1 : int(require.codes.indexOf(tree.currentOption)));
    // The text belongs to "9" alone; with another answer the field is emptied, even if the detail
    // still holds a comment.
    textRequireInput->setText(tree.currentOption == QLatin1String("9") ? m_detail.requireComment.textContext
                                                                       : QString());
}

bool MaterialPage::collect()
{
    AppraisalDetail &d = m_detail;
    d.materialRating = hsMaterial->value();
    d.difficultyRating = difficult.position() < 0 ? 0 : difficult.code().toInt();
    d.requirementRadioOption.setDefault();
    if (require.position() >= 0) {
        d.requirementRadioOption.currentOption = require.code();
        if (require.code() == QLatin1String("9"))
            d.requireComment.textContext = textRequireInput->text();
    }
    return d.materialRating > 0 && d.difficultyRating > 0 && d.requirementRadioOption.isOver();
}

// --- connection page

ConnectionPage::ConnectionPage(AppraisalDetail &detail, QWidget *parent)
    : RatingPage(detail, AppraisalDetail::PAGE_CONNECTION, parent)
{
    buildFrame("connectScrollArea", "lastStepConnectionOption", "submitConnectionOption");
    hsConnection = scoreBlock(m_content, m_layout, "titleConnection", "labelRatingConnection", "hsConnection",
                              "txtConnectLow", "txtConnectHi", &titleConnection, &labelRatingConnection);
    connect(hsConnection, &QSlider::valueChanged, this, &RatingPage::changed);
    question(m_content, m_layout, "txtConnectState", "lblRateConnectState");
    connectChoice = radioRow(m_content, m_layout, "connectGroup", "radioConnect",
                             QStringLiteral("lblRateConnect"), list({"7", "A", "B"}));
    // The codes follow the boxes on screen, not their numeric order: the first box stands for "4",
    // the sixth for "8".
    connectBad = checkRows(m_content, m_layout,
                           {QStringLiteral("connectBadArea1"), QStringLiteral("connectBadArea2"),
                            QStringLiteral("connectBadArea3")},
                           "checkConnect", QStringLiteral("lblRateConnectBad"),
                           list({"4", "5", "3", "1", "2", "8"}), 2);
    for (int i = 0; i < connectBad.rows.size(); ++i) {
        QWidget *g = gap(m_content, qPrintable(QStringLiteral("connectSpacing%1").arg(i + 1)), px(15));
        m_layout->insertWidget(m_layout->indexOf(connectBad.rows.at(i)), g);
        gaps << g;
    }
    m_layout->addStretch(1);
    QObject::connect(connectChoice.group, &QButtonGroup::idClicked, this, [this](int p) {
        Q_EMIT changed();
        connectPageControl(p);
    });
    for (QCheckBox *b : connectBad.boxes)
        QObject::connect(b, &QCheckBox::toggled, this, &RatingPage::changed);
}

// Position 2, code "B", opens the list; any other closes and unticks it. The last box also depends
// on isHaveClassmateRating, so that flag must be current in the detail before pageSet() runs.
void ConnectionPage::connectPageControl(int position)
{
    openArea(gaps, connectBad.rows, position == 2);
    // The sixth problem concerns classmates.
    connectBad.boxes.at(5)->setVisible(position == 2 && m_detail.isHaveClassmateRating);
    if (position != 2)
        connectBad.clear();
}

void ConnectionPage::pageSet()
{
    const bool editable = m_detail.getIsPageCanEdit(m_pageId);
    setSendLook(editable);
    scoreTitle(titleConnection, labelRatingConnection, QStringLiteral("lblOptionConnectRating"),
               m_detail.overallRating, editable);
    connectChoice.setEnabled(editable);
    connectBad.clear();
    connectBad.setEnabled(editable);
    if (editable) {
        setSlider(hsConnection, 9, true);
        connectChoice.choose(-1);
        connectPageControl(-1);
        return;
    }
    setSlider(hsConnection, m_detail.overallRating, false);
    const RadioOption &tree = m_detail.connectionRadioOption;
    const int p = tree.checkIsDefault() ? -1 : int(connectChoice.codes.indexOf(tree.currentOption));
    connectChoice.choose(p);
    // Called directly, since a button checked from code sends no idClicked. With p at -1, 0 or 1
    // the list closes and no ticks are read from the detail.
    connectPageControl(p);
    if (p == 2)
        tickFrom(connectBad, m_detail.connectionBadCheckOptions);
}

// As on the consultant page, the old answer is dropped first and ticks count only under "B": the
// first and third box give the sub values "4" and "3". The detail is written even if the result is
// false.
bool ConnectionPage::collect()
{
    AppraisalDetail &d = m_detail;
    d.overallRating = hsConnection->value();
    d.connectionRadioOption.setDefault();
    if (connectChoice.position() >= 0) {
        d.connectionRadioOption.currentOption = connectChoice.code();
        if (connectChoice.code() == QLatin1String("B"))
            for (const QString &c : connectBad.ticked())
                d.connectionRadioOption.setSubValue(c);
    }
    return d.overallRating > 0 && d.connectionRadioOption.isOver();
}

// --- comment page

CommentPage::CommentPage(AppraisalDetail &detail, QWidget *parent)
    : RatingPage(detail, AppraisalDetail::PAGE_COMMENT, parent)
{
    buildFrame("commentScrollArea", "lastStepCommentOption", "submitCommentOption");
    question(m_content, m_layout, "labelSuggest", "lblRateSuggest");
    textSuggestion = new QTextEdit(m_content);
    textSuggestion->setObjectName(QStringLiteral("textSuggestion"));
    textSuggestion->setAcceptRichText(false);
    textSuggestion->setMinimumHeight(px(110));
    m_layout->addWidget(textSuggestion);
    question(m_content, m_layout, "lableCompliment", "lblRateCompliment");
    textCompliment = new QTextEdit(m_content);
    textCompliment->setObjectName(QStringLiteral("textCompliment"));
    textCompliment->setAcceptRichText(false);
    textCompliment->setMinimumHeight(px(110));
    m_layout->addWidget(textCompliment);
    checkCallout = new QCheckBox(m_content);
    checkCallout->setObjectName(QStringLiteral("checkCallout"));
    setKey(checkCallout, QStringLiteral("lblRateCallout"));
    m_layout->addWidget(checkCallout);
    m_layout->addStretch(1);
    commentSpacer = new QWidget(m_buttons);
    commentSpacer->setObjectName(QStringLiteral("commentSpacer"));
    // buildFrame() has put the back button at 0 and the send button at 1, so index 1 places the
    // spacer between them. The cast relies on the QHBoxLayout made there.
    qobject_cast<QHBoxLayout *>(m_buttons->layout())->insertWidget(1, commentSpacer);
    // The page's own filling blocks these signals: only the member's typing counts.
    connect(textSuggestion, &QTextEdit::textChanged, this, &RatingPage::changed);
    connect(textCompliment, &QTextEdit::textChanged, this, &RatingPage::changed);
    connect(checkCallout, &QCheckBox::toggled, this, &RatingPage::changed);
}

void CommentPage::pageSet()
{
    const bool editable = m_detail.getIsPageCanEdit(m_pageId);
    setSendLook(editable);
    // The three blockers hold to the end of the method. setPlainText() and setChecked() emit the
    // same signals as typing and ticking, so without them filling the page would count as a
    // change.
    const QSignalBlocker b1(textSuggestion), b2(textCompliment), b3(checkCallout);
    textSuggestion->setPlainText(editable ? QString() : m_detail.suggestion);
    textCompliment->setPlainText(editable ? QString() : m_detail.compliment);
    checkCallout->setChecked(!editable && m_detail.isContactClient);
    textSuggestion->setEnabled(editable);
    textCompliment->setEnabled(editable);
    checkCallout->setEnabled(editable);
    // A locked page keeps only its back button, across the whole row.
    m_send->setVisible(editable);
    // While the page is editable, send button and spacer have fixed widths and the back button
    // stretches over the rest; at 0 both give their room to it.
    m_send->setFixedWidth(editable ? px(160) : 0);
    commentSpacer->setFixedWidth(editable ? px(100) : 0);
}

// Reopens the two texts after pageSet() has locked them; the contact box and the send button stay
// as they were. pageSet() sets the fields anew, so this call must follow it. Its blockers are gone
// by then, so typing emits changed().
void CommentPage::noSendComment()
{
    textSuggestion->setEnabled(true);
    textCompliment->setEnabled(true);
}
