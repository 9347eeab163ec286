// Two clients in one class of the local service ("room5001"). The clock starts when the sender
// calls "msgFromClient" and stops when the relayed line is parsed and appended to the other
// client's chat list (the chat room's own list model, shown in a list view with its row
// renderer). Reference, same run: the bare round trip of the same call (call to its result,
// the line going to nobody). Then one append to a list that holds 5,000 lines, clock around
// the append and the list's layout of it, against a plain QListWidget doing the same append.
//
//   chat_benchmark [lines]   (default 1000: a few seconds)
#include "../common/StudentRecord.h"
#include "../common/TargetLines.h"
#include "features/chat/ChatLine.h"
#include "features/chat/ChatList.h"
#include "rtmp/ClientCallTable.h"
#include "rtmp/NetConnection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QListView>
#include <QListWidget>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>

using rtmp::AmfValue;
using Arg = rtmp::ClientCallTable::Arg;

namespace {

// Both timed calls of the relay loop build their argument here, so a relayed line and its
// reference carry the same text and user name and differ only in the receiver.
AmfValue lineRecord(const QString &text, const QString &receiver, const QString &userName)
{
    return AmfValue::object({{QStringLiteral("msg"), AmfValue(text)},
                             {QStringLiteral("senderLabel"), AmfValue("")},
                             {QStringLiteral("receiver"), AmfValue(receiver)},
                             {QStringLiteral("username"), AmfValue(userName)},
                             {QStringLiteral("receiverLabel"), AmfValue("")}});
}

// Runs the event loop on this thread until done() holds or about ms milliseconds pass. Socket
// traffic and the call handlers run inside it, so a plain sleep would keep the awaited event from
// happening.
bool waitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Asked once more after the loop, so a condition met during the last round of events counts
    // even if the time is already up.
    return done();
}

// Makes an asynchronous connect look synchronous: the first status to arrive ends the wait, and
// only the Success code gives true. After 10 s without a status, ok is still false and the caller
// sees a plain failure.
bool connectAs(rtmp::NetConnection &nc, const QString &address, const QString &name, const QString &sn)
{
    bool ok = false, done = false;
    // Attached before connect() is called, so no status can slip by unheard.
    QObject::connect(&nc, &rtmp::NetConnection::netStatus, &nc, [&](const AmfValue &info) {
        ok = info.member(u"code").toString() == QLatin1String("NetConnection.Connect.Success");
        done = true;
    });
    nc.connect(address, {studentConnectRecord(name, sn)});
    waitUntil([&] { return done; }, 10000);
    // The handler writes to ok and done by reference. It has to be gone before this function
    // returns, or a later status, such as one on closing, would write to dead stack variables. The
    // null receiver drops every netStatus connection of nc, not just this one.
    QObject::disconnect(&nc, &rtmp::NetConnection::netStatus, nullptr, nullptr);
    return ok;
}

// Takes the list by value, so sorting leaves the caller's samples in order of arrival. The index
// is size * p cut to a whole number: with 200 samples, p = 0.5 reads index 100 and p = 0.99 index
// 198. The qMin keeps p = 1 on the last element, and an empty list gives 0.
double percentile(QList<double> v, double p)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.at(qMin(v.size() - 1, qsizetype(double(v.size()) * p)));
}

} // namespace

int main(int argc, char **argv)
{
    bench::heading("Chat: a line from one client of the local service's class to the other's list, and one append "
                   "to a list of 5,000 lines",
                   "relay: from the sender's msgFromClient call to the relayed line parsed and appended to the other "
                   "client's shown list; append: around the append and the layout that scrolling to it forces",
                   "relay: the same call's bare round trip, the line going to nobody; append: a plain QListWidget "
                   "append; both in the same run, the targets against their goals");
    // Has to come before QApplication, which picks its platform plugin while it is constructed. A
    // platform already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // An argument that is not a number turns into 0: no line is sent and both relay targets are
    // reported as unmeasured, while the append part still runs.
    const int lines = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;
    QProcess service;
    // Only the error channel goes to the console; standard output stays readable here, because the
    // ready line arrives on it.
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service.start(QStringLiteral(LUMORA_SERVICE_EXE), {QStringLiteral("--watch-stdin")});
    if (!service.waitForReadyRead(15000)) {
        std::fprintf(stderr, "the local service did not start\n");
        return 1;
    }
    // The ready line is split at spaces, and the word starting with "rtmp=" holds the listener's
    // URL. mid(5) skips those five characters and authority() keeps host and port without scheme
    // or path, which are put back when address is built.
    QString media;
    for (const QString &t : QString::fromUtf8(service.readLine()).trimmed().split(QLatin1Char(' '))) {
        if (t.startsWith(QLatin1String("rtmp=")))
            media = QUrl(t.mid(5)).authority();
    }
    if (media.isEmpty()) {
        std::fprintf(stderr, "no media listener on the ready line\n");
        return 1;
    }
    const QString address = QStringLiteral("rtmp://") + media + QStringLiteral("/kavant/room5001_5001");
    bench::TargetLines targets;

    // The receiving client: the relayed line is parsed and appended to its list.
    ChatListModel model;
    QListView view;
    view.setModel(&model);
    // The view does not take ownership of its delegate; the parent given here is what deletes it.
    auto *renderer = new ChatItemRenderer(&view);
    view.setItemDelegate(renderer);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.resize(360, 640);
    view.show();
    QHash<QString, double> arrived; // message -> ms on the clock
    QElapsedTimer clock;
    clock.start();
    rtmp::ClientCallTable receiverCalls;
    receiverCalls.add(QStringLiteral("msgFromSrvr"), QList<Arg>{Arg::Object}, [&](const QList<AmfValue> &a) {
        // A line that does not parse is never entered in arrived, so the sending loop counts it as
        // lost.
        const std::optional<ChatMessage> m =
            ChatLine::parse(a[0].member(u"msg").toString(), QStringLiteral("Reader"));
        if (m) {
            model.append(*m);
            // Comes before the time is taken, so the scroll and the layout it needs belong to the
            // relay figure.
            view.scrollToBottom();
            // Trimmed because the sending loop looks the line up by the exact text it sent.
            arrived.insert(m->message.trimmed(), double(clock.nsecsElapsed()) / 1e6);
        }
        return AmfValue();
    });
    rtmp::ClientCallTable senderCalls;
    for (rtmp::ClientCallTable *t : {&receiverCalls, &senderCalls}) {
        t->add(QStringLiteral("pingFromSvr"), rtmp::ClientCallTable::AnyCount,
               [](const QList<AmfValue> &) { return AmfValue(true); });
    }
    // Takes the call and does nothing, so a line relayed to the sender as well adds no list work
    // to the measured time on this shared thread.
    senderCalls.add(QStringLiteral("msgFromSrvr"), QList<Arg>{Arg::Object},
                    [](const QList<AmfValue> &) { return AmfValue(); });
    // Declared after the call tables they point to, so they are destroyed before them.
    rtmp::NetConnection sender, receiver;
    sender.setClient(&senderCalls);
    receiver.setClient(&receiverCalls);
    if (!connectAs(receiver, address, QStringLiteral("Reader~30002"), QStringLiteral("30002")) ||
        !connectAs(sender, address, QStringLiteral("Writer~30001"), QStringLiteral("30001"))) {
        std::fprintf(stderr, "the clients could not enter room5001 on %s\n", media.toUtf8().constData());
        return 1;
    }
    std::printf("chat in room5001 on %s: %d lines from one client to the other's list\n",
                media.toUtf8().constData(), lines);

    QList<double> relay, bare;
    int lost = 0;
    for (int i = 0; i < lines; ++i) {
        // The number makes each text unique. With a repeated text, arrived would already hold the
        // key and the wait would end at once with an old time.
        const QString text = QStringLiteral("line %1 of the benchmark").arg(i);
        const double sent = double(clock.nsecsElapsed()) / 1e6;
        sender.call(QStringLiteral("msgFromClient"), nullptr,
                    {lineRecord(text, QStringLiteral("All"), QStringLiteral("Writer~30001"))});
        // One line is under way at a time, so this measures delay and not throughput. A lost line
        // costs 5 s and skips its reference call too.
        if (!waitUntil([&] { return arrived.contains(text); }, 5000)) {
            ++lost;
            continue;
        }
        relay.append(arrived.value(text) - sent);
        // The reference: the same call's bare round trip, to nobody.
        bool answered = false;
        const double start = double(clock.nsecsElapsed()) / 1e6;
        double end = 0;
        sender.call(QStringLiteral("msgFromClient"),
                    [&](const rtmp::CallResult &) {
                        // Taken in the callback, so the time waitUntil needs to notice the answer
                        // is left out.
                        end = double(clock.nsecsElapsed()) / 1e6;
                        answered = true;
                    },
                    {lineRecord(text, QStringLiteral("Nobody~0"), QStringLiteral("Writer~30001"))});
        if (waitUntil([&] { return answered; }, 5000))
            bare.append(end - start);
    }
    const double median = percentile(relay, 0.5), p99 = percentile(relay, 0.99);
    const double bareMedian = percentile(bare, 0.5), bareP99 = percentile(bare, 0.99);
    std::printf("  send to the other list: median %.3f ms, p99 %.3f ms (%d lost)\n", median, p99, lost);
    std::printf("  bare round trip (reference): median %.3f ms, p99 %.3f ms; ratio of medians %.2fx\n",
                bareMedian, bareP99, bareMedian > 0 ? median / bareMedian : 0.0);
    if (relay.isEmpty()) {
        targets.unmeasured("chat_relay_median", "under 5 ms", "no line arrived");
        targets.unmeasured("chat_relay_p99", "under 20 ms", "no line arrived");
    } else {
        // A single lost line fails both relay targets, however quick the others were.
        targets.add("chat_relay_median", bench::format("%.3f ms", median), "under 5 ms",
                    lost == 0 && median < 5);
        targets.add("chat_relay_p99", bench::format("%.3f ms", p99), "under 20 ms", lost == 0 && p99 < 20);
    }
    sender.close();
    receiver.close();
    view.hide();

    // One append to a list of 5,000 lines: the chat list against a plain list widget.
    ChatListModel longModel;
    QListView longView;
    longView.setModel(&longModel);
    auto *longRenderer = new ChatItemRenderer(&longView);
    longView.setItemDelegate(longRenderer);
    longView.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    longView.resize(360, 640);
    QListWidget plain;
    plain.resize(360, 640);
    for (int i = 0; i < 5000; ++i) {
        longModel.append(ChatMessage(QStringLiteral("Writer "), QStringLiteral("10:00:00"),
                                     QStringLiteral("line %1\n").arg(i), 1));
        plain.addItem(QStringLiteral("Writer 10:00:00 line %1").arg(i));
    }
    // Shown and given a round of events before timing, so the first display of 5,000 rows is not
    // charged to the first append.
    longView.show();
    plain.show();
    QCoreApplication::processEvents();
    QList<double> appends, plainAppends;
    for (int i = 0; i < 200; ++i) {
        // The clock holds the append and the layout that scrolling to it forces; painting the
        // rows comes after, outside it, for both lists.
        QElapsedTimer t;
        t.start();
        longModel.append(ChatMessage(QStringLiteral("Writer "), QStringLiteral("10:00:01"),
                                     QStringLiteral("one more %1\n").arg(i), 1));
        longView.scrollToBottom();
        appends.append(double(t.nsecsElapsed()) / 1e6);
        QCoreApplication::processEvents();
        // Restarted after the events have run, which keeps the chat list's painting out of the
        // plain list's time.
        t.restart();
        plain.addItem(QStringLiteral("Writer 10:00:01 one more %1").arg(i));
        plain.scrollToBottom();
        plainAppends.append(double(t.nsecsElapsed()) / 1e6);
        QCoreApplication::processEvents();
    }
    const double append = percentile(appends, 0.5), plainAppend = percentile(plainAppends, 0.5);
    std::printf("  one append to 5,000 lines (with its layout, without painting): median %.3f ms, p99 %.3f ms\n", append,
                percentile(appends, 0.99));
    std::printf("  plain QListWidget append (reference): median %.3f ms; ratio %.2fx\n", plainAppend,
                plainAppend > 0 ? append / plainAppend : 0.0);
    // Only the chat list's median is judged; the plain list's figure is printed for comparison.
    targets.add("chat_append_5000", bench::format("%.3f ms", append), "under 1 ms", append < 1);

    // Closes the standard input the service was told to watch, then waits up to 5 s for it to end.
    // A process still running when its QProcess is destroyed is killed.
    service.closeWriteChannel();
    service.waitForFinished(5000);
    targets.print();
    // A missed target still exits with 0; 1 means the service or the clients could not be set up.
    return 0;
}
