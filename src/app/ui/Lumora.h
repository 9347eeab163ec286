#pragma once

#include "core/config/KavantController.h"
#include "core/net/HttpRequestObjects.h"
#include "core/state/ConfigDeviceState.h"
#include "core/state/ConnectionHostsState.h"
#include "core/state/PageModelState.h"
#include "core/state/PageNavState.h"
#include "core/state/RequestUrlState.h"
#include "core/state/StartupState.h"
#include "core/util/Callback.h"
#include "features/AppContext.h"
#include "ui/BundleTexts.h"
#include "features/ShellServices.h"
#include "features/classroom/ClassroomController.h"
#include "features/lessons/LessonsController.h"
#include "features/help/HelpController.h"   // help
#include "features/chat/ChatController.h"   // chat
#include "features/whiteboard/WhiteboardController.h" // whiteboard
#include "features/media/MediaController.h" // media
#include "features/member/MemberController.h"
#include "features/playback/PlaybackController.h"
#include "features/ratings/RatingsController.h"
#include "widgets/LayoutScale.h"
#include "widgets/LumoraControls.h"
#include "widgets/PageControls.h"
#include "widgets/TouchGestures.h"

#include <QHash>
#include <QJsonObject>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <optional>

class AlertForm;
class ApplicationSkin;
class ClassViewToggles;
class ShellGestures;
class StageTransform;
class LocalStores;
class TapGlow;

// The application shell: start-up, configuration, bundles, layout, the page switch, messages and
// the spinner. It owns the request objects, the shared groups every feature reads, and one
// controller per feature (features/<subsystem>/), which it serves through its ShellServices (shell()).
class Lumora : public QWidget,
               public ConfigDeviceState,
               public StartupState,
               public PageNavState,
               public ConnectionHostsState,
               public RequestUrlState,
               public HttpRequestObjects,
               public PageModelState
{
    Q_OBJECT
public:
    // Class-level members, readable without an instance.
    static inline double &dpiRate = LayoutScale::dpiRate;
    static inline bool &isPhone = LayoutScale::isPhone;
    static inline double &boardRatePhone = LayoutScale::boardRatePhone;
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
    // The stored sign-in's secure-store read loads the store's library and opens its bus
    // connection. Held, dataInit() leaves it for startStoredSignIn(), which the program calls
    // once the first frame is out; it runs once.
    void holdStoredSignIn() { m_storedSignInHeld = true; }
    void startStoredSignIn();
    // Start-up has settled: the home page is built, the bundle's texts are applied and the
    // spinner is off (the configuration has come, or its fault is shown).
    bool isStartupSettled() const;
    void setMainLogo();
    void airLogin();
    void showWebConf(bool show = true);
    void showNavChatMember(bool show = true);
    // --- shell services (LumoraMessages.cpp)
    // The toast for 1500 ms; each toast starts its own timer, none is stopped.
    void showToast(const QString &text);
    void closeToast();
    // Whether the headset self-test was finished: its store holds a value other than "notfinish".
    bool ifFinishTest() const;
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
    static QString bundleNameFor(int langId) { return BundleTexts::nameFor(langId); }
    // A deployment's bootstrap file in place of the packed one.
    void setBootstrapOverride(const QString &localFile);
    // A deployment's bootstrap text in place of the packed file.
    void setBootstrapText(const QByteArray &json);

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
    // --- help
    bool sendHttpRequestWithReply(RequestObject *request, const HttpParams &params,
                                  const RequestObject::ResultFn &onResult);
    // --- end help
    void handleHttpServiceFault(const HttpFault &fault);
    void popupDownloadProgressBar() {}
    void removeDownloadProgressBar() {}
    void removeErrorWin() {}

    // --- messages and dialogs (LumoraMessages.cpp)
    void showAlertMsg(const QString &text, const Callback &okCallback = {},
                      const Callback &cancelCallback = {}, bool confirm = false, int variant = 0);
    void closeAlertForm();
    void closeAlertFormShowing(const QString &text);
    template <typename... Ignored> void error(const QString &text, Ignored &&...) { errorText(text); }
    void error1(const QString &text, const Callback &okCallback, int variant = 0);
    void errorText(const QString &text);
    void info(const QString &text, bool flag = false, const Callback &okCallback = {},
              int variant = 0);
    void showCusDialogFromSingleBtn(const QString &text, const std::function<void()> &closeFun,
                                    const QString &label);
    void showCusDialogFromTwoBtn(const QString &text, const std::function<void()> &yesFun,
                                 const std::function<void()> &noFun, const QString &yesLabel,
                                 const QString &noLabel);
    void glowButton(QWidget *control);
    AlertForm *alertMsgForm = nullptr;
    TapGlow *unglowMain = nullptr;

    // --- local stores (LumoraStores.cpp)
    bool readKavantOpenFile();
    void saveKavantOpenFile(bool value, bool clear = false);
    LocalStores *localStores() const { return m_stores; }
    static LocalStores *sharedStores();

    // --- pages (LumoraPages.cpp); the full page model arrives with the screens.
    void gotoMobilePage(int page);
    QWidget *pageContainer(int page) const;

    KavantController *kavantController() const { return m_controller; }
    // The services the rooms hold: each answered by this shell.
    AppShell &shell() { return m_shell; }
    void wireShellServices();
    Services *services() const { return m_services; }

    // The text of a bundle key ("" when absent).
    QString bundleText(const QString &key) const { return m_texts.text(key); }
    // The controls that carry a bundle key of their own take its text.
    void applyTexts()
    {
        m_textsApplied = true;
        m_texts.applyTo(findChildren<QWidget *>());
    }
    // A tool tip from the bundle: now, and again whenever a bundle comes in.
    void setBundleToolTip(QWidget *control, const QString &key) { m_texts.setToolTip(control, key); }

    // The skin state: "loading" lays the modal busy cover over every page.
    QString _viewMode = VIEW_MODE_NORMAL;

    // --- page model and navigation (LumoraPages.cpp, LumoraNavigation*.cpp)
    void gotoMobilePage(int page, int topicIndex);
    void backToMobilePage();
    void resetAllPages();
    void showHomePage();
    void showBarLogin(bool show = true);
    void setRecordingView();
    void topBarButtonClicked(int page);
    void wifi1ToNCallBackFunc();
    void micReadyCallBackFunc();
    void exitKavantFromBackBtnCallBackFunc();
    void exitKavantFromHommeBtnCallBackFunc();
    // ===== classroom exits and playback entries (LumoraExits.cpp)
    void exitKavantFromHomeBtnCallBackFunc();
    void videoThumbNailgClicked(const QJsonObject &record);
    void onHandleRecordingClick(int index = -1);
    void gotoRecording(bool start, bool = false);
    void toReviewClass(const QString &fileName);
    void wireClassExits();
    void wireMuteButton(); // media
    void wireGestures();
    // ===== end
    void gotoOrder1ToMNow();
    void oneOnMNow();
    void closeFirstReserveGiftPopUpForOneOnMNow(QObject *event = nullptr);
    // The parent page that the back button sends a page to.
    int parentMobilePage(int page) const;
    // The short-session feedback is due and not given.
    bool isFeedbackPending() const;
    // Sample consultant name on the session page of a local demonstration account.
    static inline const QString DEMO_CONSULTANT_NAME = QStringLiteral("Emma Lawson");
    // Features built elsewhere that the pages call; each controller fills its entries.
    PageNeighbours neighbours;
    // The page model's own controls exist from construction (before the layout builder runs);
    // they are placed into their pages on the first page operation.
    bool pageControlsPlaced = false;
    void makePageControls();
    void makePageModelControls(bool home);
    void placePageControls();
    // --- start-up: the top bar and the page buttons' wiring, before the rest of the pages
    void placeTopBarControls();
    void installPlaceOnShow();
    void wirePageButtons();
    QList<QWidget *> deferredPages() const;
    bool m_topBarPlaced = false;
    // The home page's menu lays out once the shell is styled (releaseHomeLayouts).
    bool m_homeLayoutsHeld = false;
    QObject *m_placeOnShow = nullptr;
    // --- end start-up
    void enterClassroomPage();
    // The whiteboard's full-screen switch and the phone pane switch, or their flags alone
    // while those features are not built.
    void fullScreenWhiteboardSwitch();
    void switchWBChatForPhoneToggle();
    // Panels that stay above whatever page is shown.
    void raiseOverlays();
    QMetaObject::Connection oneOnMNowGiftClose;

    // --- the class view's toggles and the gestures
    ClassViewToggles &toggles() { return *m_toggles; }
    void ensurePages() { ui.pages.ensure(); }
    void whenPagesBuilt(std::function<void()> fn) { ui.pages.whenBuilt(std::move(fn)); }
    // The touch gestures and the whiteboard stage that zoom and pan change.
    ShellGestures &gestures() { return *m_gestures; }
    // The application's skin: its state follows the view mode.
    ApplicationSkin *applicationSkin() const { return m_skin; }
    // --- end shell toggles and gestures

    // The named controls of the layout and of the page model (object name = field name).
    LumoraControls ui;
    PageControls pageUi;

    // --- the feature controllers, each owning its state; built by the constructor.
    ClassroomController &classroom() { return *m_classroom; }
    const ClassroomController &classroom() const { return *m_classroom; }
    MemberController &member() { return *m_member; }
    const MemberController &member() const { return *m_member; }
    LessonsController &lessons() { return *m_lessons; }
    RatingsController &ratings() { return *m_ratings; }
    PlaybackController &playback() { return *m_playback; }
    const LessonsController &lessons() const { return *m_lessons; }
    // --- media
    MediaController &media() { return *m_media; }
    const MediaController &media() const { return *m_media; }
    // --- end media
    ChatController &chat() { return *m_chat; }             // chat
    const ChatController &chat() const { return *m_chat; } // chat
    // --- help
    HelpController &help() { return *m_help; }
    const HelpController &help() const { return *m_help; }
    WhiteboardController &whiteboard() { return *m_whiteboard; }             // whiteboard
    const WhiteboardController &whiteboard() const { return *m_whiteboard; } // whiteboard
    // --- end help

    // The role tests that the pages and later features ask of the application.
    bool isMeetingHost(const User *user = nullptr) const { return m_classroom->roles().isMeetingHost(user); }
    bool isStudent(const User *user = nullptr) const { return m_classroom->roles().isStudent(user); }

Q_SIGNALS:
    void viewModeChanged(const QString &mode);
    // Start-up milestones, for whoever waits on them (the benchmark, the tests).
    void initialised();
    void bootstrapApplied();
    void configured();
    void labelsUpdated();
    // The top bar's and the home page's buttons exist: the navigation wires them.
    void pageButtonsMade();

protected:
    void resizeEvent(QResizeEvent *) override;
    // The band between a top bar and a page that starts lower wears the bar's colour.
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *) override;

private:
    void buildLayout();
    // The pages other than home (ui.pages), on first need, caught up with start-up.
    void buildPages();
    void stackPages();
    void makeShellControls(bool home);
    QList<QWidget *> shellPageControls() const;
    QList<QWidget *> modelPageControls() const;
    void catchUpPages();
    void polishPages();
    void uiInitChangePages();
    void uiInitPages();
    void setPageLogos(bool mestrel);
    void applyPhonePageLayout();
    void applyPageLabels();
    void applyTextsTo(const QList<QWidget *> &widgets) const { m_texts.applyTo(widgets); }
    QList<QWidget *> builtBars() const;
    void placeBuiltPages();
    void releaseHomeLayouts();
    // What start-up has applied so far, for pages built later.
    bool m_uiInitChanged = false;
    std::optional<bool> m_logoMestrel;
    bool m_phoneLayoutApplied = false;
    bool m_pagesLaidOut = false;
    bool m_uiInitPages = false;
    std::optional<bool> m_signUpShown;
    bool m_pageLabelsApplied = false;
    bool m_textsApplied = false;
    void buildHomePage();
    void buildLoginForm();
    void buildSpinnerPanel();
    void buildMessagePanel();
    void releaseHomePictures();
    void applyPhoneLayout();
    void layoutPages();
    void showStartupFault(const QString &key);
    // The style sheet for the current scale, set only when it changes.
    void applyStyleSheet();
    // The application font of the "fontSize" property, at the phone scale.
    void applyApplicationFont();

    // What every feature is handed, and the features themselves (one per subsystem).
    BundleTexts m_texts{model};
    ShellServices m_shell;
    AppContext m_context{*this, *this, *this, *this, *this, *this, *this, neighbours};
    ClassroomController *m_classroom = nullptr;
    MemberController *m_member = nullptr;
    LessonsController *m_lessons = nullptr;
    RatingsController *m_ratings = nullptr;
    PlaybackController *m_playback = nullptr;
    MediaController *m_media = nullptr; // media
    HelpController *m_help = nullptr;   // help
    ChatController *m_chat = nullptr;   // chat
    WhiteboardController *m_whiteboard = nullptr; // whiteboard

    KavantController *m_controller = nullptr;
    Services *m_services = nullptr;
    LocalStores *m_stores = nullptr;
    QHash<const QWidget *, double> m_pageTop;
    QString m_pendingFaultKey;
    bool m_started = false;
    bool m_storedSignInHeld = false;
    bool m_storedSignInDue = false;
    bool m_awakeHandlers = false;
    // The class view's toggles, the gestures and the skin (LumoraLayout.cpp).
    void makeShellToggles();
    void wireRequestObjects();
    ShellGestures *m_gestures = nullptr;
    ClassViewToggles *m_toggles = nullptr;
    ApplicationSkin *m_skin = nullptr;
};
