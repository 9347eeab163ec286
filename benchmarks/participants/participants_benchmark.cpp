// The participant synchronisation of a webcast class with 1,000 participants in
// "webinar_users_so": the time from the first sync message to the participant list shown with
// the host's and the co-host's tiles, and the time of one later change of one slot. Each figure
// is the median over its rounds, beside the cost of only decoding the same sync into the shared
// object (no participant handling) measured in the same run.
//
//   participants_benchmark [rounds]   (default 30 first syncs, 20 changes each)
#include "../common/TargetLines.h"

#include "FakeShell.h"
#include "features/classroom/ClassroomController.h"
#include "rtmp/SharedObject.h"
#include "widgets/TileGroup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>

#include <algorithm>
#include <cstdio>

using rtmp::AmfMember;
using rtmp::AmfValue;
using rtmp::SharedObjectEvent;

namespace {

constexpr int kParticipants = 1000;

AmfValue slot(const QString &role, int seq, const QString &videoToken = QStringLiteral("0"))
{
    return AmfValue::object(rtmp::AmfMembers{
        AmfMember(QStringLiteral("id"), AmfValue(QString::number(seq))),
        AmfMember(QStringLiteral("role"), AmfValue(role)),
        AmfMember(QStringLiteral("ip"), AmfValue("127.0.0.1")),
        AmfMember(QStringLiteral("camera"), AmfValue("true")),
        AmfMember(QStringLiteral("token"), AmfValue("0")),
        AmfMember(QStringLiteral("whiteboard"), AmfValue("0")),
        AmfMember(QStringLiteral("bwUnit"), AmfValue::number(1)),
        AmfMember(QStringLiteral("classType"), AmfValue::integer(10)),
        AmfMember(QStringLiteral("rating"), AmfValue("4.5")),
        AmfMember(QStringLiteral("userSn"), AmfValue(QString::number(30000 + seq))),
        AmfMember(QStringLiteral("userType"), AmfValue::integer(1)),
        AmfMember(QStringLiteral("liveDelay"), AmfValue(false)),
        AmfMember(QStringLiteral("videoToken"), AmfValue(videoToken)),
        AmfMember(QStringLiteral("connectTime"), AmfValue::number(1.7e12 + seq)),
        AmfMember(QStringLiteral("seqNum"), AmfValue::integer(seq)),
        AmfMember(QStringLiteral("studentCount"), AmfValue::integer(seq)),
    });
}

// The server's first sync: the host with the main video, a co-host, staff, the "students"
// record and listeners up to 1,000.
rtmp::SharedObjectMessage firstSync()
{
    rtmp::SharedObjectMessage m{QStringLiteral("webinar_users_so"), 1, false, {}};
    m.events.append({SharedObjectEvent::UseSuccess, {}, {}, {}});
    m.events.append({SharedObjectEvent::Clear, {}, {}, {}});
    m.events.append({SharedObjectEvent::Change,
                     QStringLiteral("Tom~1"),
                     slot(QStringLiteral("coordinator"), 0, "1"),
                     {}});
    m.events.append(
        {SharedObjectEvent::Change, QStringLiteral("Co~2"), slot(QStringLiteral("cohost"), 1), {}});
    m.events.append(
        {SharedObjectEvent::Change, QStringLiteral("Ann~3"), slot(QStringLiteral("admin"), 2), {}});
    m.events.append(
        {SharedObjectEvent::Change, QStringLiteral("students"), slot(QStringLiteral("student"), 3), {}});
    for (int i = 4; i < kParticipants; ++i)
        m.events.append({SharedObjectEvent::Change,
                         QStringLiteral("Listener%1~%1").arg(i),
                         slot(QStringLiteral("student"), i),
                         {}});
    return m;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    bench::heading("Participant sync of a webcast class with 1,000 participants",
                   "from the first sync message to the participant list shown with the host's and co-host's tiles; change: from the message to the slot shown changed",
                   "the same sync only decoded into the shared object (no participant handling), in the same run");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const rtmp::SharedObjectMessage sync = firstSync();

    std::vector<double> decodeOnly, first, change;
    for (int r = 0; r < rounds; ++r) {
        {
            rtmp::SharedObject so(QStringLiteral("webinar_users_so"));
            so.setSender([](const rtmp::SharedObjectMessage &) {});
            so.join();
            QElapsedTimer t;
            t.start();
            so.handleMessage(sync);
            decodeOnly.push_back(t.nsecsElapsed() / 1e6);
        }
        FakeWorld world;
        world.root.resize(400, 800);
        ClassroomController classroom(world.context, world.shell);
        classroom.isLobbySession = true;
        classroom.integrationMode = true;
        classroom.loginRole = QStringLiteral("student");
        QWidget *panel = classroom.participants().participantPanel();
        panel->resize(280, 800);
        panel->show();
        rtmp::SharedObject so(QStringLiteral("webinar_users_so"));
        so.setSender([](const rtmp::SharedObjectMessage &) {});
        so.join();
        QObject::connect(
            &so, &rtmp::SharedObject::sync, &classroom,
            [&](const QList<rtmp::SharedObject::Change> &c) { classroom.participants().webcastUserSyncHandler(so, c); });
        auto *view = panel->findChild<QListView *>(QStringLiteral("participantList"));
        QElapsedTimer t;
        t.start();
        so.handleMessage(sync);
        QApplication::processEvents(); // layout of the new tiles and rows
        panel->repaint();
        first.push_back(t.nsecsElapsed() / 1e6);
        if (classroom.vidConfUsers.size() != kParticipants || classroom.participants().tileWebconf()->count() != 1 ||
            !classroom.participants().mainVideo() || view->model()->rowCount() != kParticipants) {
            std::fprintf(stderr, "wrong result: %lld listed, %d tiles\n",
                         static_cast<long long>(classroom.vidConfUsers.size()),
                         classroom.participants().tileWebconf()->count());
            return 1;
        }
        for (int c = 0; c < 20; ++c) {
            rtmp::SharedObjectMessage one{QStringLiteral("webinar_users_so"), quint32(2 + c), false, {}};
            one.events.append({SharedObjectEvent::Change,
                               QStringLiteral("students"),
                               slot(QStringLiteral("student"), 100 + c),
                               {}});
            t.restart();
            so.handleMessage(one);
            QApplication::processEvents();
            view->viewport()->repaint();
            change.push_back(t.nsecsElapsed() / 1e6);
        }
    }
    const double d = median(decodeOnly), f = median(first), c = median(change);
    std::printf("first sync of %d participants: %.2f ms (decode into the shared object alone %.2f ms)\n",
                kParticipants, f, d);
    std::printf("one later change: %.3f ms\n", c);
    bench::TargetLines lines;
    lines.add("webcast_first_sync_1000", bench::format("%.2f ms", f), "20 ms", f < 20);
    lines.add("webcast_one_change", bench::format("%.3f ms", c), "1 ms", c < 1);
    lines.print();
    return 0;
}
