#include "core/AppInfo.h"
#include "core/KavantConstants.h"
#include "core/config/Deployment.h"
#include "core/platform/FontConfiguration.h"
#include "core/platform/Platform.h"
#include "core/platform/QuitOnSignal.h"
#include "core/platform/SingleInstance.h"
#include "ui/BackingStoreWarmUp.h"
#include "ui/FirstFrame.h"
#include "ui/Lumora.h"
#include "ui/ScreenMetrics.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtMath>

#include <cstdio>
#include <memory>

#ifdef LUMORA_TEST_CHANNEL
#include "testing/TestChannel.h"
#endif

namespace {

// A start-up still loading by then shows its window as it is, spinner and all.
constexpr int FirstFrameLatestMs = 1000;

// The desktop stands in for a phone: the screen as it is when it is phone-shaped (portrait), else
// a portrait screen that fits the desktop, unless --screen names one.
QSize simulatedScreen(const QString &option)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return ScreenMetrics::startWindowSize(option, screen ? screen->availableSize() : QSize());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Qt splits a large fill or image conversion across a pool of one thread per core; the first
    // paint started eight of them (about 0.7 MB of stacks and heaps) for fills of a millisecond.
    // One helper does that work until the home page has settled; the class's video frames get
    // the whole pool again.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    // The helper is started now, idle by the time the home page's pictures are handed to it:
    // started with the banner, it began drawing 3-7 ms later and the first paint waited for it.
    QThreadPool::globalInstance()->start([] {});
    QApplication::setApplicationName(AppInfo::packageName());
    QApplication::setApplicationVersion(AppInfo::versionLabel());

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Lumora online-lesson client"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption bootstrap(
        QStringLiteral("bootstrap"),
        QStringLiteral("Bootstrap configuration file to use in place of the packed one."),
        QStringLiteral("FILE"));
    const QCommandLineOption screen(QStringLiteral("screen"),
                                    QStringLiteral("Simulated phone screen in pixels, e.g. 720x1280."),
                                    QStringLiteral("WxH"));
    const QCommandLineOption reportStartup(
        QStringLiteral("report-startup"),
        QStringLiteral("Print one line when start-up has settled, and one for each launch invocation a "
                       "later start passes on (benchmarks, tests)."));
    const QCommandLineOption deployment(
        QStringLiteral("deployment"),
        QStringLiteral(
            "Deployment file (JSON object): the hosts and the local demonstration password of this "
            "deployment; its web hosts replace the packed bootstrap's unless --bootstrap is given."),
        QStringLiteral("FILE"));
    parser.addOption(bootstrap);
    parser.addOption(deployment);
    parser.addOption(screen);
    parser.addOption(reportStartup);
#ifdef LUMORA_TEST_CHANNEL
    const QCommandLineOption testChannel(
        QStringLiteral("test-channel"),
        QStringLiteral("Test builds: local socket a test drives the app through."), QStringLiteral("NAME"));
    parser.addOption(testChannel);
#endif
    parser.addPositionalArgument(QStringLiteral("invocation"),
                                 QStringLiteral("Launch invocation, e.g. lumora://start?data=7&host=h"));
    parser.process(app);

    // The deployment is in place before anything is built, so no request leaves for a default host.
    QJsonObject settings;
    if (parser.isSet(deployment)) {
        QString error;
        if (!Deployment::read(parser.value(deployment), &settings, &error)) {
            std::fprintf(stderr, "lumora: %s\n", qPrintable(error));
            return 2;
        }
        Deployment::apply(settings);
    }

    // Only the first argument of the invocation is read.
    const QStringList positional = parser.positionalArguments();
    const QStringList invocation = positional.isEmpty() ? QStringList() : QStringList{positional.first()};

    // A program already runs for this user: it takes the invocation, this start ends.
    SingleInstance instance;
    const SingleInstance::Role role = instance.claim();
    switch (role) {
    case SingleInstance::Role::Secondary:
        QObject::connect(&instance, &SingleInstance::finished, &app, [&instance](bool delivered) {
            if (!delivered)
                std::fprintf(stderr, "lumora: %s\n", qPrintable(instance.errorString()));
            QCoreApplication::exit(delivered ? 0 : 1);
        });
        instance.handOff(invocation);
        return app.exec();
    case SingleInstance::Role::Failed:
        // Without the hand-off the program still runs; later starts then run on their own.
        std::fprintf(stderr, "lumora: single instance: %s\n", qPrintable(instance.errorString()));
        break;
    case SingleInstance::Role::Primary:
        break;
    }
    const bool listens = role == SingleInstance::Role::Primary;
    // Before the first font lookup; a start that only hands its invocation on never looks one up.
    FontConfiguration::loadAhead();

    // Asked to end from outside (SIGTERM at a session's end, Ctrl-C): wound down like a closed window.
    QuitOnSignal quitOnSignal;
    Platform &platform = Platform::instance();
    platform.openBrowser = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    const QSize resolution = simulatedScreen(parser.value(screen));
    const QScreen *primary = QGuiApplication::primaryScreen();
    platform.setScreen(resolution, primary ? primary->logicalDotsPerInch() : 160);
    platform.setLaunchArguments(invocation);

    Lumora lumora;
    if (parser.isSet(bootstrap)) {
        const QString file = parser.value(bootstrap);
        if (!QFileInfo(file).isReadable())
            std::fprintf(stderr, "lumora: bootstrap file %s cannot be read\n", qPrintable(file));
        // An unreadable override is reported by start-up like an unreadable packed file.
        lumora.setBootstrapOverride(file);
    } else if (Deployment::hasBootstrapHosts(settings)) {
        QFile packed(QStringLiteral(":/config/kavant_bootstrap.txt"));
        const QByteArray text = packed.open(QIODevice::ReadOnly) ? packed.readAll() : QByteArray();
        lumora.setBootstrapText(Deployment::bootstrapText(settings, text));
    }
    const bool report = parser.isSet(reportStartup);
    QObject::connect(
        &instance, &SingleInstance::invocationReceived, &lumora, [&lumora, report](const QStringList &later) {
            lumora.onPreInitInvoke(later.mid(0, 1));
            lumora.showNormal();
            lumora.raise();
            lumora.activateWindow();
            if (report) {
                std::printf("INVOCATION demo=%d data=%s host=%s\n",
                            KavantConstants::MOBILE_STAND_ALONE_MODE ? 1 : 0,
                            qPrintable(lumora.standAloneDemoJsonIndex),
                            qPrintable(KavantConstants::BOOTSTRAP_STANDALONE_DEMO_CONFIG_LOCALE));
                std::fflush(stdout);
            }
        });
    // The window comes up with the settled home page as its first frame; the stored sign-in's
    // secure-store read (its library, its bus connection) waits for that frame.
    const QScreen *shown = QGuiApplication::primaryScreen();
    const bool fullScreen = !parser.isSet(screen) && shown && resolution == shown->availableSize();
    FirstFrame firstFrame(
        lumora,
        [&lumora, fullScreen] {
            // The window's pixels, four bytes each, and a little for what the allocator hands out
            // before the backing store's image is made.
            const QScreen *on = QGuiApplication::primaryScreen();
            const qreal dpr = on ? on->devicePixelRatio() : 1;
            const QSize size = fullScreen && on ? on->size() : lumora.size();
            BackingStoreWarmUp::prepare(std::size_t(qCeil(size.width() * dpr)) *
                                            std::size_t(qCeil(size.height() * dpr)) * 4 +
                                        64 * 1024);
            fullScreen ? lumora.showFullScreen() : lumora.show();
        },
        FirstFrameLatestMs);
    lumora.holdStoredSignIn();
    // Once the texts are in and the configuration request is out, the home page is laid out and
    // its pictures drawn while the answer is awaited; the top bar's logo too (drawn at the first
    // paint, it took the interface thread about 1.5 ms).
    QObject::connect(&lumora, &Lumora::bootstrapApplied, &firstFrame, [&lumora, &firstFrame] {
        QTimer::singleShot(0, &firstFrame, [&lumora, &firstFrame] {
            firstFrame.prepare(lumora.ui.hboxMainMenu);
            firstFrame.prerenderFixed(lumora.ui.hboxMenuBar);
        });
    });
    // The socket for later starts is made once the settled page is out (a folder, a bind and a
    // rename: a millisecond and more on a disk); a later start meanwhile finds the lock taken and
    // retries.
    bool listenTried = !listens;
    const auto listen = [&instance, &listenTried] {
        if (listenTried)
            return;
        listenTried = true;
        if (!instance.listen())
            std::fprintf(stderr, "lumora: single instance: %s\n", qPrintable(instance.errorString()));
    };
    QObject::connect(&firstFrame, &FirstFrame::firstFramePainted, &lumora, [&lumora, &firstFrame, listen] {
        // A first frame shown before start-up has settled does not wait for the settled one.
        if (!firstFrame.isSettled())
            listen();
        // On the next turn of the event loop, once the frame's own handlers have run: the secure
        // store's library is opened on the read's first call.
        QTimer::singleShot(0, &lumora, [&lumora] { lumora.startStoredSignIn(); });
    });
    QObject::connect(&firstFrame, &FirstFrame::settledFramePainted, &lumora, [&lumora, report] {
        QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount());
        if (!report)
            return;
        std::printf("STARTUP settled page=%d web=%s fms=%s\n", lumora.curMobilePage,
                    qPrintable(lumora.webHostName), qPrintable(lumora.FMSHost));
        std::fflush(stdout);
    });
    QObject::connect(&firstFrame, &FirstFrame::settledFramePainted, &lumora, listen);
    {
        auto check = [&lumora, &firstFrame] {
            if (lumora.isStartupSettled())
                firstFrame.settle();
        };
        QObject::connect(&lumora, &Lumora::viewModeChanged, &lumora, check);
        QObject::connect(&lumora, &Lumora::labelsUpdated, &lumora, check);
    }
#ifdef LUMORA_TEST_CHANNEL
    std::unique_ptr<TestChannel> channel;
    if (parser.isSet(testChannel)) {
        channel = std::make_unique<TestChannel>(lumora, parser.value(testChannel));
        if (!channel->isListening()) {
            std::fprintf(stderr, "lumora: test channel: %s\n", qPrintable(channel->errorString()));
            return 2;
        }
    }
#endif
    lumora.setWindowTitle(AppInfo::packageName());
    lumora.resize(resolution);
    // On a phone-shaped screen the window is the whole screen, as the app is on a phone; it is
    // shown by firstFrame.
    lumora.start();
    return app.exec();
}
