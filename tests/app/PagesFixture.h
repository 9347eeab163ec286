#pragma once

// A bare application object for page tests: no start-up, the English bundle in force, stores in
// a private folder, every web host on the local service.
#include "LocalService.h"

#include "core/KavantConstants.h"
#include "core/model/KavantModelLocator.h"
#include "core/store/PlainStore.h"
#include "ui/Lumora.h"
#include "ui/dialogs/AlertForm.h"
#include "ui/dialogs/MessagePanel.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <memory>

struct NeighbourLog
{
    QStringList calls;
    void add(const QString &c) { calls << c; }
    bool has(const QString &c) const { return calls.contains(c); }
};

inline QJsonObject englishBundle()
{
    QFile f(QStringLiteral(LUMORA_SOURCE_DIR "/src/app/resources/bundles/bundle_en_US.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

inline void usePageTestSettings(QTemporaryDir &dir, const QString &serviceHost)
{
    PlainStore::setFolder(dir.filePath(QStringLiteral("stores")));
    KavantConstants::resetSettings();
    KavantModelLocator *m = KavantModelLocator::getInstance();
    m->reset();
    m->bundle = englishBundle();
    m->defaultBundle = m->bundle;
    KavantConstants::LUMORA_API_HOST = serviceHost;
    KavantConstants::LUMORA_BOOKING_API_HOST = serviceHost + QStringLiteral("/ReservationAPI");
    KavantConstants::PRODUCT_MODE = KavantConstants::PRODUCT_NORMAL;
    Lumora::dpiRate = 1;
}

// Every neighbour entry records its call, so leave actions and loads can be watched.
inline void watchNeighbours(Lumora &app, NeighbourLog &log)
{
    PageNeighbours &n = app.neighbours;
    n.stopPlayer = [&log] { log.add(QStringLiteral("stopPlayer")); };
    n.logout = [&log](int s) { log.add(QStringLiteral("logout:%1").arg(s)); };
    n.logoutKavantSessionWithDelay = [&log](int s) {
        log.add(QStringLiteral("logoutKavantSessionWithDelay:%1").arg(s));
    };
    n.processAfterLoadInitSetup = [&log] { log.add(QStringLiteral("processAfterLoadInitSetup")); };
    n.updateTalkTime = [&log](double v) { log.add(QStringLiteral("updateTalkTime:%1").arg(v)); };
    n.startBandwidthDetect = [&log] { log.add(QStringLiteral("startBandwidthDetect")); };
    n.stopBandwidthDetect = [&log] { log.add(QStringLiteral("stopBandwidthDetect")); };
    n.removeAllHelpPopups = [&log] { log.add(QStringLiteral("removeAllHelpPopups")); };
    n.showFeedbackForm = [&log](const Callback &) { log.add(QStringLiteral("showFeedbackForm")); };
    n.seeHelpPage = [&log] { log.add(QStringLiteral("seeHelpPage")); };
    n.changeLayout = [&log](bool d) { log.add(QStringLiteral("changeLayout:%1").arg(d)); };
    n.addGradeChildren = [&log](int g) { log.add(QStringLiteral("addGradeChildren:%1").arg(g)); };
    n.fillSessionIntroData = [&log] { log.add(QStringLiteral("fillSessionIntroData")); };
    n.demoLogService = [&log] { log.add(QStringLiteral("demoLogService")); };
    n.ifFinishTest = [] { return false; };
    n.checkFirstReserve = [&log] { log.add(QStringLiteral("checkFirstReserve")); };
    n.loadMaterialViewer = [&log] { log.add(QStringLiteral("loadMaterialViewer")); };
    n.loadVocabData = [&log] { log.add(QStringLiteral("loadVocabData")); };
    n.sendZestraSessionReseveDataForImage = [&log] {
        log.add(QStringLiteral("sendZestraSessionReseveDataForImage"));
    };
}

class PageApp
{
public:
    PageApp()
    {
        app = std::make_unique<Lumora>();
        app->resize(720, 1280);
    }
    Lumora *operator->() const { return app.get(); }
    Lumora &operator*() const { return *app; }

    bool alertShown() const { return app->ui.pnlAlertMsg->isVisible(); }
    QString alertText() const { return app->alertMsgForm->message(); }
    void alertOk() const
    {
        const Callback ok = app->alertMsgForm->callback();
        app->closeAlertForm();
        ok();
    }

    std::unique_ptr<Lumora> app;
};
