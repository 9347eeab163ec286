/*
 * Turns the command line into a ServiceOptions, starts a LocalServiceApp with it and runs the Qt
 * event loop until something quits it. Number options are checked before the service is built, so
 * a bad value ends the program with code 2 and nothing started. A failed start returns 1 with its
 * message on stderr. Only after a successful start is the ready line printed to stdout, which a
 * parent process can wait for. With the watch option, the end of standard input then quits the
 * loop.
 */
#include "LocalServiceApp.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

// With --watch-stdin the service ends when its standard input closes, so a test that dies
// never leaves a service behind.
void quitWhenStdinCloses(QCoreApplication *app)
{
    // The application object owns the notifier, which reports only while the event loop runs.
    // Input that closed before that is noticed once the loop starts.
    auto *notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [notifier] {
        char buffer[4096];
        // The bytes are read only to be dropped. Left unread, they would keep the descriptor
        // readable and the notifier would fire again and again. More than 4096 waiting bytes are
        // drained over several activations.
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // 0 means the other end closed, a negative result means the read failed; both end the
        // service.
        if (n <= 0) {
            // A closed input stays readable, so without this the slot could run again before the
            // loop has ended.
            notifier->setEnabled(false);
            QCoreApplication::quit();
        }
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumora-service"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Local stand-in for the lesson service's web hosts, for tests and the run command."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("HTTP port on 127.0.0.1; 0 lets the system pick one."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("Folder of the served files."),
                                        QStringLiteral("DIR"), QStringLiteral(LUMORA_SERVICE_DATA_DIR));
    const QCommandLineOption overlayOption(QStringLiteral("overlay"),
                                           QStringLiteral("Folder searched before the data folder."),
                                           QStringLiteral("DIR"));
    const QCommandLineOption recordingsOption(
        QStringLiteral("recordings"),
        QStringLiteral("Folder of the classroom's recorded (\"append\") streams, one folder per room."),
        QStringLiteral("DIR"), QStringLiteral(LUMORA_SERVICE_RECORD_DIR));
    const QCommandLineOption clipOption(QStringLiteral("clip"),
                                        QStringLiteral("FLV clip that scripted participants publish."),
                                        QStringLiteral("FILE"), QStringLiteral(LUMORA_SERVICE_CLIP));
    const QCommandLineOption recordPortOption(
        QStringLiteral("record-port"),
        QStringLiteral("Port of the record store (the recordings' event files) on 127.0.0.1; 0 lets the system pick one."),
        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption packedOption(QStringLiteral("packed"),
                                          QStringLiteral("Folder of the recordings packed at build time."),
                                          QStringLiteral("DIR"), QStringLiteral(LUMORA_SERVICE_PACKED_DIR));
    const QCommandLineOption watchOption(QStringLiteral("watch-stdin"),
                                         QStringLiteral("Quit when standard input closes."));
    const QCommandLineOption testRoutesOption(QStringLiteral("test-routes"),
                                              QStringLiteral("Serve the test routes under /_test/."));
    const QCommandLineOption mediaPortOption(
        QStringLiteral("media-port"),
        QStringLiteral("RTMP and RTMPT port on 127.0.0.1; 0 lets the system pick one."), QStringLiteral("N"),
        QStringLiteral("0"));
    // An untouched instance supplies the default numbers, so the help text and the values used
    // without an option both come from ServiceOptions.
    const ServiceOptions defaults;
    // The default is stored as text, because the parser hands every value back as a string.
    auto msOption = [](const char *name, const char *what, int value) {
        return QCommandLineOption(QLatin1String(name), QLatin1String(what), QStringLiteral("MS"),
                                  QString::number(value));
    };
    const QCommandLineOption requestTimeoutOption =
        msOption("request-timeout", "HTTP and tunnel requests: from the first byte to the end of the body.",
                 defaults.requestTimeoutMs);
    const QCommandLineOption idleTimeoutOption = msOption(
        "idle-timeout", "A kept HTTP or tunnel connection between requests.", defaults.idleTimeoutMs);
    const QCommandLineOption handshakeTimeoutOption =
        msOption("handshake-timeout", "The RTMP handshake.", defaults.handshakeTimeoutMs);
    const QCommandLineOption connectTimeoutOption = msOption(
        "connect-timeout", "From the start of the RTMP handshake to the connect.", defaults.connectTimeoutMs);
    const QCommandLineOption pendingSlotsOption(
        QStringLiteral("pending-slots"),
        QStringLiteral("Connections that have not connected (HTTP: every connection), for all peers."),
        QStringLiteral("N"), QString::number(defaults.pendingSlots));
    parser.addOptions({portOption, dataOption, overlayOption, recordingsOption, clipOption, recordPortOption,
                       packedOption, watchOption,
                       testRoutesOption, mediaPortOption, requestTimeoutOption, idleTimeoutOption,
                       handshakeTimeoutOption, connectTimeoutOption, pendingSlotsOption});
    // Ends the process itself for --help, an unknown option or a missing value, so the code below
    // sees only a well-formed command line.
    parser.process(app);

    bool portOk = false;
    // Kept as a wide uint until the range check is done. 70000 parses without error but is over
    // 65535; cast to quint16 unchecked it would wrap to port 4464. Text, an empty value and "-1"
    // already fail in toUInt.
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "lumora-service: --port needs a number from 0 to 65535\n");
        return 2;
    }

    // portOk is reused here, since each toUInt call sets it anew.
    const uint mediaPort = parser.value(mediaPortOption).toUInt(&portOk);
    if (!portOk || mediaPort > 65535) {
        std::fprintf(stderr, "lumora-service: --media-port needs a number from 0 to 65535\n");
        return 2;
    }

    const uint recordPort = parser.value(recordPortOption).toUInt(&portOk);
    if (!portOk || recordPort > 65535) {
        std::fprintf(stderr, "lumora-service: --record-port needs a number from 0 to 65535\n");
        return 2;
    }

    ServiceOptions options;
    options.recordPort = static_cast<quint16>(recordPort);
    options.packedDir = parser.value(packedOption);
    // Pairs each option with the field it fills, so one loop parses, checks and stores them all.
    // The pointers lead into options, which the loop therefore changes directly. A new option with
    // a positive number needs a row here and an entry in addOptions.
    const struct
    {
        const QCommandLineOption *option;
        int *value;
    } numbers[] = {{&requestTimeoutOption, &options.requestTimeoutMs},
                   {&idleTimeoutOption, &options.idleTimeoutMs},
                   {&handshakeTimeoutOption, &options.handshakeTimeoutMs},
                   {&connectTimeoutOption, &options.connectTimeoutMs},
                   {&pendingSlotsOption, &options.pendingSlots}};
    for (const auto &n : numbers) {
        bool ok = false;
        const int v = parser.value(*n.option).toInt(&ok);
        // Zero is refused along with negative numbers, and "2.5" or "10s" fail in toInt. An option
        // left out passes through the same check with its default text, so a default below 1 would
        // stop every start that does not override it.
        if (!ok || v < 1) {
            std::fprintf(stderr, "lumora-service: --%s needs a whole number above 0\n",
                         n.option->names().first().toUtf8().constData());
            return 2;
        }
        *n.value = v;
    }
    options.mediaPort = static_cast<quint16>(mediaPort);
    options.httpPort = static_cast<quint16>(port);
    options.dataDir = parser.value(dataOption);
    options.overlayDir = parser.value(overlayOption);
    options.recordDir = parser.value(recordingsOption);
    options.clipPath = parser.value(clipOption);
    options.testRoutes = parser.isSet(testRoutesOption);

    // Declared after app, so it is destroyed before app when main returns.
    LocalServiceApp service(options);
    QString error;
    if (!service.start(&error)) {
        std::fprintf(stderr, "lumora-service: %s\n", error.toUtf8().constData());
        return 1;
    }
    // Set up only after a successful start, so a failed start returns 1 whatever the state of
    // standard input.
    if (parser.isSet(watchOption))
        quitWhenStdinCloses(&app);

    std::fprintf(stdout, "%s\n", service.readyLine().toUtf8().constData());
    // Output to a pipe is usually held in a buffer. Without the flush, a parent waiting for the
    // line could wait as long as the event loop runs.
    std::fflush(stdout);
    return app.exec();
}
