#pragma once

#include <QString>

// Edition values. The app type is a build constant; the display edition (edition two or not) is
// a run-time switch. Host names are deployment settings: the defaults name no real machine.
namespace EditionSettings {

struct Hosts
{
    static inline QString MESTREL_API_HOST = QStringLiteral("api.mestrel.invalid");
    static inline QString QUENDA_MAIN_WEB_HOST = QStringLiteral("www.quenda.invalid");
    static inline QString MESTREL_MAIN_WEB_HOST = QStringLiteral("www.mestrel.invalid");
    static inline QString MOBILE_API_HOST = QStringLiteral("mobileapi.lumora.invalid");
    static inline QString MESTREL_VIDEO_REVIEW_HOST = QStringLiteral("videoreview.mestrel.invalid");
    static inline QString QUENDA_VIDEO_REVIEW_HOST = QStringLiteral("videoreview.quenda.invalid");
    // Support console host when the init configuration names none; empty leaves it unset.
    static inline QString PIREL_CONSOLE_APP_HOST;
};

// Values chosen by the app type.
struct AppTypeValues
{
    QString siteName;
    QString compName;
    bool startsInEditionTwo = false;
    int startLangId = 2;
    QString startBundle;
    QString bootstrapHostKey;
    QString phoneKey; // empty: the number stays unset
    QString productTag;
    QString deviceTestBrand;
    int vocabBrandId = 1;
    QString videoLibraryLangCode;
    QString speedTestPicture; // empty: none
    QString phoneHelpPicture;
    QString giftPicture;
};
AppTypeValues forAppType(int appType);

// The five API host values, fixed once at start-up from the display edition of that moment.
struct ApiHosts
{
    QString api;
    QString booking;
    QString appraisal;
    QString vocab;
    QString videoReview;
};
ApiHosts apiHosts(bool editionTwo);

// Values read at the moment of use from the display edition.
QString storePrefix(bool editionTwo);
QString signUpPage(bool editionTwo, const QString &lumoraApiHost);
QString videoLibraryPath(bool editionTwo);

} // namespace EditionSettings
