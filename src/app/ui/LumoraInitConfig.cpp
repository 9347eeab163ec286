// The init configuration step: its keys become application state and catalogue settings.
#include "ui/Lumora.h"

#include "core/KavantConstants.h"
#include "core/config/InitKeys.h"

#include <QJsonObject>

void Lumora::afterLoadInitSetup()
{
    if (!loadConfigFlag)
        return;
    loadConfigFlag = false;

    // A blank file is the empty text: every key is then absent.
    const QJsonObject cfg = model->config.isObject() ? model->config.toObject() : QJsonObject();
    InitKeys::Context ctx;
    ctx.webHostName = webHostName;
    ctx.isIOS = isIOS;
    ctx.standAlone = KavantConstants::MOBILE_STAND_ALONE_MODE;
    InitKeys::apply(cfg, ctx, *this, *this, classroom());

    m_signUpShown = mobileSignUpFlag;
    if (ui.pages.isBuilt()) {
        ui.lblSignup->setVisible(mobileSignUpFlag);
        for (Picture *arrow : {ui.imgVideoThumbVideoPrevPage, ui.imgVideoThumbVideoNextPage})
            arrow->hide();
    }
    for (Picture *arrow : {ui.imgCategoryPrevPage, ui.imgCategoryNextPage})
        arrow->hide();
    if (ambrelFlag) {
        ui.tileMainMenu->hide();
        ui.grpMainRecording->show();
        initAmbrel();
    } else {
        ui.tileMainMenu->show();
        ui.grpMainRecording->hide();
    }

    showSpinner(false);
    Q_EMIT configured();

    if (KavantConstants::MOBILE_STAND_ALONE_MODE)
        gotoMobilePage(KavantConstants::MOBILE_PAGE_KAVANT);
}

// The recorded-video library on the home page: built by the lessons feature.
void Lumora::initAmbrel()
{
    m_lessons->library().initAmbrel();
}
