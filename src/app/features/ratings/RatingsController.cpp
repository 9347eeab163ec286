/*
 * Connects the rating requests with the list page, the form and the after-class prompt, keeping
 * the state of the rating being worked on in `detail`. Opening the list or the form sends a
 * request and stores its token; the reply returns through the connections made in the constructor
 * and is applied if its token still matches. A tapped row fills `detail` before the page changes,
 * because the form's request takes the class serial from there. Entering a class leaves its
 * serial, names and times in the same object, and the prompt later opens the form from these
 * without a row.
 */
#include "features/ratings/RatingsController.h"

#include "core/KavantConstants.h"
#include "core/util/JsonReader.h"
#include "features/member/MemberController.h"
#include "features/ratings/AfterClassPrompt.h"
#include "features/ratings/AppraisalDetailUI.h"
#include "features/ratings/RatingList.h"
#include "widgets/LumoraControls.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QJsonArray>

#include <cmath>
#include <limits>

using K = KavantConstants;

// Members are initialised in the order of their declaration, which puts `api` before `m_ctx` and
// `m_member`. So `api` takes its requests from the parameter, and its two lambdas, which go
// through `this`, must not be called before construction has passed those members. Being lambdas,
// they read the serial and the clock at the time of the call, so a later login or a replaced clock
// takes effect.
RatingsController::RatingsController(AppContext &context, AppShell &shell, MemberController &member,
                                     LumoraControls &controls)
    : QObject(&context.root), clock([] { return QDateTime::currentMSecsSinceEpoch(); }),
      api(
          context.requests, [this] { return getClientSN(); }, [this] { return clock(); }),
      m_ctx(context), m_shell(shell), m_member(member), ui(controls)
{
    setObjectName(QStringLiteral("ratings"));
    appraisalTips = new AppraisalTipsCountdown(this);
    appraisalTips->setObjectName(QStringLiteral("appraisalTips"));

    HttpRequestObjects &r = m_ctx.requests;
    connect(r.getAppraisalListService, &RequestObject::result, this,
            [this](const QString &t, quint64 token) {
                if (token == m_listToken)
                    setAppraisalList(t);
            });
    // A fault of an outdated request is dropped like its reply, so it is not reported while a
    // newer request is still open.
    connect(r.getAppraisalListService, &RequestObject::fault, this, [this](const HttpFault &f, quint64 token) {
        if (token == m_listToken)
            m_shell.handleHttpServiceFault(f);
    });
    connect(r.getAppraisalDetailService, &RequestObject::result, this,
            [this](const QString &t, quint64 token) {
                if (token == m_detailToken)
                    setCurrentAppraisalInfo(t);
            });
    connect(r.getAppraisalDetailService, &RequestObject::fault, this,
            [this](const HttpFault &f, quint64 token) {
                if (token == m_detailToken)
                    detailHandleHttpServiceFail(f);
            });
    connect(r.setConsulFavoriteService, &RequestObject::result, this,
            [this](const QString &t, quint64) { setConsulFavoriteHandle(t); });
    connect(r.setConsulFavoriteService, &RequestObject::fault, this,
            [this](const HttpFault &f, quint64) { favoriteHandleHttpServiceFault(f); });

    PageNeighbours &n = m_ctx.neighbours;
    n.enterAppraisalList = [this] { enterAppraisalList(); };
    n.enterAssignAppraisal = [this] { enterAssignAppraisal(); };
    n.canShowTips = [this] { return canShowTips(); };
    // `form()` builds the form on first use, so this can be asked before the form page has been
    // entered.
    n.checkIsExit = [this] { return form()->checkIsExit(); };
    n.checkIsNeedTipsWrite = [this] { return detail.checkIsNeedTipsWrite(); };
    n.setHaveTips = [this] { detail.setHaveTips(); };
    n.confirmFeedback = [this] { confirmFeedback(); };
    n.confirmNotFeedback = [this] { confirmNotFeedback(); };
    n.captureClassEntry = [this](const QJsonObject &info, const QString &sessionSn, const QString &userSn) {
        captureClassEntry(info, sessionSn, userSn);
    };
    n.setAppraisalDescription = [this](const QString &d) { detail.description = d; };
}

RatingsController::~RatingsController() = default;

QString RatingsController::text(const char *key) const
{
    return m_shell.bundleText(QString::fromLatin1(key));
}

// Nothing is cached: the serial is read from the login object at each call and follows a change of
// member.
QString RatingsController::getClientSN() const
{
    return JsonReader::text(m_member.loginUserObj.value(QStringLiteral("ClientSn")));
}

// Builds the list page at the first call and returns the same one afterwards, so its two signals
// are connected once. Adding it to the layout makes the container its parent, and Qt deletes it
// together with the container.
RatingListPage *RatingsController::listPage()
{
    if (!m_list) {
        QWidget *page = ui.vboxAppraisalList;
        // A QWidget takes one layout and refuses a second, so a vertical layout that is already
        // there is used again.
        auto *v = qobject_cast<QVBoxLayout *>(page->layout());
        if (!v) {
            v = new QVBoxLayout(page);
            v->setContentsMargins(0, 0, 0, 0);
        }
        m_list = new RatingListPage([this](const QString &key) { return m_shell.bundleText(key); }, page);
        v->addWidget(m_list, 1);
        connect(m_list, &RatingListPage::selectAppraisal, this,
                [this](const std::shared_ptr<AppraisalInfo> &row, int state) {
                    selectAppraisalHandle(row, state);
                });
        connect(m_list, &RatingListPage::favorite, this,
                [this](const QString &sn, bool fav) { consultFavoriteHandle(sn, fav); });
    }
    return m_list;
}

AppraisalDetailUI *RatingsController::form()
{
    if (!m_form) {
        QWidget *page = ui.vboxAppraisalUse;
        auto *v = qobject_cast<QVBoxLayout *>(page->layout());
        if (!v) {
            v = new QVBoxLayout(page);
            v->setContentsMargins(0, 0, 0, 0);
        }
        m_form = new AppraisalDetailUI(detail, api, m_shell, page);
        // Leaving the form by this hook goes through `backToAppraisalList`, so the request's token
        // is cleared along with the page change.
        m_form->backToListWanted = [this] { backToAppraisalList(); };
        v->addWidget(m_form, 1);
    }
    return m_form;
}

void RatingsController::enterAppraisalList()
{
    m_shell.showSpinner(true);
    RatingListPage *list = listPage();
    // The page outlives a visit, so its texts are laid again on each entry in case the bundle has
    // changed since.
    RatingUi::applyTexts(list, [this](const QString &key) { return m_shell.bundleText(key); });
    list->clear();
    ui.vboxAppraisalList->show();
    m_listToken = api.send(api.classList(), QStringLiteral("ClassList"), api.classListQuery());
}

void RatingsController::setAppraisalList(const QString &reply)
{
    m_shell.showSpinner(true);
    QList<std::shared_ptr<AppraisalInfo>> rows;
    // The rows are read against the controller's clock. If the reply cannot be read as rows, the
    // list keeps what it shows and the spinner still ends.
    if (AppraisalInfo::rowsFromReply(reply, clock(), &rows))
        listPage()->setRows(rows);
    m_shell.showSpinner(false);
}

// Called for a tapped row, and with a null row by `confirmFeedback` for the class entered before.
// The unclass state returns before `detail` is touched, so an earlier choice survives the dialog.
void RatingsController::selectAppraisalHandle(const std::shared_ptr<AppraisalInfo> &row, int state)
{
    if (state == AppraisalDetail::STATE_UNCLASS) {
        m_shell.showCusDialogFromSingleBtn(text("lblTipsUnClass"), nullptr, text("btnClose"));
        return;
    }
    detail.setAppraisalInfo(state);
    if (row) {
        detail.sn = row->sessionSn;
        detail.lessonName = row->courseName;
        detail.conEName = row->conSulName;
        detail.startTime = row->getAppraisalTimeDisplayStr();
        detail.description = row->description;
        // The types "ss" and "1to1" count as classes without a classmate rating; every other type,
        // an empty one included, counts as having one.
        detail.isHaveClassmateRating =
            row->courseType != QLatin1String("ss") && row->courseType != QLatin1String("1to1");
    } else {
        // Without a row only the serial is set here; the names and the start time stay as `detail`
        // holds them.
        detail.sn = detail.getEnterClassSn();
    }
    m_shell.gotoMobilePage(K::MOBILE_PAGE_APPRAISAL_DETAIL);
}

// `isFavorite` is the mark as it stands and the request asks for its opposite, so true sends
// false. Consultant and wanted mark are kept in `detail` because the reply handler reads them
// there.
void RatingsController::consultFavoriteHandle(const QString &consultantSn, bool isFavorite)
{
    m_shell.showSpinner(true);
    detail.recodeConsultant = consultantSn;
    detail.recodeIsFavorite = !isFavorite;
    api.send(api.favorite(), QStringLiteral("SetFavoriteConsultant"),
             api.favoriteQuery(consultantSn, detail.recodeIsFavorite));
}

void RatingsController::setConsulFavoriteHandle(const QString &reply)
{
    m_shell.showSpinner(false);
    if (!RatingApi::isSuccess(reply))
        return;
    // The row is marked here and not at the tap, so a refused change leaves the list as it was.
    listPage()->setFavorite(detail.recodeConsultant, detail.recodeIsFavorite);
    m_shell.showCusDialogFromSingleBtn(
        text(detail.recodeIsFavorite ? "lblTxtAddFavoriteConsul" : "lblTxtRemoveFavoriteConsul"), nullptr,
        text("btnClose"));
}

// The list was not changed at the tap, so there is no mark to take back after a fault.
void RatingsController::favoriteHandleHttpServiceFault(const HttpFault &fault)
{
    m_shell.handleHttpServiceFault(fault);
    m_shell.showCusDialogFromSingleBtn(text("lblTipsNoNetwork"), nullptr, text("btnOK"));
}

void RatingsController::backToAppraisalList()
{
    // The form left: its stored rating, still on its way, belongs to no page now.
    m_detailToken = 0;
    m_shell.gotoMobilePage(K::MOBILE_PAGE_APPRAISAL_LIST);
}

// `detail.sn` must be set before this runs, since the request for the stored rating is made from
// it. The form is put into its loading state first and is filled by `setCurrentAppraisalInfo` once
// the reply is there.
void RatingsController::enterAssignAppraisal()
{
    m_shell.showSpinner(true);
    AppraisalDetailUI *f = form();
    ui.vboxAppraisalUse->show();
    f->initLoading();
    m_detailToken = api.send(api.classRating(), QStringLiteral("GetClassRating"), api.classRatingQuery(detail.sn));
}

void RatingsController::setCurrentAppraisalInfo(const QString &reply)
{
    QJsonObject o;
    if (RatingApi::isSuccess(reply, &o)) {
        // `detail` takes in the stored rating before the form is shown from it. A success without
        // a "result" object hands over an empty object.
        detail.checkWriteInfo(o.value(QStringLiteral("result")).toObject());
        form()->initShow();
    }
    m_shell.showSpinner(false);
}

void RatingsController::detailHandleHttpServiceFail(const HttpFault &fault)
{
    m_shell.handleHttpServiceFault(fault);
    // The move to the member area is the dialog's callback, so it is not made at the fault itself.
    m_shell.showCusDialogFromSingleBtn(
        text("lblTipsNoNetwork"), [this] { m_shell.gotoMobilePage(K::MOBILE_PAGE_MEMBER_AREA); },
        text("btnOK"));
}

void RatingsController::captureClassEntry(const QJsonObject &info, const QString &sessionSn,
                                          const QString &userSn)
{
    const QString start = JsonReader::text(info, QStringLiteral("startTime"));
    detail.saveEnterClassInfo(sessionSn, userSn);
    detail.setOnClassTime(start, JsonReader::wholeNumber(info, QStringLiteral("maxMember")));
    detail.lessonName = JsonReader::text(info, QStringLiteral("materialTitle"));
    detail.conEName = JsonReader::text(info, QStringLiteral("consultantName"));
    detail.setStartTime(start, JsonReader::wholeNumber(info, QStringLiteral("duration")));
    bool isNumber = false;
    const double recount = JsonReader::number(info, QStringLiteral("ratingRecount"), &isNumber);
    // A recount that is missing or no number is passed as NaN, which keeps it apart from a real 0.
    // NaN compares unequal to everything, itself included, so it has to be tested with isnan.
    appraisalTips->setTipsTimeSec(isNumber ? recount : std::numeric_limits<double>::quiet_NaN());
}

bool RatingsController::canShowTips() const
{
    // A recording is no class to rate.
    return !m_ctx.nav.isPlayback && appraisalTips->canShowTips();
}

void RatingsController::confirmFeedback()
{
    // The null row selects the serial saved by `captureClassEntry`. The state is left open, as the
    // stored rating is requested when the form is entered.
    selectAppraisalHandle(nullptr, AppraisalDetail::STATE_UNKOWN);
}

void RatingsController::confirmNotFeedback()
{
    m_shell.gotoMobilePage(K::MOBILE_PAGE_MEMBER_AREA);
}
