// Launches the application (against the local service) and a bare one-window Qt Widgets
// program in turn, and measures for each the time from process start to its "settled" line
// (the app prints it once the settled home page, bundle texts applied and spinner off, has been
// painted: its window's first frame; the bare window once its first paint is done), the
// processor time spent by then and the peak resident memory of the child (getrusage via
// wait4). The reference is the
// bare window that shows one line of text in the same fonts; the window without text is printed
// beside it, for what loading fonts costs. The application and the window with text run one
// right after the other in each round, taking turns to go first, and each ratio is the median
// of the rounds' own ratios: this machine's speed drifts over seconds, and a round's two runs
// see the same speed. Prints medians, the ratios and the targets (at most 1.5x the window with
// text, by time and by peak memory).
//
//   startup_benchmark [rounds]   (default 60)
#include "../common/TargetLines.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

struct Child
{
    pid_t pid = -1;
    int out = -1; // read end of its standard output
};

std::optional<Child> spawn(const QStringList &args, const QStringList &extraEnv)
{
    int pipefd[2];
    if (pipe(pipefd) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipefd[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<QByteArray> argStore;
    for (const QString &a : args)
        argStore.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<QByteArray> envStore;
    for (char **e = environ; *e; ++e) {
        const QByteArray entry(*e);
        bool replaced = false;
        for (const QString &x : extraEnv)
            replaced = replaced || entry.startsWith(QByteArray(x.section(u'=', 0, 0).toLocal8Bit() + '='));
        if (!replaced)
            envStore.push_back(entry);
    }
    for (const QString &x : extraEnv)
        envStore.push_back(x.toLocal8Bit());
    std::vector<char *> envp;
    for (QByteArray &e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    Child c;
    const int rc = posix_spawn(&c.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipefd[1]);
    if (rc != 0) {
        close(pipefd[0]);
        return std::nullopt;
    }
    c.out = pipefd[0];
    return c;
}

// Reads the child's output up to a line that starts with prefix; the whole line, or nothing
// when the child ends first.
std::optional<QByteArray> readLine(int fd, const QByteArray &prefix)
{
    QByteArray buf;
    char chunk[512];
    for (;;) {
        int nl;
        while ((nl = buf.indexOf('\n')) >= 0) {
            const QByteArray line = buf.left(nl);
            buf.remove(0, nl + 1);
            if (line.startsWith(prefix))
                return line;
        }
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0)
            return std::nullopt;
        buf.append(chunk, n);
    }
}

struct Run
{
    double ms = 0;
    double cpuMs = 0; // user and system time of the child until it was stopped
    long maxRssKb = 0;
};

std::optional<Run> measure(const QStringList &args, const QStringList &env)
{
    const auto t0 = std::chrono::steady_clock::now();
    auto child = spawn(args, env);
    if (!child)
        return std::nullopt;
    const auto line = readLine(child->out, "STARTUP settled");
    const auto t1 = std::chrono::steady_clock::now();
    kill(child->pid, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(child->pid, &status, 0, &usage);
    close(child->out);
    if (!line)
        return std::nullopt;
    const auto tv = [](const timeval &t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return Run{std::chrono::duration<double, std::milli>(t1 - t0).count(),
               tv(usage.ru_utime) + tv(usage.ru_stime), usage.ru_maxrss};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    bench::heading("Application start-up against the local service",
                   "from process start (posix_spawn) to its \"settled\" line, printed once the settled home page (bundle texts applied, spinner off) has been painted, the bare window once its first paint is done; peak resident memory from wait4",
                   "startup_bare --label (one phone-sized window with one line of text, same fonts), run right before or after the application in each round, taking turns, in the same environment (home and XDG folders, no credential store, the same platform); each ratio is the median of the rounds' own ratios");
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 60;

    QTemporaryDir dir;
    // The local service is the web host the application configures itself from.
    auto service = spawn({QStringLiteral(SERVICE_EXE), QStringLiteral("--port"), QStringLiteral("0")}, {});
    if (!service) {
        std::fprintf(stderr, "cannot start the local service\n");
        return 1;
    }
    const auto ready = readLine(service->out, "READY ");
    QByteArray host;
    if (ready) {
        const int at = ready->indexOf("http://");
        host = ready->mid(at + 7).split(' ').value(0);
    }
    if (host.isEmpty()) {
        std::fprintf(stderr, "the local service did not get ready\n");
        kill(service->pid, SIGTERM);
        return 1;
    }
    const QString bootstrap = dir.filePath(QStringLiteral("bootstrap.txt"));
    {
        QFile f(bootstrap);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write("{\"CN_WEB_HOST\": \"" + host + "\", \"WEB_HOST\": \"" + host + "\", \"TEST_MODE\": \"0\"}");
    }

    // A runtime folder of its own: the single-instance socket of a run never meets another's.
    const QString runtime = dir.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QStringList env{QStringLiteral("HOME=") + dir.path(), QStringLiteral("XDG_RUNTIME_DIR=") + runtime,
                    QStringLiteral("XDG_DATA_HOME=") + dir.filePath(QStringLiteral("data")),
                    QStringLiteral("XDG_CONFIG_HOME=") + dir.filePath(QStringLiteral("config")),
                    // No credential store here: the stored sign-in read fails at once.
                    QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=") +
                        dir.filePath(QStringLiteral("none"))};
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        env << QStringLiteral("QT_QPA_PLATFORM=offscreen");

    const QStringList appArgs{
        QStringLiteral(LUMORA_EXE), QStringLiteral("--bootstrap"), bootstrap,
        QStringLiteral("--screen"), QStringLiteral("720x1280"),    QStringLiteral("--report-startup")};
    const QStringList bareArgs{QStringLiteral(BARE_EXE)};
    const QStringList labelArgs{QStringLiteral(BARE_EXE), QStringLiteral("--label")};

    // One warm-up of each so that all find the libraries in the page cache.
    measure(appArgs, env);
    measure(labelArgs, env);
    measure(bareArgs, env);

    struct Series
    {
        const char *name;
        QStringList args;
        std::vector<double> ms, cpuMs, kb;
    };
    Series app_{"lumora", appArgs, {}, {}, {}};
    Series label{"bare window, one line of text", labelArgs, {}, {}, {}};
    Series bare{"bare window, no text", bareArgs, {}, {}, {}};
    for (int i = 0; i < rounds; ++i) {
        std::array<Series *, 3> order{&app_, &label, &bare};
        if (i % 2 != 0)
            std::swap(order[0], order[1]);
        for (Series *x : order) {
            const auto r = measure(x->args, env);
            if (!r) {
                std::fprintf(stderr, "a run of %s did not settle\n", x->name);
                kill(service->pid, SIGTERM);
                return 1;
            }
            x->ms.push_back(r->ms);
            x->cpuMs.push_back(r->cpuMs);
            x->kb.push_back(double(r->maxRssKb));
        }
    }
    kill(service->pid, SIGTERM);
    waitpid(service->pid, nullptr, 0);

    // The median of the rounds' own ratios.
    const auto ratio = [](const std::vector<double> &a, const std::vector<double> &b) {
        std::vector<double> r;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            r.push_back(b[i] > 0 ? a[i] / b[i] : 0.0);
        return median(r);
    };
    std::printf("start-up to the settled home page, median of %d runs\n", rounds);
    std::printf("  %-32s %10s %10s %14s\n", "", "time ms", "CPU ms", "peak RSS KiB");
    for (const Series *x : {&app_, &label, &bare})
        std::printf("  %-32s %10.1f %10.1f %14.0f\n", x->name, median(x->ms), median(x->cpuMs), median(x->kb));
    const double tm = ratio(app_.ms, label.ms);
    const double cm = ratio(app_.cpuMs, label.cpuMs);
    const double km = ratio(app_.kb, label.kb);
    std::printf("ratios, the median of the %d rounds' own\n", rounds);
    std::printf("  %-32s %9.2fx %9.2fx %13.2fx   (target: at most 1.50x time and memory)\n",
                "lumora / window with text", tm, cm, km);
    std::printf("  %-32s %9.2fx %9.2fx %13.2fx   (for reference)\n", "lumora / window without text",
                ratio(app_.ms, bare.ms), ratio(app_.cpuMs, bare.cpuMs), ratio(app_.kb, bare.kb));

    bench::TargetLines targets;
    targets.add("startup_time",
                bench::format("%.2fx the window with text (%.1f ms against %.1f ms)", tm, median(app_.ms),
                              median(label.ms)),
                "at most 1.50x", tm > 0 && tm <= 1.5);
    targets.add("startup_peak_memory",
                bench::format("%.2fx the window with text (%.0f KiB against %.0f KiB)", km, median(app_.kb),
                              median(label.kb)),
                "at most 1.50x", km > 0 && km <= 1.5);
    targets.print();
    return 0;
}
