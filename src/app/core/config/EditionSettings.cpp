#include "core/config/EditionSettings.h"

#include "core/KavantConstants.h"

namespace EditionSettings {

AppTypeValues forAppType(int appType)
{
    AppTypeValues v;
    switch (appType) {
    case KavantConstants::MESTREL_ON_THE_GO_APP:
        v.siteName = QStringLiteral("mestrel");
        v.compName = KavantConstants::COMPNAME_MESTREL;
        v.startsInEditionTwo = true;
        v.startLangId = KavantConstants::CHINESE_SIMPLIFIED_ID;
        v.startBundle = KavantConstants::CHINESE_SIMPLIFIED;
        v.bootstrapHostKey = QStringLiteral("CN_WEB_HOST");
        v.phoneKey = QStringLiteral("MestrelPhone");
        v.productTag = QStringLiteral("Mestrel On The Go ");
        v.deviceTestBrand = QStringLiteral("mestrel");
        v.vocabBrandId = 2;
        v.videoLibraryLangCode = QStringLiteral("2052");
        v.speedTestPicture = Hosts::MESTREL_MAIN_WEB_HOST + QStringLiteral("/mestrel_ts_speedtest.jpg");
        v.phoneHelpPicture = QStringLiteral("assets/mestrel/mobile_phone_meet_Mestrel.png");
        v.giftPicture = QStringLiteral("imgMestrelGift");
        break;
    case KavantConstants::DRAVIK_APP:
        v.siteName = QStringLiteral("dravik");
        v.compName = KavantConstants::COMPNAME_DRAVIK;
        v.startLangId = KavantConstants::ENGLISH_ID;
        v.startBundle = KavantConstants::ENGLISH;
        v.bootstrapHostKey = QStringLiteral("WEB_HOST");
        v.productTag = QStringLiteral("Mestrel On The Go ");
        v.deviceTestBrand = QStringLiteral("quenda");
        v.vocabBrandId = 1;
        v.videoLibraryLangCode = QStringLiteral("1033");
        v.phoneHelpPicture = QStringLiteral("assets/mobile_phone_meet_Pirel.png");
        v.giftPicture = QStringLiteral("imgGift");
        break;
    default: // edition one
        v.siteName = QStringLiteral("quenda");
        v.compName = KavantConstants::COMPNAME_QUENDA;
        v.startLangId = KavantConstants::CHINESE_TRADITIONAL_ID;
        v.startBundle = KavantConstants::CHINESE_TRADITIONAL;
        v.bootstrapHostKey = QStringLiteral("WEB_HOST");
        v.phoneKey = QStringLiteral("QuendaPhone");
        v.productTag = QStringLiteral("Lumora ");
        v.deviceTestBrand = QStringLiteral("quenda");
        v.vocabBrandId = 1;
        v.videoLibraryLangCode = QStringLiteral("1028");
        v.speedTestPicture = Hosts::QUENDA_MAIN_WEB_HOST + QStringLiteral("/quenda_ts_speedtest.jpg");
        v.phoneHelpPicture = QStringLiteral("assets/mobile_phone_meet_Pirel.png");
        v.giftPicture = QStringLiteral("imgGift");
        break;
    }
    return v;
}

ApiHosts apiHosts(bool editionTwo)
{
    ApiHosts h;
    if (editionTwo) {
        h.api = Hosts::MESTREL_API_HOST;
        h.booking = h.api + QStringLiteral("/ReservationAPI");
        h.appraisal = h.api + QStringLiteral("/ReservationAPI/ClassRating");
        h.videoReview = QStringLiteral("http://") + Hosts::MESTREL_VIDEO_REVIEW_HOST +
                        QStringLiteral("/SelectedVideoAPI");
    } else {
        h.api = Hosts::QUENDA_MAIN_WEB_HOST;
        h.booking = h.api + QStringLiteral("/aspx/reservationapi");
        h.appraisal = h.api + QStringLiteral("/aspx/reservationapi/ClassRating");
        h.videoReview =
            QStringLiteral("http://") + Hosts::QUENDA_VIDEO_REVIEW_HOST + QStringLiteral("/SelectedVideoAPI");
    }
    h.vocab = Hosts::MOBILE_API_HOST + QStringLiteral("/smarttv/webapi/vocabulary/1/preview");
    return h;
}

QString storePrefix(bool editionTwo)
{
    return editionTwo ? QStringLiteral("MestrelMobile_") : QStringLiteral("Lumora_");
}

QString signUpPage(bool editionTwo, const QString &lumoraApiHost)
{
    return editionTwo ? QStringLiteral("http://") + Hosts::MESTREL_MAIN_WEB_HOST +
                            QStringLiteral("/aspx/portal/Login/UserRegister")
                      : QStringLiteral("http://") + lumoraApiHost + QStringLiteral("/aspx/Mvc/User/Register");
}

QString videoLibraryPath(bool editionTwo)
{
    return editionTwo ? QStringLiteral("/recording/services/list.ashx")
                      : QStringLiteral("/aspx/videoapi/services/list.ashx");
}

} // namespace EditionSettings
