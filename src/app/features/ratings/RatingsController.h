#pragma once

#include "features/AppContext.h"
#include "features/AppShell.h"
#include "features/ratings/AppraisalDetail.h"
#include "features/ratings/RatingApi.h"

#include <QJsonObject>
#include <QObject>

#include <functional>
#include <memory>

class AppraisalDetailUI;
class AppraisalTipsCountdown;
class MemberController;
class RatingListPage;
struct AppraisalInfo;
struct LumoraControls;

// The lesson ratings: the rating list (page 27), the rating form (page 28) and the after-class
// prompt. Wires the rating API, the form state, the list page and the form; it reads the member's
// serial from the member room.
class RatingsController : public QObject
{
    Q_OBJECT
public:
    RatingsController(AppContext &context, AppShell &shell, MemberController &member,
                      LumoraControls &controls);
    ~RatingsController() override;

    // The clock of the list's start date and deadlines (device time; a test may set it).
    std::function<qint64()> clock;

    AppraisalDetail detail;
    AppraisalTipsCountdown *appraisalTips = nullptr;
    RatingApi api;

    // --- list (page 27)
    void enterAppraisalList();
    void setAppraisalList(const QString &reply);
    void selectAppraisalHandle(const std::shared_ptr<AppraisalInfo> &row, int state);
    void consultFavoriteHandle(const QString &consultantSn, bool isFavorite);
    void setConsulFavoriteHandle(const QString &reply);
    void backToAppraisalList();
    QString getClientSN() const;

    // --- form (page 28)
    void enterAssignAppraisal();
    void setCurrentAppraisalInfo(const QString &reply);

    // --- class entry and the after-class prompt
    void captureClassEntry(const QJsonObject &classInfo, const QString &sessionSn, const QString &userSn);
    bool canShowTips() const;
    void confirmFeedback();
    void confirmNotFeedback();

    RatingListPage *listPage();
    AppraisalDetailUI *form();

private:
    void detailHandleHttpServiceFail(const HttpFault &fault);
    void favoriteHandleHttpServiceFault(const HttpFault &fault);
    QString text(const char *key) const;

    AppContext &m_ctx;
    AppShell &m_shell;
    MemberController &m_member;
    LumoraControls &ui;
    // The tokens of the latest list and stored-rating requests: a reply to an earlier opening
    // of the list or the form is dropped, so it never shows another class's rating.
    quint64 m_listToken = 0;
    quint64 m_detailToken = 0;
    RatingListPage *m_list = nullptr;
    AppraisalDetailUI *m_form = nullptr;
};
