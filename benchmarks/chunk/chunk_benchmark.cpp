// Chunk-stream reading and writing in MB/s over a lesson-like mix of messages (video frames,
// audio packets, a few commands), at the default and at a large chunk size; reading both as
// the server does (payloads copied) and as the stream receiver does (media as views of the
// reader's blocks). The reference, measured in the same run, is one plain copy of the same
// bytes (memcpy). Prints the figures, the ratios to the reference and the targets (at least
// 1000 MB/s each); it never fails on them. Google Benchmark flags pass through.
#include "../common/TargetLines.h"
#include "rtmp/ChunkStream.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <map>
#include <string>

using namespace rtmp;

namespace {

QList<RtmpMessage> lessonMix(qsizetype totalBytes)
{
    QList<RtmpMessage> out;
    qsizetype bytes = 0;
    quint32 t = 0;
    while (bytes < totalBytes) {
        RtmpMessage v;
        v.type = MessageType::Video;
        v.streamId = 1;
        v.timestamp = t;
        // A key frame now and then among smaller frames.
        v.payload = QByteArray((t / 40) % 50 == 0 ? 60000 : 9000, 'v');
        out.append(v);
        bytes += v.payload.size();
        for (int a = 0; a < 2; ++a) {
            RtmpMessage m;
            m.type = MessageType::Audio;
            m.streamId = 1;
            m.timestamp = t + quint32(a * 20);
            m.payload = QByteArray(180, 'a');
            out.append(m);
            bytes += m.payload.size();
        }
        if ((t / 40) % 25 == 0) {
            RtmpMessage c;
            c.type = MessageType::CommandAmf3;
            c.payload = QByteArray(120, 'c');
            out.append(c);
            bytes += c.payload.size();
        }
        t += 40;
    }
    return out;
}

qint64 payloadBytes(const QList<RtmpMessage> &msgs)
{
    qint64 n = 0;
    for (const auto &m : msgs)
        n += m.payload.size();
    return n;
}

QByteArray encode(const QList<RtmpMessage> &msgs, quint32 chunkSize)
{
    ChunkWriter w;
    w.setChunkSize(chunkSize);
    QByteArray out;
    for (const auto &m : msgs)
        w.write(m, out);
    return out;
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void setRates(benchmark::State &state, qint64 bytesPerIteration, double seconds)
{
    const double total = double(bytesPerIteration) * double(state.iterations());
    state.SetBytesProcessed(int64_t(total));
    const double mbps = seconds > 0 ? total / 1e6 / seconds : 0;
    state.counters["MB/s"] = mbps;
    // 1.0 means the 1 GB/s target is met.
    state.counters["vs_target"] = mbps / 1000.0;
}

void BM_ChunkRead(benchmark::State &state)
{
    const quint32 chunkSize = quint32(state.range(0));
    const bool views = state.range(1) != 0;
    const QList<RtmpMessage> msgs = lessonMix(16 << 20);
    const QByteArray wire = encode(msgs, chunkSize);
    RtmpMessage m;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ChunkReader r;
        r.setChunkSize(chunkSize);
        r.setMediaViews(views);
        r.append(wire);
        int n = 0;
        while (r.next(m) == ChunkReader::Status::Message)
            ++n;
        benchmark::DoNotOptimize(n);
        if (n != msgs.size())
            state.SkipWithError("message count differs");
    }
    setRates(state, payloadBytes(msgs), seconds(start));
}

void BM_ChunkWrite(benchmark::State &state)
{
    const quint32 chunkSize = quint32(state.range(0));
    const QList<RtmpMessage> msgs = lessonMix(16 << 20);
    const qint64 bytes = payloadBytes(msgs);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ChunkWriter w;
        w.setChunkSize(chunkSize);
        QByteArray out;
        out.reserve(bytes + bytes / 8 + 4096);
        for (const auto &msg : msgs)
            w.write(msg, out);
        benchmark::DoNotOptimize(out.constData());
    }
    setRates(state, bytes, seconds(start));
}

// The reference: the payload bytes copied once, from the same wire image.
void BM_Copy(benchmark::State &state)
{
    const QList<RtmpMessage> msgs = lessonMix(16 << 20);
    const QByteArray wire = encode(msgs, 4096);
    QByteArray to(wire.size(), Qt::Uninitialized);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::memcpy(to.data(), wire.constData(), size_t(wire.size()));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    setRates(state, payloadBytes(msgs), seconds(start));
}

// Keeps the MB/s of every run for the summary.
class Collector : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> mbps;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            const auto it = r.counters.find("MB/s");
            if (it != r.counters.end())
                mbps[r.benchmark_name()] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

BENCHMARK(BM_ChunkRead)
    ->ArgNames({"chunk", "views"})
    ->Args({128, 0})
    ->Args({4096, 0})
    ->Args({4096, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChunkWrite)->ArgName("chunk")->Arg(128)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    bench::heading("Chunk-stream reading and writing of a lesson-like message mix, in MB/s",
                   "from the first byte of the wire image (or the first message) to the last message read (or written)",
                   "memcpy() of the same bytes once, in the same run");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    const double reference = collector.mbps["BM_Copy"];
    struct Row
    {
        const char *target, *bench, *what;
    };
    const Row rows[] = {
        {"chunk_read_128", "BM_ChunkRead/chunk:128/views:0", "read, chunk size 128, copies"},
        {"chunk_read_4096", "BM_ChunkRead/chunk:4096/views:0", "read, chunk size 4096, copies"},
        {"chunk_read_4096_views", "BM_ChunkRead/chunk:4096/views:1", "read, chunk size 4096, views"},
        {"chunk_write_128", "BM_ChunkWrite/chunk:128", "write, chunk size 128"},
        {"chunk_write_4096", "BM_ChunkWrite/chunk:4096", "write, chunk size 4096"},
    };
    std::printf("\nchunk streams, payload MB/s, against one memcpy of the same bytes (%.0f MB/s)\n",
                reference);
    std::printf("  %-32s %10s %12s\n", "", "MB/s", "of memcpy");
    bench::TargetLines targets;
    for (const Row &r : rows) {
        const auto it = collector.mbps.find(r.bench);
        if (it == collector.mbps.end()) {
            targets.unmeasured(r.target, "at least 1000 MB/s", "filtered out");
            continue;
        }
        const double v = it->second;
        std::printf("  %-32s %10.1f %11.3fx\n", r.what, v, reference > 0 ? v / reference : 0.0);
        targets.add(r.target, bench::format("%.1f MB/s", v), "at least 1000 MB/s", v >= 1000);
    }
    targets.print();
    return 0;
}
