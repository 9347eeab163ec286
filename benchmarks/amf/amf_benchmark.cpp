// AMF speed in MB/s: AMF0 decoding and reading every value beside librtmp's AMF_Decode and a
// read of its tree on the same command payloads, and AMF3 encoding, and decoding and reading.
// Prints figures, the ratios against the targets and one target line each; it never fails on them.
#include "../common/TargetLines.h"
#include "rtmp/Amf0.h"
#include "rtmp/Amf3.h"

#include <benchmark/benchmark.h>

#ifdef LUMORA_HAVE_LIBRTMP
extern "C" {
#include <librtmp/amf.h>
}
#endif

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using rtmp::AmfValue;

namespace {

// User-space instructions retired, counted by the kernel: unlike MB/s on a loaded machine, the
// count per byte repeats from run to run. Without access to the counter it reads -1.
class InstructionCounter
{
public:
    InstructionCounter()
    {
        perf_event_attr attr;
        std::memset(&attr, 0, sizeof attr);
        attr.size = sizeof attr;
        attr.type = PERF_TYPE_HARDWARE;
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        m_fd = int(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    }
    ~InstructionCounter()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    long long read() const
    {
        long long v = -1;
        if (m_fd < 0 || ::read(m_fd, &v, sizeof v) != sizeof v)
            return -1;
        return v;
    }

private:
    int m_fd = -1;
};

const InstructionCounter &instructions()
{
    static const InstructionCounter counter;
    return counter;
}

// Runs body once per iteration and records MB/s and instructions per input byte. Not inlined, so
// count_instructions.sh can have callgrind count inside it alone where the counter is missing.
template <typename Body>
__attribute__((noinline)) void measure(benchmark::State &state, qsizetype bytes, Body &&body)
{
    const long long before = instructions().read();
    for (auto _ : state)
        body();
    const long long after = instructions().read();
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["bytes"] = double(bytes);
    if (before >= 0 && after >= 0 && state.iterations() > 0)
        state.counters["instr/byte"] = double(after - before) / double(state.iterations() * bytes);
}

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

// What a caller takes out of a decoded message: every name and string (its length and first
// byte, through the view a caller compares or copies from), every number and every Boolean. Both
// sides fill one of these, so a case's two runs do the same reading.
struct ReadTally
{
    quint64 text = 0; // and the Booleans: two words, so a container's tally comes back in registers
    double numbers = 0;
    void addText(const void *data, qsizetype bytes)
    {
        text += quint64(bytes) + (bytes > 0 ? *static_cast<const unsigned char *>(data) : 0u);
    }
    void addFlag(quint64 flag) { text += flag; }
    void add(const ReadTally &other)
    {
        text += other.text;
        numbers += other.numbers;
    }
};

ReadTally readContainer(const AmfValue &v);

// One value as a caller takes it, in the loop that holds it; like readTheirs below, only a
// container is a call of its own.
Q_ALWAYS_INLINE void readOurs(const AmfValue &v, ReadTally &t)
{
    using Type = AmfValue::Type;
    switch (v.type()) {
    case Type::String:
    case Type::XmlDocument:
    case Type::Xml: {
        const QAnyStringView text = v.stringView();
        t.addText(text.data(), text.size_bytes());
        break;
    }
    case Type::Boolean:
        t.addFlag(v.toBool());
        break;
    case Type::Integer:
    case Type::Double:
    case Type::Date:
        t.numbers += v.toDouble();
        break;
    case Type::Object:
    case Type::EcmaArray:
    case Type::StrictArray:
    case Type::VectorObject:
        t.add(readContainer(v));
        break;
    default:
        t.addFlag(quint64(v.size()));
        break;
    }
}

__attribute__((noinline)) ReadTally readContainer(const AmfValue &v)
{
    ReadTally t; // in registers through the loop, as for readTheirs
    if (!v.isStrictArray() && v.type() != AmfValue::Type::VectorObject) {
        for (const rtmp::AmfMemberView m : v.memberViews()) {
            t.addText(m.name.data(), m.name.size_bytes());
            readOurs(m.value, t);
        }
    }
    if (!v.isObject()) {
        const AmfValue *items = v.itemData();
        for (qsizetype i = 0, n = v.itemCount(); i < n; ++i)
            readOurs(items[i], t);
    }
    return t;
}

inline void decodeOurs(const QByteArray &bytes)
{
    rtmp::Amf0Reader r(bytes);
    QList<AmfValue> values = r.readAll();
    ReadTally tally;
    for (const AmfValue &v : std::as_const(values))
        readOurs(v, tally);
    benchmark::DoNotOptimize(tally);
}

void BM_Amf0DecodeOurs(benchmark::State &state, QByteArray bytes)
{
    measure(state, bytes.size(), [&] { decodeOurs(bytes); });
}

struct PairedSpeed
{
    double ratio = 0;
    double oursNs = 0;
    double theirsNs = 0;
    int pairs = 0;
};

#ifdef LUMORA_HAVE_LIBRTMP
// The same reading of librtmp's tree, through its AVal and numbers as they lie.
ReadTally readTheirs(const AMFObject *obj)
{
    ReadTally t; // in registers through the loop, as for readContainer
    for (int i = 0; i < obj->o_num; ++i) {
        const AMFObjectProperty *p = &obj->o_props[i];
        if (p->p_name.av_len > 0)
            t.addText(p->p_name.av_val, p->p_name.av_len);
        switch (p->p_type) {
        case AMF_STRING:
        case AMF_LONG_STRING:
        case AMF_XML_DOC:
            t.addText(p->p_vu.p_aval.av_val, p->p_vu.p_aval.av_len);
            break;
        case AMF_BOOLEAN:
            t.addFlag(p->p_vu.p_number != 0);
            break;
        case AMF_NUMBER:
        case AMF_DATE:
            t.numbers += p->p_vu.p_number;
            break;
        case AMF_OBJECT:
        case AMF_ECMA_ARRAY:
        case AMF_STRICT_ARRAY:
            t.add(readTheirs(&p->p_vu.p_object));
            break;
        default:
            break;
        }
    }
    return t;
}

inline void decodeTheirs(const QByteArray &bytes)
{
    AMFObject obj;
    const int used = AMF_Decode(&obj, bytes.constData(), int(bytes.size()), FALSE);
    benchmark::DoNotOptimize(used);
    ReadTally tally = readTheirs(&obj);
    benchmark::DoNotOptimize(tally);
    AMF_Reset(&obj);
}

void BM_Amf0DecodeLibrtmp(benchmark::State &state, QByteArray bytes)
{
    measure(state, bytes.size(), [&] { decodeTheirs(bytes); });
}

// Ours and librtmp's on one payload in alternating slices of about 2 ms, each side first in
// every other pair. This machine's speed changes over tens of milliseconds and more, often by
// half, so runs a second apart can differ by 2x; the two sides of one pair run at one speed. The
// ratio is the median of the pairs' ratios, the times the medians of each side's slices.
//
// Each slice decodes the same copies of the message in turn, placed at spread offsets within a
// page, as received messages lie wherever their buffers were allocated. At a single placement a
// decoder's loads can alias its own recent stores in the low address bits and wait: one payload
// ran 86 ns a message against 71 ns for another of the same instruction count, by placement alone.
constexpr int Placements = 8;
// An eighth of a page and a little more, so the copies also start at different offsets in their
// cache lines.
constexpr int PlacementStep = 4096 / Placements + 24;

std::vector<QByteArray> placedCopies(const QByteArray &bytes)
{
    std::vector<QByteArray> copies;
    for (int i = 0; i < Placements; ++i) {
        QByteArray block(bytes.size() + 4096, Qt::Uninitialized);
        const quintptr at = quintptr(block.constData());
        const quintptr target = quintptr(i) * PlacementStep;
        const qsizetype pad = qsizetype((target - at) & 4095);
        std::memcpy(block.data() + pad, bytes.constData(), size_t(bytes.size()));
        block.truncate(pad + bytes.size());
        block.remove(0, pad); // the bytes stay where they are: erasing the front moves the start
        Q_ASSERT((quintptr(block.constData()) & 4095) == (target & 4095));
        copies.push_back(block);
    }
    return copies;
}

template <typename Body>
__attribute__((noinline)) double sliceNs(const std::vector<QByteArray> &copies, int iterations, Body body)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < iterations; ++i)
        body(copies[size_t(i % Placements)]);
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
           iterations;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

PairedSpeed pairedSpeed(const QByteArray &message, int pairs)
{
    const std::vector<QByteArray> bytes = placedCopies(message);
    const double warm = sliceNs(bytes, 2000, decodeOurs) + sliceNs(bytes, 2000, decodeTheirs);
    const int iterations = std::max(1, int(2e6 / std::max(1.0, sliceNs(bytes, 2000, decodeOurs))));
    std::vector<double> ratios, ours, theirs;
    for (int k = 0; k < pairs; ++k) {
        double o, t;
        if (k % 2 == 0) {
            o = sliceNs(bytes, iterations, decodeOurs);
            t = sliceNs(bytes, iterations, decodeTheirs);
        } else {
            t = sliceNs(bytes, iterations, decodeTheirs);
            o = sliceNs(bytes, iterations, decodeOurs);
        }
        ratios.push_back(t / o);
        ours.push_back(o);
        theirs.push_back(t);
    }
    benchmark::DoNotOptimize(warm);
    return {median(ratios), median(ours), median(theirs), pairs};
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
    measure(state, bytes.size(), [&] {
        AMFObject obj;
        const int used = AMF_Decode(&obj, bytes.constData(), int(bytes.size()), FALSE);
        benchmark::DoNotOptimize(used);
        benchmark::DoNotOptimize(toQtStrings(&obj));
        AMF_Reset(&obj);
    });
}
#endif

void BM_Amf3Decode(benchmark::State &state, QByteArray bytes)
{
    measure(state, bytes.size(), [&] {
        AmfValue v = rtmp::Amf3Reader::decode(bytes);
        ReadTally tally;
        readOurs(v, tally);
        benchmark::DoNotOptimize(tally);
    });
}

void BM_Amf3Encode(benchmark::State &state, AmfValue value, qsizetype size)
{
    measure(state, size, [&] {
        QByteArray bytes = rtmp::Amf3Writer::encode(value);
        benchmark::DoNotOptimize(bytes);
    });
}

// Instructions per byte of one case, counted by callgrind in a run of this program on that case
// alone, for machines without the CPU counter; -1 when valgrind is not there.
double callgrindInstructionsPerByte(const std::string &name, qsizetype bytes)
{
    constexpr int Iterations = 200;
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0 || std::system("command -v valgrind >/dev/null 2>&1") != 0)
        return -1;
    self[n] = '\0';
    char out[] = "/tmp/amf_benchmark_callgrind_XXXXXX";
    const int fd = mkstemp(out);
    if (fd < 0)
        return -1;
    close(fd);
    // One hash seed: the encoder's string table probes by it, and the count should repeat.
    const std::string command = "QT_HASH_SEED=0 valgrind --tool=callgrind --callgrind-out-file=" + std::string(out) +
                                " --toggle-collect='*measure*' '" + self + "' '--benchmark_filter=^" + name +
                                "/iterations:" + std::to_string(Iterations) +
                                "$' --iterations=" + std::to_string(Iterations) + " >/dev/null 2>&1";
    double perByte = -1;
    if (std::system(command.c_str()) == 0) {
        if (FILE *f = std::fopen(out, "r")) {
            char line[512];
            while (std::fgets(line, sizeof line, f)) {
                long long ir = 0;
                if (std::sscanf(line, "totals: %lld", &ir) == 1 ||
                    std::sscanf(line, "summary: %lld", &ir) == 1) {
                    perByte = double(ir) / (double(Iterations) * double(bytes));
                    break;
                }
            }
            std::fclose(f);
        }
    }
    std::remove(out);
    return perByte;
}

// Keeps every case's throughput so the summary can put ours beside librtmp's: the median of its
// repetitions, which a busy moment of a shared machine moves far less than one run.
class Reporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> bytesPerSecond;
    std::map<std::string, double> instructionsPerByte;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            const std::string &name = run.run_name.function_name;
            const auto it = run.counters.find("bytes_per_second");
            if (it != run.counters.end())
                bytesPerSecond[name] = it->second;
            const auto ins = run.counters.find("instr/byte");
            if (ins != run.counters.end())
                instructionsPerByte[name] = ins->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

// Each case's figure is the median of this many short runs of it.
constexpr int Repetitions = 5;

int main(int argc, char **argv)
{
    bench::heading("AMF0 and AMF3 decoding and reading, AMF3 encoding, in MB/s and instructions per byte",
                   "AMF0/AMF3 decoding: from before the reader is made to every name, string, number and Boolean of the result read and the tree released; AMF3 encoding: from the value to the message bytes handed out",
                   "librtmp AMF_Decode() on the same AMF0 payloads, its tree read through AVal, then AMF_Reset(); AMF3: none, the goal (1000 MB/s) alone");
    // --iterations=N runs every case exactly N times in one round, for count_instructions.sh.
    benchmark::IterationCount fixedIterations = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--iterations=", 13) == 0) {
            fixedIterations = std::atoll(argv[i] + 13);
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
    }
    std::vector<benchmark::internal::Benchmark *> registered;
    auto add = [&](benchmark::internal::Benchmark *b) { registered.push_back(b); };
    const QList<QList<AmfValue>> payloads = amf0Payloads();
    std::map<std::string, QByteArray> amf0BytesOf;
    QByteArray all;
    for (qsizetype i = 0; i < payloads.size(); ++i) {
        const QByteArray bytes = amf0Bytes(payloads.at(i));
        all += bytes;
        const std::string name = payloads.at(i).first().toString().toStdString() + "#" + std::to_string(i);
        amf0BytesOf[name] = bytes;
        add(benchmark::RegisterBenchmark(("amf0_decode/ours/" + name).c_str(), BM_Amf0DecodeOurs, bytes));
#ifdef LUMORA_HAVE_LIBRTMP
        add(benchmark::RegisterBenchmark(("amf0_decode/librtmp/" + name).c_str(), BM_Amf0DecodeLibrtmp,
                                         bytes));
#endif
    }
    amf0BytesOf["all"] = all;
    add(benchmark::RegisterBenchmark("amf0_decode/ours/all", BM_Amf0DecodeOurs, all));
#ifdef LUMORA_HAVE_LIBRTMP
    add(benchmark::RegisterBenchmark("amf0_decode/librtmp/all", BM_Amf0DecodeLibrtmp, all));
    add(benchmark::RegisterBenchmark("amf0_decode/librtmp+qstrings/all", BM_Amf0DecodeLibrtmpQt, all));
#endif
    const auto amf3 = amf3Values();
    std::map<std::string, qsizetype> amf3Sizes;
    for (const auto &[name, value] : amf3) {
        const QByteArray bytes = rtmp::Amf3Writer::encode(value);
        amf3Sizes["amf3_decode/" + name] = amf3Sizes["amf3_encode/" + name] = bytes.size();
        add(benchmark::RegisterBenchmark(("amf3_decode/" + name).c_str(), BM_Amf3Decode, bytes));
        add(benchmark::RegisterBenchmark(("amf3_encode/" + name).c_str(), BM_Amf3Encode, value,
                                         bytes.size()));
    }

    if (fixedIterations > 0) {
        for (benchmark::internal::Benchmark *b : registered)
            b->Iterations(fixedIterations);
    } else {
        for (benchmark::internal::Benchmark *b : registered)
            b->MinTime(0.2)->Repetitions(Repetitions)->ReportAggregatesOnly(true);
    }
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto &bps = reporter.bytesPerSecond;
    const auto &ipb = reporter.instructionsPerByte;
    auto mb = [](double v) { return v / 1e6; };
    auto insOf = [&](const std::string &name) {
        const auto it = ipb.find(name);
        return it == ipb.end() ? -1.0 : it->second;
    };
    // Instructions per byte as text; "n/a" where the CPU counter cannot be read.
    auto insText = [](double v) {
        char buf[32];
        if (v < 0)
            std::snprintf(buf, sizeof buf, "%6s", "n/a");
        else
            std::snprintf(buf, sizeof buf, "%6.2f", v);
        return std::string(buf);
    };
    if (ipb.empty())
        std::printf("\n(no CPU instruction counter here: benchmarks/amf/count_instructions.sh BUILD_DIR "
                    "counts every case with callgrind)\n");
    bench::TargetLines targets;
    std::printf("\nAMF0 decoded and read, ours against librtmp's AMF_Decode on the same payloads. The clock "
                "starts before the decoder is made and stops once every name, string, number and Boolean "
                "of the result has been read (ours through memberViews() and stringView(), librtmp through "
                "its AVal) and the tree released (target: every payload at least 2x by time, and by "
                "instructions in total). The speed column runs each side's repetitions one after the other; "
                "the target's time is measured in 201 alternating pairs of 2 ms slices per payload, so both "
                "sides of a pair run at the machine's same speed, each slice decoding the same %d copies "
                "of the message in turn, placed %d bytes apart in a page\n",
                Placements, PlacementStep);
    // The paired figure where the payload can be run here (not under --iterations).
    auto paired = [&](const std::string &rest) {
        const auto it = amf0BytesOf.find(rest);
#ifdef LUMORA_HAVE_LIBRTMP
        return fixedIterations == 0 && it != amf0BytesOf.end() ? pairedSpeed(it->second, 201) : PairedSpeed();
#else
        Q_UNUSED(it);
        return PairedSpeed();
#endif
    };
    auto speedTarget = [&](const std::string &rest, double sequential, double oursBps, double theirsBps) {
        const PairedSpeed p = paired(rest);
        if (p.pairs == 0) {
            targets.add("amf0_decode_read_vs_librtmp/" + rest,
                        bench::format("%.2fx (ours %.1f MB/s, librtmp %.1f MB/s)", sequential, mb(oursBps),
                                      mb(theirsBps)),
                        ">= 2.00x librtmp", sequential >= 2.0);
            return sequential;
        }
        targets.add("amf0_decode_read_vs_librtmp/" + rest,
                    bench::format("%.2fx in %d alternating pairs (ours %.0f ns, librtmp %.0f ns a message; "
                                  "one after the other %.2fx)",
                                  p.ratio, p.pairs, p.oursNs, p.theirsNs, sequential),
                    ">= 2.00x librtmp", p.ratio >= 2.0);
        return p.ratio;
    };
    for (const auto &[name, value] : bps) {
        const std::string prefix = "amf0_decode/ours/";
        if (name.rfind(prefix, 0) != 0)
            continue;
        const std::string rest = name.substr(prefix.size());
        const std::string theirsName = "amf0_decode/librtmp/" + rest;
        const auto other = bps.find(theirsName);
        if (other == bps.end()) {
            std::printf("  %-14s ours %7.1f MB/s %s instr/byte  (librtmp not built in)\n", rest.c_str(),
                        mb(value), insText(insOf(name)).c_str());
            continue;
        }
        const double ratio = value / other->second;
        const double pairedRatio = rest != "all" ? speedTarget(rest, ratio, value, other->second) : 0.0;
        const double oursIns = insOf(name);
        const double theirIns = insOf(theirsName);
        char insRatio[32] = "";
        if (oursIns > 0 && theirIns > 0)
            std::snprintf(insRatio, sizeof insRatio, ", instructions %.2fx", theirIns / oursIns);
        char pairedText[32] = "";
        if (pairedRatio > 0)
            std::snprintf(pairedText, sizeof pairedText, ", paired %.2fx", pairedRatio);
        std::printf(
            "  %-14s ours %7.1f MB/s %s instr/byte | librtmp %7.1f MB/s %s instr/byte | speed %.2fx%s%s\n",
            rest.c_str(), mb(value), insText(oursIns).c_str(), mb(other->second), insText(theirIns).c_str(),
            ratio, pairedText, insRatio);
    }
    for (const auto &[name, value] : bps) {
        const std::string prefix = "amf0_decode/librtmp+qstrings/";
        if (name.rfind(prefix, 0) != 0)
            continue;
        const std::string rest = name.substr(prefix.size());
        const auto ours = bps.find("amf0_decode/ours/" + rest);
        if (ours != bps.end())
            std::printf("  (context) %s: librtmp turning its strings into QString %7.1f MB/s %s instr/byte, "
                        "ours %.2fx of that\n",
                        rest.c_str(), mb(value), insText(insOf(name)).c_str(), ours->second / value);
    }
    const char *amf0Goal = ">= 2.00x librtmp";
    const auto oursAll = bps.find("amf0_decode/ours/all");
    const auto theirsAll = bps.find("amf0_decode/librtmp/all");
    if (oursAll != bps.end() && theirsAll != bps.end()) {
        const double ratio = oursAll->second / theirsAll->second;
        speedTarget("all", ratio, oursAll->second, theirsAll->second);
        double oursIns = insOf("amf0_decode/ours/all");
        double theirIns = insOf("amf0_decode/librtmp/all");
        const char *counter = "CPU counter";
        if ((oursIns <= 0 || theirIns <= 0) && fixedIterations == 0) {
            std::printf("\ncounting instructions with callgrind instead...\n");
            oursIns = callgrindInstructionsPerByte("amf0_decode/ours/all", all.size());
            theirIns = callgrindInstructionsPerByte("amf0_decode/librtmp/all", all.size());
            counter = "callgrind";
        }
        if (oursIns > 0 && theirIns > 0)
            targets.add("amf0_decode_read_instructions_vs_librtmp",
                        bench::format("%.2fx (ours %.2f, librtmp %.2f instructions per byte, %s)",
                                      theirIns / oursIns, oursIns, theirIns, counter),
                        amf0Goal, theirIns / oursIns >= 2.0);
        else
            targets.unmeasured("amf0_decode_read_instructions_vs_librtmp", amf0Goal,
                               "no CPU instruction counter and no valgrind here");
    } else {
        const char *why = "librtmp not built in, or its case filtered out";
        targets.unmeasured("amf0_decode_read_vs_librtmp/all", amf0Goal, why);
        targets.unmeasured("amf0_decode_read_instructions_vs_librtmp", amf0Goal, why);
    }

    // The object-shaped messages carry the targets; the bulk one shows the ceiling of the copies.
    std::printf("\nAMF3: decoding from the message bytes until every value of the result is read as above, "
                "and encoding from the value until the message bytes are handed out (target: at least "
                "1000 MB/s both ways for the status object and the roster)\n");
    for (const auto &[name, value] : bps) {
        if (name.rfind("amf3_", 0) != 0)
            continue;
        const bool objectShaped = name.find("/whiteboard") == std::string::npos;
        // MB/s follows the machine; the instructions per byte compare across machines, so the
        // targeted cases are counted with callgrind where the CPU counter is missing.
        double ins = insOf(name);
        const char *counter = "CPU counter";
        if (objectShaped && ins <= 0 && fixedIterations == 0) {
            ins = callgrindInstructionsPerByte(name, amf3Sizes[name]);
            counter = "callgrind";
        }
        // No other AMF3 codec is at hand to run beside ours: the goal is the reference.
        if (objectShaped)
            std::printf("  %-24s %8.1f MB/s %s instr/byte | reference (goal) 1000.0 MB/s | ratio %.2fx\n",
                        name.c_str(), mb(value), insText(ins).c_str(), mb(value) / 1000.0);
        else
            std::printf("  %-24s %8.1f MB/s %s instr/byte  (bulk, for context)\n", name.c_str(), mb(value),
                        insText(ins).c_str());
        if (objectShaped) {
            std::string target = name;
            std::replace(target.begin(), target.end(), '/', '_');
            const std::string figure =
                ins > 0 ? bench::format("%.1f MB/s (%.2f instructions per byte, %s)", mb(value), ins, counter)
                        : bench::format("%.1f MB/s", mb(value));
            targets.add(target, figure, ">= 1000 MB/s", mb(value) >= 1000.0);
        }
    }
    targets.print();
    return 0;
}
