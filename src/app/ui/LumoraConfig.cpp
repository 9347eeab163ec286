// Configuration and language bundles: the bootstrap step, the init request and the bundle load.
#include "ui/Lumora.h"

#include "core/KavantConstants.h"
#include "core/config/EditionSettings.h"
#include "core/util/JsonFactory.h"
#include "ui/dialogs/AlertForm.h"

#include <QJsonObject>

void Lumora::setBootstrapOverride(const QString &localFile)
{
    m_services->bundleService->overridePath(KavantConstants::CONFIG_BASE_URL +
                                                KavantConstants::BOOTSTRAP_FILE + QStringLiteral(".txt"),
                                            localFile);
}

void Lumora::setBootstrapText(const QByteArray &json)
{
    m_services->bundleService->overrideText(
        KavantConstants::CONFIG_BASE_URL + KavantConstants::BOOTSTRAP_FILE + QStringLiteral(".txt"), json);
}

void Lumora::loadBootstrap(const QString &configName)
{
    LoadConfigEvent load(configName);
    load.setCallBack(Callback([this] { afterLoadBootstrap(); }));
    m_controller->dispatch(load);
}

void Lumora::afterLoadBootstrap()
{
    if (!loadAirBootstrapFlag)
        return;
    loadAirBootstrapFlag = false;
    if (KavantConstants::MOBILE_STAND_ALONE_MODE) {
        webHostName = KavantConstants::BOOTSTRAP_STANDALONE_DEMO_CONFIG_LOCALE;
    } else {
        const QString key = EditionSettings::forAppType(KavantConstants::APP_TYPE).bootstrapHostKey;
        const QJsonValue cfg = model->config;
        const QJsonValue host = cfg.isObject() ? cfg.toObject().value(key) : QJsonValue();
        if (host.isString())
            webHostName = host.toString();
    }
    Q_EMIT bootstrapApplied();
    loadAirConfig();
}

void Lumora::loadAirConfig()
{
    airConfigServiceURL = KavantConstants::WEB_PROTOCOL + QStringLiteral("://") + webHostName +
                          QStringLiteral("/kavant/config/") + KavantConstants::CONFIG_FILE +
                          QStringLiteral(".txt");
    airConfigService->send();
}

void Lumora::setAirConfigData(const QString &text)
{
    if (!loadAirConfigFlag)
        return;
    loadAirConfigFlag = false;
    bool ok = false;
    const QJsonValue parsed = JsonFactory::buildObjectFromJson(text, &ok);
    const bool blank = ok && parsed.isString() && parsed.toString().isEmpty();
    if (!ok || (!parsed.isObject() && !blank)) {
        // Not a usable configuration: the member is told, and the home page stays usable.
        showStartupFault(QStringLiteral("lblInitConfigFail"));
        return;
    }
    model->config = parsed;
    afterLoadInitSetup();
}

void Lumora::loadResourceBundle(int langId, bool isDefaultLang)
{
    currentLangId = langId;
    isLoadingDefaultLang = isDefaultLang;
    globalBundleName = bundleNameFor(langId);
    LoadBundleEvent load(globalBundleName, isDefaultLang);
    load.setCallBack(Callback([this] { updateAllLabels(); }));
    m_controller->dispatch(load);
    bundleLoaded = true;
}

void Lumora::updateAllLabels()
{
    if (!bundleLoaded)
        return;
    bundleLoaded = false;
    alertMsgForm->setLabels(0);
    m_pageLabelsApplied = true;
    if (ui.pages.isBuilt())
        applyPageLabels();
    const QString phoneKey = EditionSettings::forAppType(KavantConstants::APP_TYPE).phoneKey;
    if (!phoneKey.isEmpty())
        custSuptPhoneNum = bundleText(phoneKey);
    // The class clock is drawn again, and the chat recipients take the new language's labels.
    if (classroom().curServerDate)
        classroom().services().setClockDateTime(*classroom().curServerDate);
    classroom().participants().reloadChatUserList();
    applyTexts();
    if (!m_pendingFaultKey.isEmpty()) {
        const QString key = m_pendingFaultKey;
        m_pendingFaultKey.clear();
        showStartupFault(key);
    }
    Q_EMIT labelsUpdated();
}

void Lumora::applyPageLabels()
{
    ui.mainVideoTitle->setText(QString());
    if (ui.hboxMainVideoUsername->isVisible())
        ui.hboxMainVideoUsername->hide();
    ui.lblSendTo->setText(bundleText(QStringLiteral("lblSendTo")));
    const struct
    {
        QPushButton *button;
        const char *key;
    } tips[] = {
        {ui.btnPointer, "lblPointer"},
        {ui.btnMouse, "lblMouse"},
        {ui.btnHighlighter, "lblHighlighter"},
        {ui.btnFreehand, "lblFreehand"},
        {ui.btnLine, "lblLine"},
        {ui.btnRect, "lblRect"},
        {ui.btnCircle, "lblCircle"},
        {ui.btnTriangle, "lblTriangle"},
        {ui.btnText, "lblText"},
        {ui.btnRemoveShapes, "lblRemoveShape"},
        {ui.btnClearShapes, "lblClear"},
        {ui.btnUndo, "lblUndo"},
    };
    for (const auto &t : tips)
        t.button->setToolTip(bundleText(QString::fromLatin1(t.key)));
}

// A start-up step that cannot go on: the spinner goes off and the member reads why. Before the
// bundle is in, the message waits for it.
void Lumora::showStartupFault(const QString &key)
{
    removeSpinner();
    // The texts may not come now: the home page's pictures are drawn as they are.
    releaseHomePictures();
    if (!model->hasBundle()) {
        m_pendingFaultKey = key;
        return;
    }
    error(bundleText(key));
}

void Lumora::releaseHomePictures()
{
    for (Picture *p : ui.hboxMainMenu->findChildren<Picture *>())
        p->setHeld(false);
}
