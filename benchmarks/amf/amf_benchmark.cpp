// AMF speed in MB/s: AMF0 decoding beside librtmp's AMF_Decode on the same command payloads,
// and AMF3 encoding and decoding. Prints figures and the ratios against the targets; it never
// fails on them.
#include "rtmp/Amf0.h"
#include "rtmp/Amf3.h"

#include <benchmark/benchmark.h>

#ifdef LUMORA_HAVE_LIBRTMP
extern "C" {
#include <librtmp/amf.h>
}
#endif

#include <cstdio>
#include <map>
#include <string>

using rtmp::AmfValue;

namespace {

AmfValue connectRecord()
{
    return AmfValue::object({{"app", "kavant/room-1"},
                             {"flashVer", "LNX 11,2,202,644"},
                             {"swfUrl", "rtmp://media.example.net/kavant"},
                             {"tcUrl", "rtmp://media.example.net/kavant/room-1"},
                             {"fpad", false},
                             {"capabilities", 239.0},
                             {"audioCodecs", 3575.0},
                             {"videoCodecs", 252.0},
                             {"videoFunction", 1.0},
                             {"pageUrl", AmfValue::null()},
                             {"objectEncoding", 3.0}});
}

AmfValue statusObject(const char *code, const char *description)
{
    return AmfValue::object({{"level", "status"},
                             {"code", code},
                             {"description", description},
                             {"details", "lesson-2026-12-26"},
                             {"clientid", 1734.0}});
}

// Typical command and data message bodies of a lesson session.
QList<QList<AmfValue>> amf0Payloads()
{
    return {
        {"connect", 1.0, connectRecord(), "student", 42.0, true},
        {"_result", 1.0,
         AmfValue::object({{"fmsVer", "FMS/3,5,7,7009"}, {"capabilities", 31.0}, {"mode", 1.0}}),
         AmfValue::object({{"level", "status"},
                           {"code", "NetConnection.Connect.Success"},
                           {"description", "Connection succeeded."},
                           {"objectEncoding", 0.0},
                           {"data", AmfValue::ecmaArray({{"version", "3,5,7,7009"}})}})},
        {"onStatus", 0.0, AmfValue::null(), statusObject("NetStream.Play.Start", "Started playing lesson.")},
        {"onStatus", 0.0, AmfValue::null(), statusObject("NetStream.Buffer.Full", "Buffer full.")},
        {"setMaterial", 7.0, AmfValue::null(), "page-3", 0.75, false,
         "https://cdn.example.net/m/lesson-12.pdf"},
        {"onMetaData", AmfValue::ecmaArray({{"duration", 3600.0},
                                            {"width", 1280.0},
                                            {"height", 720.0},
                                            {"videodatarate", 800.0},
                                            {"framerate", 25.0},
                                            {"videocodecid", 7.0},
                                            {"audiodatarate", 64.0},
                                            {"audiosamplerate", 44100.0},
                                            {"audiosamplesize", 16.0},
                                            {"stereo", true},
                                            {"audiocodecid", 10.0},
                                            {"encoder", "Lavf59.27.100"},
                                            {"filesize", 0.0}})},
    };
}

QByteArray amf0Bytes(const QList<AmfValue> &values)
{
    return rtmp::Amf0Writer::encodeAll(values);
}

// AMF3 messages: a status object, a roster with repeated traits and strings, and bulk data.
QList<QPair<std::string, AmfValue>> amf3Values()
{
    QList<AmfValue> roster;
    for (int i = 0; i < 200; ++i) {
        roster.append(AmfValue::object({{"id", 1000 + i},
                                        {"name", QStringLiteral("Student %1").arg(i)},
                                        {"role", i == 0 ? "teacher" : "student"},
                                        {"handRaised", i % 7 == 0},
                                        {"score", 0.5 * i}}));
    }
    QList<double> samples;
    for (int i = 0; i < 4096; ++i)
        samples.append(i * 0.25);
    return {
        {"status", statusObject("NetStream.Play.Start", "Started playing lesson.")},
        {"roster", AmfValue::strictArray(roster)},
        {"whiteboard", AmfValue::object({{"points", AmfValue::vectorDouble(samples)},
                                         {"png", AmfValue::byteArray(QByteArray(65536, '\x5a'))}})},
    };
}

void BM_Amf0DecodeOurs(benchmark::State &state, QByteArray bytes)
{
    for (auto _ : state) {
        rtmp::Amf0Reader r(bytes);
        QList<AmfValue> values = r.readAll();
        benchmark::DoNotOptimize(values);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

#ifdef LUMORA_HAVE_LIBRTMP
void BM_Amf0DecodeLibrtmp(benchmark::State &state, QByteArray bytes)
{
    for (auto _ : state) {
        AMFObject obj;
        const int used = AMF_Decode(&obj, bytes.constData(), int(bytes.size()), FALSE);
        benchmark::DoNotOptimize(used);
        AMF_Reset(&obj);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// For context only: librtmp's tree points into the buffer; a Qt caller still has to turn its
// names and strings into QStrings before it can use them.
qsizetype toQtStrings(AMFObject *obj)
{
    qsizetype n = 0;
    for (int i = 0; i < obj->o_num; ++i) {
        AMFObjectProperty *p = &obj->o_props[i];
        if (p->p_name.av_len > 0)
            n += QString::fromUtf8(p->p_name.av_val, p->p_name.av_len).size();
        if (p->p_type == AMF_STRING || p->p_type == AMF_LONG_STRING || p->p_type == AMF_XML_DOC)
            n += QString::fromUtf8(p->p_vu.p_aval.av_val, p->p_vu.p_aval.av_len).size();
        else if (p->p_type == AMF_OBJECT || p->p_type == AMF_ECMA_ARRAY || p->p_type == AMF_STRICT_ARRAY)
            n += toQtStrings(&p->p_vu.p_object);
    }
    return n;
}

void BM_Amf0DecodeLibrtmpQt(benchmark::State &state, QByteArray bytes)
{
    for (auto _ : state) {
        AMFObject obj;
        const int used = AMF_Decode(&obj, bytes.constData(), int(bytes.size()), FALSE);
        benchmark::DoNotOptimize(used);
        benchmark::DoNotOptimize(toQtStrings(&obj));
        AMF_Reset(&obj);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
#endif

void BM_Amf3Decode(benchmark::State &state, QByteArray bytes)
{
    for (auto _ : state) {
        AmfValue v = rtmp::Amf3Reader::decode(bytes);
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_Amf3Encode(benchmark::State &state, AmfValue value, qsizetype size)
{
    for (auto _ : state) {
        QByteArray bytes = rtmp::Amf3Writer::encode(value);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(state.iterations() * size);
}

// Keeps every run's throughput so the summary can put ours beside librtmp's.
class Reporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> bytesPerSecond;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            const auto it = run.counters.find("bytes_per_second");
            if (it != run.counters.end())
                bytesPerSecond[run.benchmark_name()] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    const QList<QList<AmfValue>> payloads = amf0Payloads();
    QByteArray all;
    for (qsizetype i = 0; i < payloads.size(); ++i) {
        const QByteArray bytes = amf0Bytes(payloads.at(i));
        all += bytes;
        const std::string name = payloads.at(i).first().toString().toStdString() + "#" + std::to_string(i);
        benchmark::RegisterBenchmark(("amf0_decode/ours/" + name).c_str(), BM_Amf0DecodeOurs, bytes);
#ifdef LUMORA_HAVE_LIBRTMP
        benchmark::RegisterBenchmark(("amf0_decode/librtmp/" + name).c_str(), BM_Amf0DecodeLibrtmp, bytes);
#endif
    }
    benchmark::RegisterBenchmark("amf0_decode/ours/all", BM_Amf0DecodeOurs, all);
#ifdef LUMORA_HAVE_LIBRTMP
    benchmark::RegisterBenchmark("amf0_decode/librtmp/all", BM_Amf0DecodeLibrtmp, all);
    benchmark::RegisterBenchmark("amf0_decode/librtmp+qstrings/all", BM_Amf0DecodeLibrtmpQt, all);
#endif
    const auto amf3 = amf3Values();
    for (const auto &[name, value] : amf3) {
        const QByteArray bytes = rtmp::Amf3Writer::encode(value);
        benchmark::RegisterBenchmark(("amf3_decode/" + name).c_str(), BM_Amf3Decode, bytes);
        benchmark::RegisterBenchmark(("amf3_encode/" + name).c_str(), BM_Amf3Encode, value, bytes.size());
    }

    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto &bps = reporter.bytesPerSecond;
    auto mb = [](double v) { return v / 1e6; };
    std::printf("\nAMF0 decoding, ours against librtmp (target: at least 2x)\n");
    for (const auto &[name, value] : bps) {
        const std::string prefix = "amf0_decode/ours/";
        if (name.rfind(prefix, 0) != 0)
            continue;
        const std::string rest = name.substr(prefix.size());
        const auto other = bps.find("amf0_decode/librtmp/" + rest);
        if (other == bps.end()) {
            std::printf("  %-22s ours %8.1f MB/s  (librtmp not built in)\n", rest.c_str(), mb(value));
            continue;
        }
        const double ratio = value / other->second;
        std::printf("  %-22s ours %8.1f MB/s  librtmp %8.1f MB/s  ratio %.2fx  %s\n", rest.c_str(), mb(value),
                    mb(other->second), ratio, ratio >= 2.0 ? "meets 2x" : "below 2x");
    }
    for (const auto &[name, value] : bps) {
        const std::string prefix = "amf0_decode/librtmp+qstrings/";
        if (name.rfind(prefix, 0) != 0)
            continue;
        const std::string rest = name.substr(prefix.size());
        const auto ours = bps.find("amf0_decode/ours/" + rest);
        if (ours != bps.end())
            std::printf(
                "  (context) %-12s librtmp turning its strings into QString %8.1f MB/s, ours %.2fx of that\n",
                rest.c_str(), mb(value), ours->second / value);
    }
    std::printf("\nAMF3 (target: at least 1000 MB/s)\n");
    for (const auto &[name, value] : bps) {
        if (name.rfind("amf3_", 0) != 0)
            continue;
        std::printf("  %-24s %8.1f MB/s  %s\n", name.c_str(), mb(value),
                    mb(value) >= 1000.0 ? "meets 1 GB/s" : "below 1 GB/s");
    }
    return 0;
}
