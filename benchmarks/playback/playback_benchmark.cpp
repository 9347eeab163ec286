// A generated event file of a two-hour class of five members (the consultant and four
// attendees): 50,000 CR LF lines with an "a init4" line, freehand strokes of 100 points, mouse
// and pointer moves, chat, pages, deletes, clears, the class clock and the logins.
//
// Parse: the clock starts with the file's text in memory and stops when the timeline (zero
// point, stream lists, event lists by code and page, settings) is built. Reference, same run:
// a plain split of the same text into lines, each line split into time, code and payload and
// stored in a list (the same reads, no timeline).
//
// Seek rebuild: the clock starts with the parsed timeline and a position of 90 minutes and
// stops when the room's state as of that position is computed (every stream's position and
// flags, the page, the newest shapes after the last clear, the participants, the chat lines,
// the polls). The recorded streams are not there yet: the clock stops before any stream is told
// its position and before the board is drawn. Reference, same run: a plain walk over the same
// event lists that copies every event up to the position.
//
//   playback_benchmark [runs]   (default 30)
#include "common/TargetLines.h"
#include "features/playback/core/EventFileParser.h"
#include "core/data/RecordingEvent.h"
#include "features/playback/core/SeekRebuild.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr qint64 T0 = 1767085200000;
constexpr qint64 LENGTH_MS = 2 * 3600 * 1000;
constexpr int LINES = 50000;

QString generateFile()
{
    QRandomGenerator rng(7);
    QStringList lines;
    lines.reserve(LINES);
    const auto at = [](qint64 t, const QString &cue) -> QString {
        return QString::number(t) + QLatin1Char('-') + cue;
    };
    lines << at(0, QStringLiteral("a-init4"));
    lines << at(T0, QStringLiteral("r-teacher~T01|1|1"));
    lines << at(T0 + 500, QStringLiteral("p-0"));
    const QStringList members{QStringLiteral("amy~S1"), QStringLiteral("bob~S2"), QStringLiteral("cid~S3"),
                              QStringLiteral("dee~S4")};
    for (int i = 0; i < members.size(); ++i)
        lines << at(T0 + 1000 + i * 1000, QStringLiteral("r-") + members.at(i) + QStringLiteral("|0|1"));
    const int body = LINES - int(lines.size()) - 5;
    int sid = 1, page = 0;
    for (int i = 0; i < body; ++i) {
        const qint64 t = T0 + 10000 + qint64(i) * (LENGTH_MS - 20000) / body;
        const quint32 kind = rng.bounded(100);
        QString cue;
        if (i % 417 == 0) {
            cue = QStringLiteral("t-") + QString::number(t);
        } else if (kind < 24) {
            // A freehand stroke of 100 points.
            QString rec =
                QStringLiteral("a|6|%1|%2|300|200|2|16711680").arg(rng.bounded(600)).arg(rng.bounded(400));
            for (int p = 0; p < 100; ++p)
                rec += QLatin1Char('|') + QString::number(rng.bounded(700)) + QLatin1Char(',') +
                       QString::number(rng.bounded(500));
            cue = QStringLiteral("s-") + rec + QLatin1Char('|') + QString::number(sid++);
        } else if (kind < 84) {
            cue = (kind % 2 ? QStringLiteral("m-") : QStringLiteral("x-")) +
                  QString::number(rng.bounded(700)) + QLatin1Char('|') +
                  QString::number(int(rng.bounded(500)) - 50);
        } else if (kind < 94) {
            cue = QStringLiteral("c-<h1>%1 10:%2:%3</h1>|line %4 - with a dash")
                      .arg(RecordingEvent::userName(members.at(int(kind) % 4)))
                      .arg(i % 60, 2, 10, QLatin1Char('0'))
                      .arg(i % 59, 2, 10, QLatin1Char('0'))
                      .arg(i);
        } else if (kind < 96) {
            page = int(rng.bounded(12));
            cue = QStringLiteral("p-") + QString::number(page);
        } else if (kind < 98) {
            cue = QStringLiteral("d-") + QString::number(qMax(1, sid - int(rng.bounded(20)) - 1));
        } else if (kind < 99 && i % 7 == 0) {
            cue = QStringLiteral("l-");
        } else {
            cue = QStringLiteral("e-") + members.at(int(kind) % 4) + QLatin1Char('|') +
                  QString::number(kind % 5);
        }
        lines << at(t, cue);
    }
    for (int i = 0; i < members.size(); ++i)
        lines << at(T0 + LENGTH_MS - 4000 + i * 500,
                    QStringLiteral("o-") + members.at(i) + QStringLiteral("|0"));
    lines << at(T0 + LENGTH_MS, QStringLiteral("o-teacher~T01|1"));
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

struct PlainLine
{
    qint64 time;
    QString code;
    QString payload;
};

std::vector<PlainLine> plainSplit(const QString &file)
{
    std::vector<PlainLine> out;
    const QStringList lines = file.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    out.reserve(size_t(lines.size()));
    for (const QString &l : lines) {
        const QStringList f = l.split(QLatin1Char('-'));
        out.push_back({f.value(0).toLongLong(), f.value(1), f.mid(2).join(QLatin1Char('-'))});
    }
    return out;
}

std::vector<RecordEvent> plainWalk(const ParsedRecording &rec, double position)
{
    std::vector<RecordEvent> out;
    for (auto it = rec.playbackMap.cbegin(); it != rec.playbackMap.cend(); ++it)
        for (const RecordEvent &e : it.value()) {
            if (e.time > position)
                break;
            out.push_back(e);
        }
    return out;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

template <typename F> double timeMs(F &&f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 30;
    bench::heading(
        "Recording playback: a two-hour class's event file (50,000 lines) parsed into the timeline, "
        "and the room rebuilt at 90 minutes",
        "parse: from the file's text in memory to the built timeline; rebuild: from the parsed "
        "timeline and the position to the computed room state (stream positions and flags, page, "
        "shapes, participants, chat, polls), stopped before any stream is told its position and "
        "before the board is drawn (the recorded streams are not built yet)",
        "same run: a plain split-and-store of the same lines (time, code, payload); a plain walk "
        "copying every stored event up to the same position");

    const QString file = generateFile();
    std::printf("event file: %lld lines, %.1f MB of text\n",
                static_cast<long long>(RecordingEvent::fileLines(file).size()),
                double(file.size()) * 2 / (1024.0 * 1024.0));

    std::vector<double> parse, parseRef, seek, seekRef;
    ParsedRecording rec;
    size_t sink = 0;
    for (int i = 0; i < runs; ++i) {
        parseRef.push_back(timeMs([&] { sink += plainSplit(file).size(); }));
        parse.push_back(timeMs([&] { rec = EventFileParser::processWBFileText(file, false); }));
    }
    if (!rec.ok()) {
        std::printf("parse failed: %s\n", qPrintable(rec.errorKey));
        return 1;
    }
    const double at = 90 * 60;
    PlaybackState state;
    for (int i = 0; i < runs; ++i) {
        seekRef.push_back(timeMs([&] { sink += plainWalk(rec, at).size(); }));
        seek.push_back(timeMs([&] { state = SeekRebuild::stateAt(rec, at); }));
    }
    std::printf(
        "timeline: %lld streams after the presenter, %lld event lists; at 90 min: page %s, %lld shapes, "
        "%lld participants, %lld chat lines, %lld polls\n",
        static_cast<long long>(rec.afterPlaybackStreamList.size()),
        static_cast<long long>(rec.playbackMap.size()), qPrintable(state.page),
        static_cast<long long>(state.shapes.size()), static_cast<long long>(state.users.size()),
        static_cast<long long>(state.chatLines.size()), static_cast<long long>(state.polls.size()));
    const double p = median(parse), pr = median(parseRef), s = median(seek), sr = median(seekRef);
    std::printf("parse: %.2f ms (reference: split and store %.2f ms, ratio %.2f), median of %d\n", p, pr,
                p / pr, runs);
    std::printf("rebuild at 90 min: %.3f ms (reference: walk and copy %.3f ms, ratio %.2f), median of %d\n",
                s, sr, s / sr, runs);
    if (sink == 0)
        std::printf("(nothing read)\n");

    bench::TargetLines targets;
    targets.add("playback_parse", bench::format("%.2f ms", p), "< 50 ms", p < 50);
    targets.add("playback_seek_rebuild", bench::format("%.3f ms", s), "< 200 ms", s < 200);
    targets.print();
    return 0;
}
