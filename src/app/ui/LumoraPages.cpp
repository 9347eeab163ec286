// The page containers and the page switch. The full page model (leave actions, per-page loads,
// bars) arrives with the screens; this keeps its contract: hide every page, show the target.
#include "ui/Lumora.h"

#include "core/KavantConstants.h"
#include "ui/dialogs/MessagePanel.h"

QWidget *Lumora::pageContainer(int page) const
{
    using K = KavantConstants;
    switch (page) {
    case K::MOBILE_PAGE_HOME:
        return hboxMainMenu;
    case K::MOBILE_PAGE_MEMBER_LOGIN:
        return hboxMemberLoginForm;
    case K::MOBILE_PAGE_MEMBER_AREA:
        return vboxMemberArea;
    case K::MOBILE_PAGE_SESSION:
        return vboxSession;
    case K::MOBILE_PAGE_KAVANT:
    case K::MOBILE_PAGE_RECORDING:
        return vboxKavant;
    case K::MOBILE_PAGE_SHORT_SESSION:
        return vboxShortSession;
    case K::MOBILE_PAGE_ZS_ORDER_1TOM:
        return vboxZestra1ToMSession;
    case K::MOBILE_PAGE_ZS_ORDER_SPECIAL_NOW:
        return vboxZestraSession;
    case K::MOBILE_PAGE_STUDY_PLAN:
    case K::MOBILE_PAGE_ZS_STUDY_PLAN:
        return vboxStudyPlan;
    case K::MOBILE_PAGE_REVIEW_LIST:
        return vboxClassReview;
    case K::MOBILE_PAGE_RECORDING_VIDEO_THUMBNAIL:
        return grpRecordingList;
    case K::MOBILE_PAGE_RECORDING_VIDEO_THUMBNAIL_INTRO:
        return vboxVideoThumbNailIntro;
    case K::MOBILE_PAGE_MATERIAL_VIEWER:
        return vboxMaterialViewer;
    case K::MOBILE_PAGE_VOCAB_VIEWER:
        return vboxVocabViewer;
    case K::MOBILE_PAGE_APPRAISAL_LIST:
        return vboxAppraisalList;
    case K::MOBILE_PAGE_APPRAISAL_DETAIL:
        return vboxAppraisalUse;
    case K::MOBILE_PAGE_WEEKLY_SPECIAL:
        return vboxWeeklySpecial;
    default:
        return nullptr;
    }
}

void Lumora::gotoMobilePage(int page)
{
#define LUMORA_HIDE_PAGE(T, name) name->hide();
    LUMORA_PAGE_CONTAINERS(LUMORA_HIDE_PAGE)
#undef LUMORA_HIDE_PAGE
    // During start-up the spinner stays up across the switch.
    if (uiInitLoaded)
        removeSpinner();
    curMobilePage = page;
    if (QWidget *target = pageContainer(page)) {
        target->show();
        target->raise();
        pnlSpinner->raise();
        pnlAlertMsg->raise();
    }
}
