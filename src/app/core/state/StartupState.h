#pragma once

#include <QString>

// Start-up guards and language: one-shot guards of the configuration steps, the stand-alone
// demonstration index and the start-up language.
struct StartupState
{
    bool loadAirBootstrapFlag = true;
    bool loadAirConfigFlag = true;
    bool loadConfigFlag = true;
    bool uiInitLoaded = false;
    QString standAloneDemoJsonIndex;
    int defaultLangId = 2;
    int currentLangId = 0;
    bool isLoadingDefaultLang = false;
    bool bundleLoaded = false;
    QString globalBundleName;
    QString webHostName;
};
