/*
 * Runs the rating form as a tab strip above a stack of six pages, where one page number decides
 * which tab is lit, which page is open and which request is sent. The state opens on a loading
 * view, and initShow then picks the first page from the shared AppraisalDetail. For the
 * consultant, material, connection and classmate pages, onSubmit collects the answers into that
 * object, builds the query from it and hands it to RatingApi. The reply arrives on the page's own
 * request object and either locks the page and moves on or raises a failure dialog. The brief page
 * simply opens the consultant page, and the comment page asks for confirmation before sending.
 */
#include "features/ratings/AppraisalDetailUI.h"

#include "features/AppShell.h"
#include "features/ratings/AppraisalDetail.h"
#include "features/ratings/ClassmatePage.h"
#include "features/ratings/RatingApi.h"
#include "features/ratings/RatingPages.h"

#include <QBoxLayout>
#include <QStackedWidget>
#include <QTextEdit>

using namespace RatingUi;

AppraisalDetailOptionList::AppraisalDetailOptionList(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("optionList"));
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(px(2));
}

void AppraisalDetailOptionList::setOptions(const QList<TextListOption> &options)
{
    // m_options and m_tabs run in parallel, so both are replaced together. Deleting a label also
    // takes it out of the layout; pointers obtained earlier from tab() are dead after this call.
    m_options = options;
    qDeleteAll(m_tabs);
    m_tabs.clear();
    for (const TextListOption &o : m_options) {
        QLabel *l = label(this, "optionItem");
        l->setObjectName(QStringLiteral("optionItem%1").arg(o.index));
        l->setAlignment(Qt::AlignCenter);
        l->setMinimumHeight(px(40));
        l->setText(o.text);
        layout()->addWidget(l);
        m_tabs << l;
    }
    redraw();
}

// A page without a tab, such as the -1 used while loading, leaves every tab in the unworked look.
void AppraisalDetailOptionList::select(int page)
{
    for (TextListOption &o : m_options)
        o.isSelected = o.index == page;
    redraw();
}

// The page number is not the position in the strip. Without the classmate tab, page 5 sits at
// position 4, and asking for page 4 gives null.
QLabel *AppraisalDetailOptionList::tab(int page) const
{
    for (qsizetype i = 0; i < m_options.size(); ++i)
        if (m_options.at(i).index == page)
            return m_tabs.at(i);
    return nullptr;
}

void AppraisalDetailOptionList::redraw()
{
    for (qsizetype i = 0; i < m_options.size(); ++i) {
        const bool worked = m_options.at(i).isSelected;
        m_tabs.at(i)->setProperty("tabState", worked ? QStringLiteral("worked") : QStringLiteral("unworked"));
        // "worked": white on the brand red; "unworked": a dark grey tab whose caption is light
        // enough to read on it (a mid grey would vanish there).
        m_tabs.at(i)->setStyleSheet(
            worked ? QStringLiteral("color: #FFFFFF; background: #AB0303; font-weight: 600;")
                   : QStringLiteral("color: #DDDDDD; background: #414141;"));
    }
}

AppraisalDetailUI::AppraisalDetailUI(AppraisalDetail &detail, RatingApi &api, AppShell &shell,
                                     QWidget *parent)
    : QWidget(parent), m_detail(detail), m_api(api), m_shell(shell)
{
    setObjectName(QStringLiteral("AppraisalDetailUI"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(sheet());
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    optionList = new AppraisalDetailOptionList(this);
    v->addWidget(optionList);
    m_loading = label(this, "appraisalLoading", QStringLiteral("lblRatingLoading"));
    m_loading->setAlignment(Qt::AlignCenter);
    v->addWidget(m_loading, 1);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("appraisalPageArea"));
    v->addWidget(m_stack, 1);

    briefPage = new BriefPage(detail, m_stack);
    consultPage = new ConsultantPage(detail, m_stack);
    lessonPlanPage = new MaterialPage(detail, m_stack);
    connectionPage = new ConnectionPage(detail, m_stack);
    classmatePage = new ClassmatePage(detail, m_stack);
    commentPage = new CommentPage(detail, m_stack);
    // The list must stay in the order of the PAGE_ constants, because page() and setViewState()
    // use the page number as the index.
    m_pages = {briefPage, consultPage, lessonPlanPage, connectionPage, classmatePage, commentPage};
    // The lookup asks the shell on each call instead of holding texts, so applying the texts again
    // picks up a changed bundle.
    const BundleText bundle = [this](const QString &key) { return m_shell.bundleText(key); };
    for (RatingPage *p : m_pages) {
        p->setBundle(bundle);
        m_stack->addWidget(p);
        connect(p, &RatingPage::changed, this, [this] { isHaveEdit = true; });
        connect(p, &RatingPage::backRequested, this, &AppraisalDetailUI::onPrePage);
        const int id = p->pageId();
        if (id == AppraisalDetail::PAGE_SESSION)
            connect(p, &RatingPage::sendRequested, this, [this] { select(AppraisalDetail::PAGE_CONSULT); });
        else if (id == AppraisalDetail::PAGE_COMMENT)
            connect(p, &RatingPage::sendRequested, this, &AppraisalDetailUI::onSumbitComment);
        else
            connect(p, &RatingPage::sendRequested, this, [this, id] { onSubmit(id); });
        // Replies are wired once per page here, with the page number captured, so an answer is
        // credited to the page it belongs to even when another page is open by then. A reply that
        // arrives but reports no success is turned into a fault with the message "refused", which
        // handleHttpServiceFail looks for when it chooses its text.
        if (RequestObject *r = m_api.submit(id)) {
            connect(r, &RequestObject::result, this, [this, id](const QString &reply, quint64) {
                if (RatingApi::isSuccess(reply))
                    sendRatingState(id);
                else
                    handleHttpServiceFail(id, HttpFault{0, 0, QStringLiteral("refused")});
            });
            connect(r, &RequestObject::fault, this,
                    [this, id](const HttpFault &f, quint64) { handleHttpServiceFail(id, f); });
        }
    }
    setViewState(QStringLiteral("loading"));
}

QString AppraisalDetailUI::text(const char *key) const
{
    return m_shell.bundleText(QString::fromLatin1(key));
}

// Gives null for a number outside the list, including -1; select() relies on that to open nothing.
RatingPage *AppraisalDetailUI::page(int id) const
{
    return id >= 0 && id < m_pages.size() ? m_pages.at(id) : nullptr;
}

// The name "loading" swaps the strip and the stack for the waiting label; other names show the
// form. _page has to be set before the call, since the stack follows it.
void AppraisalDetailUI::setViewState(const QString &state)
{
    m_state = state;
    const bool loading = state == QLatin1String("loading");
    optionList->setVisible(!loading);
    m_stack->setVisible(!loading);
    m_loading->setVisible(loading);
    if (!loading && _page >= 0)
        m_stack->setCurrentWidget(m_pages.at(_page));
}

// Rebuilds the strip with no tab selected, so callers follow it with select(). The classmate tab
// depends on isHaveClassmateRating, which must be filled in beforehand.
void AppraisalDetailUI::checkStateInit()
{
    QList<TextListOption> tabs;
    const auto add = [&tabs, this](const char *key, int page) {
        tabs << TextListOption{text(key), false, page};
    };
    add("lblTitleBrief", AppraisalDetail::PAGE_SESSION);
    add("lblTitleConsul", AppraisalDetail::PAGE_CONSULT);
    add("lblTitleLessonPlan", AppraisalDetail::PAGE_LESSON_PLAN);
    add("lblTitleConnect", AppraisalDetail::PAGE_CONNECTION);
    if (m_detail.isHaveClassmateRating)
        add("lblTitleClassmate", AppraisalDetail::PAGE_CLASSMATE);
    add("lblTitleComment", AppraisalDetail::PAGE_COMMENT);
    optionList->setOptions(tabs);
}

void AppraisalDetailUI::initLoading()
{
    // The bundle may have changed since the last opening.
    applyTexts(this, [this](const QString &key) { return m_shell.bundleText(key); });
    setViewState(QStringLiteral("loading"));
    checkStateInit();
    // With -1 there is no page to open, so select() leaves the loading view in place and just
    // clears the tab mark and the edit flag.
    select(-1);
}

void AppraisalDetailUI::initShow()
{
    checkStateInit();
    select(m_detail.getInitShowPage());
}

void AppraisalDetailUI::select(int page)
{
    _page = page;
    optionList->select(page);
    if (RatingPage *p = this->page(page)) {
        p->pageSet();
        // Indexed by page number, so the names must keep the order of the PAGE_ constants.
        static const char *states[] = {"page_session",    "page_consult",   "page_lesson_plan",
                                       "page_connection", "page_classmate", "page_comment"};
        setViewState(QString::fromLatin1(states[page]));
    }
    // Cleared last, so that a changed signal raised while pageSet() fills the controls does not
    // count as an edit by the member.
    isHaveEdit = false;
}

void AppraisalDetailUI::nextPage()
{
    select(m_detail.getNextPage(_page));
}

void AppraisalDetailUI::prePage()
{
    select(m_detail.getPrePage(_page));
}

void AppraisalDetailUI::onPrePage()
{
    if (!isHaveEdit) {
        prePage();
        return;
    }
    // Callbacks and captions are given in the same order: the first button has no action and keeps
    // the member on the page, the second goes back.
    m_shell.showCusDialogFromTwoBtn(
        text("lblTipsPageUnWriteOver"), {}, [this] { prePage(); }, text("lblTipsBtnWrite"),
        text("lblTipsBtnBackPrePage"));
}

void AppraisalDetailUI::onSubmit(int page)
{
    RatingPage *p = this->page(page);
    // A locked page, or a classmate page without classmates, only moves on.
    if (!m_detail.getIsPageCanEdit(page) ||
        (page == AppraisalDetail::PAGE_CLASSMATE && m_detail.classmateInfo.isEmpty())) {
        select(m_detail.getNextPage(page));
        return;
    }
    // Must come before the query is built: collecting copies the answers from the controls into
    // m_detail, and the query functions read them from there.
    if (!p->collect()) {
        m_shell.showCusDialogFromSingleBtn(text("lblTipsPageUnWriteOver"), nullptr, text("btnOK"));
        return;
    }
    RatingApi::Query query;
    switch (page) {
    case AppraisalDetail::PAGE_CONSULT:
        query = m_api.consultantQuery(m_detail);
        break;
    case AppraisalDetail::PAGE_LESSON_PLAN:
        query = m_api.materialQuery(m_detail);
        break;
    case AppraisalDetail::PAGE_CONNECTION:
        query = m_api.connectionQuery(m_detail);
        break;
    // Stands for the classmate page. The brief and comment pages have their own handlers and do
    // not come through here.
    default:
        query = m_api.classmateQuery(m_detail);
        break;
    }
    m_shell.showSpinner(true);
    m_api.send(m_api.submit(page), RatingApi::submitEndpoint(page), query);
}

// Locks the page before another is shown, because a page asks getIsPageCanEdit when it is set up.
// The form moves on only if the sent page is still open, so a late reply does not pull the member
// away from another page. After the comment page there is nowhere further to go, and closing the
// dialog returns to the list.
void AppraisalDetailUI::sendRatingState(int page)
{
    m_shell.showSpinner(false);
    m_detail.setCanNotEditFrom(page);
    if (page == AppraisalDetail::PAGE_COMMENT) {
        m_shell.showCusDialogFromSingleBtn(
            text("lblTipsAllPageWrite"), [this] { backAppraisalPage(); }, text("btnClose"));
        return;
    }
    // The answers just sent stay in the form state: coming back shows them locked.
    if (_page == page)
        nextPage();
}

void AppraisalDetailUI::handleHttpServiceFail(int page, const HttpFault &fault)
{
    m_shell.handleHttpServiceFault(fault);
    const bool refused = fault.message == QLatin1String("refused");
    // The page conditions are tested when the dialog is closed, not when the fault arrives. A
    // failed comment then takes the same noSendComment() path as a cancelled one.
    m_shell.showCusDialogFromSingleBtn(
        text(refused ? "lblTipsRatingRefused" : "lblTipsNoNetwork"),
        [this, page] {
            // checkIsSendComment: the comment page is still open for sending.
            if (page == AppraisalDetail::PAGE_COMMENT && _page == AppraisalDetail::PAGE_COMMENT &&
                m_detail.getIsPageCanEdit(AppraisalDetail::PAGE_COMMENT))
                commentPage->noSendComment();
        },
        text("btnOK"));
}

void AppraisalDetailUI::onSumbitComment()
{
    if (!m_detail.getIsPageCanEdit(AppraisalDetail::PAGE_COMMENT))
        return;
    // The texts are frozen while the question is open, because sendComment() reads them from the
    // controls after the member confirms.
    commentPage->textSuggestion->setEnabled(false);
    commentPage->textCompliment->setEnabled(false);
    m_shell.showCusDialogFromTwoBtn(
        text("lblTipSend"), [this] { sendComment(); }, [this] { commentPage->noSendComment(); },
        text("lblTipsBtnSend"), text("lblTipsBtnCancelSend"));
}

// Unlike the other pages, this one takes its answers straight from the controls; only the lesson's
// sn comes from the form state.
void AppraisalDetailUI::sendComment()
{
    m_shell.showSpinner(true);
    m_api.send(m_api.submit(AppraisalDetail::PAGE_COMMENT),
               RatingApi::submitEndpoint(AppraisalDetail::PAGE_COMMENT),
               m_api.sessionQuery(m_detail.sn, commentPage->textSuggestion->toPlainText(),
                                  commentPage->textCompliment->toPlainText(),
                                  commentPage->checkCallout->isChecked()));
}

void AppraisalDetailUI::backAppraisalPage()
{
    isHaveEdit = false;
    if (backToListWanted)
        backToListWanted();
}

// True means the caller may leave at once. False means a dialog has been raised, and leaving then
// happens through backToListWanted if the member picks the first button.
bool AppraisalDetailUI::checkIsExit()
{
    if (m_detail.isCanQuickExit())
        return true;
    m_shell.showCusDialogFromTwoBtn(
        text("lblTipsExitAppraisal"), [this] { backAppraisalPage(); }, {}, text("lblTipsBtnToExit"),
        text("lblTipsBtnWrite"));
    return false;
}
