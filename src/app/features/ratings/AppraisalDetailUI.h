#pragma once

#include "features/ratings/RatingWidgets.h"

#include <QList>
#include <QWidget>

#include <functional>

class AppShell;
class AppraisalDetail;
class BriefPage;
class ClassmatePage;
class CommentPage;
class ConnectionPage;
class ConsultantPage;
class MaterialPage;
class QStackedWidget;
class RatingApi;
class RatingPage;
struct HttpFault;

// One tab of the form: the caption of a page and whether it is the page shown.
struct TextListOption
{
    QString text;
    bool isSelected = false;
    int index = 0;
};

// The tab strip: one caption per page; the tab of the open page in the "worked" look. Tapping a
// tab changes nothing: the tabs only show where the member is.
class AppraisalDetailOptionList : public QWidget
{
    Q_OBJECT
public:
    explicit AppraisalDetailOptionList(QWidget *parent);
    void setOptions(const QList<TextListOption> &options);
    void select(int page);
    const QList<TextListOption> &options() const { return m_options; }
    // The caption control of a page's tab (null when the form has no such page).
    QLabel *tab(int page) const;

private:
    void redraw();
    QList<TextListOption> m_options;
    QList<QLabel *> m_tabs;
};

// The rating form, page 28: a tab strip and one of six pages. Each rating page is sent by itself
// and locked from then on; leaving an open lesson asks first.
class AppraisalDetailUI : public QWidget
{
    Q_OBJECT
public:
    AppraisalDetailUI(AppraisalDetail &detail, RatingApi &api, AppShell &shell, QWidget *parent);

    // Back to the rating list (which loads it again).
    std::function<void()> backToListWanted;

    void initLoading();
    void initShow();
    bool checkIsExit();
    void selectHandle(int) {}

    void select(int page);
    void nextPage();
    void prePage();
    void onPrePage();

    int currentPage() const { return _page; }
    bool isHaveEdit = false;
    QString viewState() const { return m_state; }
    RatingPage *page(int id) const;
    AppraisalDetailOptionList *optionList = nullptr;

    BriefPage *briefPage = nullptr;
    ConsultantPage *consultPage = nullptr;
    MaterialPage *lessonPlanPage = nullptr;
    ConnectionPage *connectionPage = nullptr;
    ClassmatePage *classmatePage = nullptr;
    CommentPage *commentPage = nullptr;

private:
    void checkStateInit();
    void setViewState(const QString &state);
    void onSubmit(int page);
    void onSumbitComment();
    void sendComment();
    void sendRatingState(int page);
    void handleHttpServiceFail(int page, const HttpFault &fault);
    void backAppraisalPage();
    QString text(const char *key) const;

    AppraisalDetail &m_detail;
    RatingApi &m_api;
    AppShell &m_shell;
    int _page = -1;
    QString m_state;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_loading = nullptr;
    QList<RatingPage *> m_pages;
};
