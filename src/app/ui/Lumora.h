#pragma once

#include "core/config/KavantController.h"
#include "core/net/HttpRequestObjects.h"
#include "core/state/BandwidthState.h"
#include "core/state/ClassEntryData.h"
#include "core/state/ConfigDeviceState.h"
#include "core/state/ConnectionHostsState.h"
#include "core/state/MemberSignInState.h"
#include "core/state/PageNavState.h"
#include "core/state/RequestUrlState.h"
#include "core/state/StartupState.h"
#include "core/state/TimerState.h"
#include "core/util/Callback.h"
#include "ui/LumoraControls.h"

#include <QHash>
#include <QJsonObject>
#include <QStringList>
#include <QWidget>

class AlertForm;
class LocalStores;
class PopUpImage;
class TapGlow;

// The application object: the root view of every page and panel, the owner of every request
// object and timer, and the holder of the application state in its feature groups. Each feature's
// operations live in their own Lumora<Feature>.cpp.
class Lumora : public QWidget,
               public ConfigDeviceState,
               public StartupState,
               public MemberSignInState,
               public ClassEntryData,
               public PageNavState,
               public ConnectionHostsState,
               public BandwidthState,
               public RequestUrlState,
               public HttpRequestObjects,
               public TimerState,
               public LumoraControls
{
    Q_OBJECT
public:
    // Class-level members, readable without an instance.
    static inline double dpiRate = 1;
    static inline bool isPhone = false;
    static inline double boardRatePhone = 1.4;
    static constexpr double IS_FIRST_RESERVE = 1;
    static constexpr double GIFT_NOTICE_IMAGE_WIDTH = 670;
    static constexpr double GIFT_NOTICE_IMAGE_HEIGHT = 442;
    static inline bool toCheckFirstReserve = true;
    static inline const QString VIEW_MODE_NORMAL = QStringLiteral("normal");
    static inline const QString VIEW_MODE_LOADING = QStringLiteral("loading");

    // Builds the layout and the non-visual objects. Start-up itself runs from start(): the
    // pre-initialisation now, creation complete on the next turn of the event loop.
    explicit Lumora(QWidget *parent = nullptr);
    ~Lumora() override;

    // --- start-up (LumoraStartup.cpp)
    void start();
    void preInit();
    void onPreInitInvoke(const QStringList &arguments);
    void init();
    void uiInitChange();
    void envInit();
    void uiInit();
    void commInit();
    void dataInit();
    void setDpiRate();
    static QString getDevice();
    static QString deviceKindFor(const QString &osText);
    static double dpiRateFor(QSize resolution, double dpi);
    void setMainLogo();
    void airLogin();
    void showWebConf(bool show = true);
    void showNavChatMember(bool show = true);
    void handleActivate();
    void handleDeactivate();
    bool handleBackKeys(int key);
    QString getUserDisplayVersion() const;
    // Top offset of a page container or panel (phone layout), in pixels.
    double pageTopOffset(const QWidget *w) const { return m_pageTop.value(w, 0); }

    // --- configuration and bundles (LumoraConfig.cpp)
    void loadBootstrap(const QString &configName);
    void afterLoadBootstrap();
    void loadAirConfig();
    void setAirConfigData(const QString &text);
    void loadResourceBundle(int langId, bool isDefaultLang = false);
    void updateAllLabels();
    static QString bundleNameFor(int langId);
    // A deployment's bootstrap file in place of the packed one.
    void setBootstrapOverride(const QString &localFile);

    // --- init configuration (LumoraInitConfig.cpp)
    void afterLoadInitSetup();
    void initAmbrel();

    // --- busy spinner, guarded send, shared fault handler (LumoraHttp.cpp)
    void showSpinner(bool show = true);
    void removeSpinner();
    void popupSpinner(double) {}
    void turnOnLoadingIndicator();
    void turnOffLoadingIndicator();
    QString getCurrentSkinState() const { return _viewMode; }
    bool sendHttpRequest(RequestObject *request, const HttpParams &params = {});
    void handleHttpServiceFault(const HttpFault &fault);
    void popupDownloadProgressBar() {}
    void removeDownloadProgressBar() {}
    void removeErrorWin() {}

    // --- messages and dialogs (LumoraMessages.cpp)
    void showAlertMsg(const QString &text, const Callback &okCallback = {},
                      const Callback &cancelCallback = {}, bool confirm = false, int variant = 0);
    void closeAlertForm();
    template <typename... Ignored> void error(const QString &text, Ignored &&...) { errorText(text); }
    void error1(const QString &text, const Callback &okCallback, int variant = 0);
    void info(const QString &text, bool flag = false, const Callback &okCallback = {}, int variant = 0);
    void showCusDialogFromSingleBtn(const QString &text, const std::function<void()> &closeFun,
                                    const QString &label);
    void showCusDialogFromTwoBtn(const QString &text, const std::function<void()> &yesFun,
                                 const std::function<void()> &noFun, const QString &yesLabel,
                                 const QString &noLabel);
    void glowButton(QWidget *control);
    AlertForm *alertMsgForm = nullptr;
    PopUpImage *firstReserveGiftPopUp = nullptr;
    TapGlow *unglowMain = nullptr;

    // --- local stores (LumoraStores.cpp)
    void readLocalUserFile(std::function<void(const QString &)> done);
    void saveUserFile(bool clear = false);
    bool readKavantOpenFile();
    void saveKavantOpenFile(bool value, bool clear = false);
    LocalStores *localStores() const { return m_stores; }
    static LocalStores *sharedStores();

    // --- pages (LumoraPages.cpp); the full page model arrives with the screens.
    void gotoMobilePage(int page);
    QWidget *pageContainer(int page) const;

    // --- sign-in entry used by start-up (LumoraLogin.cpp)
    void sendAuthLoginRequest(const QString &username, const QString &password);
    void setAuthLoginData(const QString &text);

    KavantController *kavantController() const { return m_controller; }
    Services *services() const { return m_services; }

    // The text of a bundle key ("" when absent).
    QString bundleText(const QString &key) const;

    // The skin state: "loading" lays the modal busy cover over every page.
    QString _viewMode = VIEW_MODE_NORMAL;

Q_SIGNALS:
    void viewModeChanged(const QString &mode);
    // Start-up milestones, for whoever waits on them (the benchmark, the tests).
    void initialised();
    void bootstrapApplied();
    void configured();
    void labelsUpdated();
    void signInStarted(const QString &username);

protected:
    void resizeEvent(QResizeEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    bool event(QEvent *) override;

private:
    void buildLayout();
    void buildHomePage();
    void buildLoginForm();
    void buildSpinnerPanel();
    void buildMessagePanel();
    void applyPhoneLayout();
    void layoutPages();
    void errorText(const QString &text);
    void showStartupFault(const QString &key);
    void applyTexts();

    KavantController *m_controller = nullptr;
    Services *m_services = nullptr;
    LocalStores *m_stores = nullptr;
    QWidget *m_busyOverlay = nullptr;
    QHash<const QWidget *, double> m_pageTop;
    QString m_pendingFaultKey;
    bool m_started = false;
    bool m_awakeHandlers = false;
};
