/*
 * Shows a panel for each classmate of the lesson and turns the choices made there into the answer
 * trees held in AppraisalDetail. Each panel asks two questions, about the connection and about the
 * classmate's behaviour in class, and the third choice of either opens an area with details.
 * ClassmatePage::pageSet fills the panels from the stored classmates, blank when the page can be
 * edited and with the stored answers when it is locked. On sending, collect has each panel write
 * its answers back and reports whether all of them are complete. Panels are kept and reused
 * between openings, so each one is reset before it is filled.
 */
#include "features/ratings/ClassmatePage.h"

#include "features/ratings/AppraisalDetail.h"

#include <QBoxLayout>
#include <QScrollArea>

using namespace RatingUi;

namespace {

QStringList codeList(std::initializer_list<const char *> codes)
{
    QStringList out;
    for (const char *c : codes)
        out << QString::fromLatin1(c);
    return out;
}

const QStringList &problemCodes()
{
    // Row i of the problem list uses entry i, and showUI() lists the follow-up trees in the same
    // order. Changing the order in one place alone would attach answers to the wrong problem.
    static const QStringList c = codeList({"S2", "S3", "S4", "S5", "S6"});
    return c;
}

} // namespace

ClassmateDetailUI::ClassmateDetailUI(QWidget *parent) : QWidget(parent)
{
    setProperty("ratingRole", QStringLiteral("card"));
    setAttribute(Qt::WA_StyledBackground);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(px(12), px(10), px(12), px(10));
    lClassmateName = label(this, "lClassmateName");
    lClassmateName->setProperty("ratingRole", QStringLiteral("name"));
    v->addWidget(lClassmateName);
    QLabel *q1 = label(this, "labelClassmateConnect", QStringLiteral("lblRateClassmateConnect"));
    q1->setProperty("ratingRole", QStringLiteral("question"));
    v->addWidget(q1);
    // Positions 0, 1 and 2 carry the codes S1, A and B. The handlers below test for position 2
    // while checkOver() tests for "B", so the two must stay in step.
    conditionChoice = radioRow(this, v, "classmateConnectGroup", "radioConnect",
                               QStringLiteral("lblRateClassmateConnect"), codeList({"S1", "A", "B"}));
    connectBadArea = new QWidget(this);
    connectBadArea->setObjectName(QStringLiteral("connectBadArea"));
    auto *pv = new QVBoxLayout(connectBadArea);
    pv->setContentsMargins(px(24), 0, 0, 0);
    for (int i = 0; i < CONNECT_BAD_OPTION_NUM; ++i) {
        auto *row = new QWidget(connectBadArea);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto *box = new QCheckBox(row);
        box->setObjectName(QStringLiteral("checkConnectBad%1").arg(i));
        setKey(box, QStringLiteral("lblRateClassmateBad%1").arg(i));
        problemBoxes << box;
        h->addWidget(box);
        RadioRow pair;
        // For row 0 this gives S2C for "continue" and S2S for "move". The button ids 0 and 1 set
        // below are the positions in this list.
        pair.codes = {problemCodes().at(i) + QLatin1Char('C'), problemCodes().at(i) + QLatin1Char('S')};
        pair.group = new QButtonGroup(row);
        pair.group->setObjectName(QStringLiteral("connectBadGroup%1").arg(i));
        int n = 0;
        for (const char *kind : {"continue", "move"}) {
            auto *b = new QRadioButton(row);
            b->setObjectName(QStringLiteral("radioConnectBad%1_%2").arg(i).arg(QLatin1String(kind)));
            // The label beside the radio is a control of its own.
            QLabel *l = label(row, "", QStringLiteral("lblRateClassmate_%1").arg(QLatin1String(kind)));
            l->setObjectName(b->objectName() + QStringLiteral("_label"));
            l->setWordWrap(false);
            pair.group->addButton(b, n++);
            pair.buttons << b;
            followUpLabels << l;
            h->addWidget(b);
            h->addWidget(l);
        }
        h->addStretch(1);
        // Appended only after both buttons are in, because the list stores a copy of the pair.
        followUps << pair;
        pv->addWidget(row);
        // Ticking and unticking both drop the follow-up choice, so a problem ticked a second time
        // starts with its pair open again.
        QObject::connect(box, &QCheckBox::toggled, this, [this, i](bool) {
            followUps[i].choose(-1);
            showFollowUp(i, problemBoxes.at(i)->isChecked());
            Q_EMIT changed();
        });
        QObject::connect(pair.group, &QButtonGroup::idClicked, this, &ClassmateDetailUI::changed);
    }
    v->addWidget(connectBadArea);
    QLabel *q2 = label(this, "labelSituation", QStringLiteral("lblRateSituation"));
    q2->setProperty("ratingRole", QStringLiteral("question"));
    v->addWidget(q2);
    situation = radioRow(this, v, "classmateSituationGroup", "radioSituation",
                         QStringLiteral("lblRateSituation"), codeList({"P1", "A", "B"}));
    showBadArea = new QWidget(this);
    showBadArea->setObjectName(QStringLiteral("showBadArea"));
    auto *wv = new QVBoxLayout(showBadArea);
    wv->setContentsMargins(0, 0, 0, 0);
    // Box i belongs to code i of this list, and the codes are not in numeric order: the second box
    // is P7, not P3.
    weakPoints = checkRows(showBadArea, wv, {}, "checkSituationBad", QStringLiteral("lblRateSituationBad"),
                           codeList({"P2", "P7", "P3", "P8", "P4", "P9", "P5", "P10", "P6", "P11"}), 2);
    v->addWidget(showBadArea);
    for (QCheckBox *b : weakPoints.boxes)
        QObject::connect(b, &QCheckBox::toggled, this, &ClassmateDetailUI::changed);
    // idClicked answers to clicks and not to choices set from code, so showUI() has to open the
    // area itself. Leaving the third choice also wipes the details beneath it; otherwise they
    // would reappear when the member returned to it.
    QObject::connect(conditionChoice.group, &QButtonGroup::idClicked, this, [this](int p) {
        collapse(connectBadArea, p != 2);
        if (p != 2)
            for (int i = 0; i < CONNECT_BAD_OPTION_NUM; ++i)
                resetProblemRow(i);
        Q_EMIT changed();
    });
    QObject::connect(situation.group, &QButtonGroup::idClicked, this, [this](int p) {
        collapse(showBadArea, p != 2);
        if (p != 2)
            weakPoints.clear();
        Q_EMIT changed();
    });
    // Comes last because it works on the controls created above.
    setInitState();
}

void ClassmateDetailUI::showFollowUp(int i, bool shown)
{
    // Only hidden: the pair keeps its room so the rows do not jump.
    for (QRadioButton *b : followUps.at(i).buttons) {
        QSizePolicy p = b->sizePolicy();
        p.setRetainSizeWhenHidden(true);
        b->setSizePolicy(p);
        b->setVisible(shown);
    }
    // The labels lie in one flat list, two per row, so row 3 owns entries 6 and 7.
    for (int k = 0; k < 2; ++k) {
        QLabel *l = followUpLabels.at(i * 2 + k);
        QSizePolicy p = l->sizePolicy();
        p.setRetainSizeWhenHidden(true);
        l->setSizePolicy(p);
        l->setVisible(shown);
    }
}

void ClassmateDetailUI::resetProblemRow(int i)
{
    {
        // Without the blocker the toggled handler would emit changed and a mere reset would look
        // like an edit. The handler's other work, clearing and hiding the pair, is therefore done
        // by hand below.
        const QSignalBlocker block(problemBoxes.at(i));
        problemBoxes.at(i)->setChecked(false);
    }
    followUps[i].choose(-1);
    showFollowUp(i, false);
}

// Empties the panel and closes both detail areas, but leaves the enabled state alone; showUI()
// sets that.
void ClassmateDetailUI::setInitState()
{
    lClassmateName->clear();
    conditionChoice.choose(-1);
    collapse(connectBadArea, true);
    for (int i = 0; i < CONNECT_BAD_OPTION_NUM; ++i)
        resetProblemRow(i);
    situation.choose(-1);
    collapse(showBadArea, true);
    weakPoints.clear();
}

// An editable panel is left blank apart from the name, even if the classmate already holds
// answers. Stored answers are put back only on a locked page.
void ClassmateDetailUI::showUI(const ClassmateInfo &c, bool editable)
{
    setInitState();
    lClassmateName->setText(c.name + QLatin1Char(':'));
    conditionChoice.setEnabled(editable);
    situation.setEnabled(editable);
    weakPoints.setEnabled(editable);
    for (int i = 0; i < CONNECT_BAD_OPTION_NUM; ++i) {
        problemBoxes.at(i)->setEnabled(editable);
        followUps[i].setEnabled(editable);
    }
    if (editable)
        return;
    const RadioOption &cond = c.computerRadioOption;
    // An unanswered question, or a stored code that is not among the choices, gives -1 and leaves
    // the row without a choice.
    const int p = cond.checkIsDefault() ? -1 : int(conditionChoice.codes.indexOf(cond.currentOption));
    conditionChoice.choose(p);
    if (p == 2) {
        collapse(connectBadArea, false);
        // One tree per problem row, in the order of problemCodes().
        const QList<const RadioOption *> pairs{&c.echoRadioOption, &c.soundRadioOption, &c.vedioRadioOption,
                                               &c.volumeRadioOption, &c.environmentRadioOption};
        for (int i = 0; i < CONNECT_BAD_OPTION_NUM; ++i) {
            if (!c.computerBadCheckOptions.getIsSelectOption(problemCodes().at(i)))
                continue;
            {
                const QSignalBlocker block(problemBoxes.at(i));
                problemBoxes.at(i)->setChecked(true);
            }
            // Needed because the blocked tick above did not run the handler that normally reveals
            // the pair.
            showFollowUp(i, true);
            const QString held = pairs.at(i)->currentOption;
            // In row 2, for example, a held "S4S" is at index 1 and selects "move"; an empty
            // answer selects neither button.
            followUps[i].choose(held.isEmpty() ? -1 : int(followUps.at(i).codes.indexOf(held)));
        }
    }
    const RadioOption &perf = c.performanceRadioOption;
    const int q = perf.checkIsDefault() ? -1 : int(situation.codes.indexOf(perf.currentOption));
    situation.choose(q);
    if (q == 2) {
        collapse(showBadArea, false);
        for (int i = 0; i < weakPoints.boxes.size(); ++i) {
            const QSignalBlocker block(weakPoints.boxes.at(i));
            weakPoints.boxes.at(i)->setChecked(
                c.performanceBadCheckOptions.getIsSelectOption(weakPoints.codes.at(i)));
        }
    }
}

// Rewrites both answer trees from the controls. Each is first set back to its default, so nothing
// from an earlier attempt survives, and a question without a choice stays at that default. With
// choice B, S2 ticked with "continue" and S5 ticked without a follow-up, the connection tree gets
// B, then S2, S2C and S5. Whether that is complete is decided later by isOver().
void ClassmateDetailUI::checkOver(ClassmateInfo &c) const
{
    c.computerRadioOption.setDefault();
    if (conditionChoice.position() >= 0) {
        c.computerRadioOption.currentOption = conditionChoice.code();
        if (conditionChoice.code() == QLatin1String("B")) {
            for (int i = 0; i < CONNECT_BAD_OPTION_NUM; ++i) {
                if (!problemBoxes.at(i)->isChecked())
                    continue;
                c.computerRadioOption.setSubValue(problemCodes().at(i));
                if (followUps.at(i).position() >= 0)
                    c.computerRadioOption.setSubValue(followUps.at(i).code());
            }
        }
    }
    c.performanceRadioOption.setDefault();
    if (situation.position() >= 0) {
        c.performanceRadioOption.currentOption = situation.code();
        if (situation.code() == QLatin1String("B"))
            for (const QString &code : weakPoints.ticked())
                c.performanceRadioOption.setSubValue(code);
    }
}

ClassmatePage::ClassmatePage(AppraisalDetail &detail, QWidget *parent)
    : RatingPage(detail, AppraisalDetail::PAGE_CLASSMATE, parent)
{
    buildFrame("classmateScrollArea", "lastStepClassmateOption", "submitClassmateOption");
    titleClassmate = label(m_content, "titleClassmate", QStringLiteral("lblRateClassmateTitle"));
    titleClassmate->setProperty("ratingRole", QStringLiteral("question"));
    m_layout->addWidget(titleClassmate);
    titleNoClassmateArea = new QWidget(m_content);
    titleNoClassmateArea->setObjectName(QStringLiteral("titleNoClassmateArea"));
    auto *nv = new QVBoxLayout(titleNoClassmateArea);
    nv->addWidget(label(titleNoClassmateArea, "titleNoClassmate", QStringLiteral("lblRateNoClassmate")));
    m_layout->addWidget(titleNoClassmateArea);
    auto *panels = new QWidget(m_content);
    m_panelLayout = new QVBoxLayout(panels);
    m_panelLayout->setContentsMargins(0, 0, 0, 0);
    m_panelLayout->setSpacing(px(25));
    m_layout->addWidget(panels);
    m_layout->addStretch(1);
    for (int i = 0; i < 5; ++i)
        panel(i);
}

// Gives panel i, first creating any panels missing up to it, so the number of classmates has no
// fixed limit here. The index must not be negative.
ClassmateDetailUI *ClassmatePage::panel(int i)
{
    while (m_panels.size() <= i) {
        auto *p = new ClassmateDetailUI(m_panelLayout->parentWidget());
        p->setObjectName(QStringLiteral("classmateInfo%1").arg(m_panels.size()));
        // The panels made in the constructor exist before the form hands over its bundle; one
        // added later has to apply the texts itself.
        if (m_text)
            applyTexts(p, m_text);
        QObject::connect(p, &ClassmateDetailUI::changed, this, &RatingPage::changed);
        m_panelLayout->addWidget(p);
        m_panels << p;
    }
    return m_panels.at(i);
}

void ClassmatePage::pageSet()
{
    const qsizetype n = m_detail.classmateInfo.size();
    const bool editable = m_detail.getIsPageCanEdit(m_pageId);
    setSendLook(editable);
    collapse(titleNoClassmateArea, n != 0);
    // Runs over the larger of the two counts. With 2 classmates and 5 panels, panels 2 to 4 are
    // emptied and collapsed, so nobody from an earlier lesson stays visible; with 7 classmates,
    // panels 5 and 6 are created on the way.
    for (qsizetype i = 0; i < qMax<qsizetype>(n, m_panels.size()); ++i) {
        ClassmateDetailUI *p = panel(int(i));
        p->setInitState();
        collapse(p, i >= n);
        if (i < n)
            p->showUI(*m_detail.classmateInfo.at(i), editable);
    }
}

// Each classmate's answers are written back even after an incomplete one has been found, since
// checkOver() runs ahead of the test. Without classmates the result is true, though onSubmit()
// moves on before asking in that case.
bool ClassmatePage::collect()
{
    bool complete = true;
    for (qsizetype i = 0; i < m_detail.classmateInfo.size(); ++i) {
        ClassmateInfo &c = *m_detail.classmateInfo.at(i);
        panel(int(i))->checkOver(c);
        complete = complete && c.computerRadioOption.isOver() && c.performanceRadioOption.isOver();
    }
    return complete;
}
