// Chunk-stream reading and writing in MB/s over a lesson-like mix of messages (video frames,
// audio packets, a few commands), at the default and at a large chunk size. Prints the
// figures and the ratio to the 1 GB/s target; it never fails on them.
#include "rtmp/ChunkStream.h"

#include <benchmark/benchmark.h>

#include <chrono>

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
    const QList<RtmpMessage> msgs = lessonMix(16 << 20);
    const QByteArray wire = encode(msgs, chunkSize);
    RtmpMessage m;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ChunkReader r;
        r.setChunkSize(chunkSize);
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

} // namespace

BENCHMARK(BM_ChunkRead)->Arg(128)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChunkWrite)->Arg(128)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
