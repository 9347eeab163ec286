// Launches the application (against the local service) and a bare one-window Qt Widgets
// program in turn, and measures for each the time from process start to its "settled" line
// (home page shown, bundle applied, spinner off, event loop idle) and the peak resident memory
// of the child (getrusage via wait4). Prints medians, the ratios and the targets (at most 1.5x).
//
//   startup_benchmark [rounds]   (default 10)
#include "../common/TargetLines.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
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
    return Run{std::chrono::duration<double, std::milli>(t1 - t0).count(), usage.ru_maxrss};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;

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

    // One warm-up of each so that both find the libraries in the page cache.
    measure(appArgs, env);
    measure(bareArgs, env);

    std::vector<double> appMs, bareMs, appKb, bareKb, labelMs, labelKb;
    for (int i = 0; i < rounds; ++i) {
        const auto a = measure(appArgs, env);
        const auto b = measure(bareArgs, env);
        const auto l = measure(labelArgs, env);
        if (!a || !b || !l) {
            std::fprintf(stderr, "a run did not settle\n");
            kill(service->pid, SIGTERM);
            return 1;
        }
        appMs.push_back(a->ms);
        appKb.push_back(double(a->maxRssKb));
        bareMs.push_back(b->ms);
        bareKb.push_back(double(b->maxRssKb));
        labelMs.push_back(l->ms);
        labelKb.push_back(double(l->maxRssKb));
    }
    kill(service->pid, SIGTERM);
    waitpid(service->pid, nullptr, 0);

    const double am = median(appMs), bm = median(bareMs), ak = median(appKb), bk = median(bareKb);
    std::printf("start-up to settled home page, median of %d runs (target: at most 1.5x the bare program)\n",
                rounds);
    std::printf("  %-28s %10s %14s\n", "", "time ms", "peak RSS KiB");
    std::printf("  %-28s %10.1f %14.0f\n", "lumora", am, ak);
    std::printf("  %-28s %10.1f %14.0f\n", "bare Qt Widgets window", bm, bk);
    std::printf("  %-28s %10.2fx %13.2fx\n", "ratio", bm > 0 ? am / bm : 0.0, bk > 0 ? ak / bk : 0.0);
    const double lm = median(labelMs), lk = median(labelKb);
    std::printf("for reference, the bare window with one line of text (fonts loaded):\n");
    std::printf("  %-28s %10.1f %14.0f\n", "bare window with a label", lm, lk);
    std::printf("  %-28s %10.2fx %13.2fx\n", "lumora against it", lm > 0 ? am / lm : 0.0,
                lk > 0 ? ak / lk : 0.0);
    bench::TargetLines targets;
    const double timeRatio = bm > 0 ? am / bm : 0.0, memRatio = bk > 0 ? ak / bk : 0.0;
    targets.add("startup_time", bench::format("%.2fx bare window", timeRatio), "at most 1.50x",
                timeRatio > 0 && timeRatio <= 1.5);
    targets.add("startup_peak_memory", bench::format("%.2fx bare window", memRatio), "at most 1.50x",
                memRatio > 0 && memRatio <= 1.5);
    targets.print();
    return 0;
}
