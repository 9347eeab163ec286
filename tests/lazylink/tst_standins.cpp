// The stand-ins the programs load in place of libraries that Qt and the font libraries need at
// start but start-up never calls (Qt Network's Kerberos and proxy libraries, ICU, X11, OpenGL,
// PNG, D-Bus, ...), loaded here the way the programs load them: through this program's RPATH,
// as Qt's own needs. Each one answers with the real library's answers, opening it on the first
// call; a library opened later that takes the Kerberos library's data finds it.
#include <QBuffer>
#include <QCollator>
#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusError>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QTest>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>

// What the tests call, as RFC 2744 writes it for C, and the proxy library's C interface. They are
// found as the programs' libraries find them, in the stand-ins Qt Network loads.
extern "C" {
using OM_uint32 = std::uint32_t;
struct GssBuffer
{
    std::size_t length;
    void *value;
};
struct GssOid
{
    OM_uint32 length;
    void *elements;
};
using GssImportName = OM_uint32(OM_uint32 *minor, GssBuffer *name, GssOid *type, void **out);
using GssDisplayName = OM_uint32(OM_uint32 *minor, void *name, GssBuffer *out, GssOid **type);
using GssReleaseName = OM_uint32(OM_uint32 *minor, void **name);
using GssReleaseBuffer = OM_uint32(OM_uint32 *minor, GssBuffer *buffer);
using ProxyFactoryNew = void *();
using ProxyFactoryGetProxies = char **(void *factory, const char *url);
using ProxyFactoryFree = void(void *factory);
void lumora_standins_open();
}

namespace {

// The files mapped into this process that are named like `name`.
QStringList mapped(const QString &name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList files;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QString path = QString::fromLocal8Bit(line.mid(line.indexOf('/')));
        if (line.contains('/') && path.section(QLatin1Char('/'), -1).startsWith(name) &&
            !files.contains(path))
            files << path;
    }
    return files;
}

QByteArray bytes(const GssOid *oid)
{
    return QByteArray(static_cast<const char *>(oid->elements), qsizetype(oid->length));
}

QStringList realOnes(const QString &name)
{
    QStringList files = mapped(name);
    files.removeIf([](const QString &f) { return f.contains(QLatin1String("/standins/")); });
    return files;
}

// A library's function (or datum) as the loader finds it for everyone: the stand-in's.
template <typename F> F *entry(const char *name)
{
    return reinterpret_cast<F *>(dlsym(RTLD_DEFAULT, name));
}

// The same function in the real library, once that is open.
void *inReal(const QString &library, const char *name)
{
    const QStringList files = realOnes(library);
    if (files.size() != 1)
        return nullptr;
    void *real = dlopen(files.first().toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!real)
        return nullptr;
    void *f = dlsym(real, name);
    dlclose(real);
    return f;
}

using Lookup = std::function<void *(const char *)>;

template <typename F> F *as(void *f)
{
    return reinterpret_cast<F *>(f);
}

// One call into a stand-in's library, through Qt or through the library's own function (looked
// up as given), and what it must read back. Without an expected answer (only the real library
// knows it), the same call made on the real library's function is the answer.
struct Answer
{
    const char *library;
    std::function<QByteArray(const Lookup &)> call;
    QByteArray expected;
};

const std::vector<std::pair<const char *, Answer>> &answers()
{
    using VersionFn = std::uint32_t();
    using GraphiteVersionFn = void(int *, int *, int *);
    using EglQueryFn = const char *(void *, int);
    using GlxProcFn = void *(const unsigned char *);
    using GlStringFn = const unsigned char *(unsigned);
    using KeysymFn = std::uint32_t(const char *, int);
    using DisplayNameFn = const char *(const char *);
    const auto pointerText = [](const void *p) { return QByteArray::number(quintptr(p), 16); };
    static const std::vector<std::pair<const char *, Answer>> table{
        {"unicode tables",
         {"libicuuc.so",
          [](const Lookup &) -> QByteArray {
              return QLocale(QLocale::Turkish).toUpper(QStringLiteral("i")).toUtf8();
          },
          QByteArray("\xc4\xb0")}},
        {"collation",
         {"libicui18n.so",
          [](const Lookup &) -> QByteArray {
              const auto after = [](QLocale::Language l) {
                  return QCollator(QLocale(l)).compare(QStringLiteral("\u00e4"), QStringLiteral("z")) > 0;
              };
              return QByteArray::number(after(QLocale::Swedish)) + QByteArray::number(after(QLocale::German));
          },
          QByteArray("10")}},
        {"blake2",
         {"libb2.so",
          [](const Lookup &) -> QByteArray {
              return QCryptographicHash::hash("abc", QCryptographicHash::Blake2b_512).toHex();
          },
          // RFC 7693, appendix A.
          QByteArray("ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d17d87c5392aab792dc252d5d"
                     "e4533cc9518d38aa8dbf1925ab92386edd4009923")}},
        {"markdown",
         {"libmd4c.so",
          [](const Lookup &) -> QByteArray {
              QTextDocument document;
              document.setMarkdown(QStringLiteral("# Lesson\n\n*one* two"));
              return document.toPlainText().toUtf8();
          },
          QByteArray("Lesson\none two")}},
        {"png",
         {"libpng16.so",
          [](const Lookup &) -> QByteArray {
              QImage image(3, 2, QImage::Format_ARGB32);
              image.fill(qRgba(10, 200, 30, 255));
              image.setPixel(1, 1, qRgba(250, 5, 60, 128));
              QByteArray file;
              QBuffer buffer(&file);
              buffer.open(QIODevice::WriteOnly);
              if (!image.save(&buffer, "PNG"))
                  return QByteArray("not saved");
              const QImage back = QImage::fromData(file, "PNG").convertToFormat(QImage::Format_ARGB32);
              return QByteArray(file.startsWith("\x89PNG") && back == image ? "same" : "different");
          },
          QByteArray("same")}},
        {"d-bus",
         {"libdbus-1.so",
          [](const Lookup &) -> QByteArray {
              const QDBusConnection bus = QDBusConnection::connectToBus(
                  QStringLiteral("unix:path=/nonexistent/lumora-bus"), QStringLiteral("standins"));
              const QByteArray answer =
                  bus.isConnected() ? QByteArray("connected") : bus.lastError().message().toUtf8();
              QDBusConnection::disconnectFromBus(QStringLiteral("standins"));
              return answer.contains("/nonexistent/lumora-bus") ? QByteArray("refused") : answer;
          },
          QByteArray("refused")}},
        {"keyboard tables",
         {"libxkbcommon.so",
          [](const Lookup &f) -> QByteArray {
              return QByteArray::number(as<KeysymFn>(f("xkb_keysym_from_name"))("Return", 0), 16);
          },
          QByteArray("ff0d")}},
        {"x11",
         {"libX11.so",
          [](const Lookup &f) -> QByteArray {
              return QByteArray(as<DisplayNameFn>(f("XDisplayName"))(":7"));
          },
          QByteArray(":7")}},
        {"egl",
         {"libEGL.so",
          [](const Lookup &f) -> QByteArray {
              return QByteArray(as<EglQueryFn>(f("eglQueryString"))(nullptr, 0x3055)); // EGL_EXTENSIONS
          },
          {}}},
        {"glx",
         {"libGLX.so",
          [pointerText](const Lookup &f) -> QByteArray {
              return pointerText(as<GlxProcFn>(f("glXGetProcAddressARB"))(
                  reinterpret_cast<const unsigned char *>("glXQueryVersion")));
          },
          {}}},
        {"opengl",
         {"libOpenGL.so",
          [pointerText](const Lookup &f) -> QByteArray {
              return pointerText(as<GlStringFn>(f("glGetString"))(0x1F00)); // GL_VENDOR
          },
          {}}},
        {"brotli",
         {"libbrotlidec.so",
          [](const Lookup &f) -> QByteArray {
              return QByteArray::number(as<VersionFn>(f("BrotliDecoderVersion"))());
          },
          {}}},
        {"graphite",
         {"libgraphite2.so",
          [](const Lookup &f) -> QByteArray {
              int v[3] = {};
              as<GraphiteVersionFn>(f("gr_engine_version"))(&v[0], &v[1], &v[2]);
              return QByteArray::number(v[0]) + '.' + QByteArray::number(v[1]) + '.' +
                     QByteArray::number(v[2]);
          },
          {}}},
    };
    return table;
}

// The stand-ins this build made (a system without a library, or whose Qt takes data of it, has
// none for it).
bool madeHere(const QString &library)
{
    return QString::fromLatin1(LUMORA_STANDIN_FILES).split(u',').contains(library.section(u'.', 0, 0));
}

} // namespace

class TestStandIns : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The proxy library's answer for a plain environment.
        for (const char *name :
             {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "no_proxy", "all_proxy"})
            unsetenv(name);
        // Qt Network is linked and in use, as in the programs.
        QNetworkAccessManager manager;
        QVERIFY(manager.supportedSchemes().contains(QStringLiteral("http")));
    }

    void loadedInsteadOfTheRealOnes_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("realOnesNeed");
        QTest::newRow("kerberos") << QStringLiteral("libgssapi_krb5.so") << QStringLiteral("libkrb5.so");
        QTest::newRow("proxy") << QStringLiteral("libproxy.so") << QString();
        QTest::newRow("unicode tables") << QStringLiteral("libicuuc.so") << QStringLiteral("libicudata.so");
        QTest::newRow("collation") << QStringLiteral("libicui18n.so") << QString();
        QTest::newRow("blake2") << QStringLiteral("libb2.so") << QStringLiteral("libgomp.so");
        QTest::newRow("x11") << QStringLiteral("libX11.so") << QStringLiteral("libxcb.so");
        QTest::newRow("egl") << QStringLiteral("libEGL.so") << QStringLiteral("libGLdispatch.so");
        QTest::newRow("glx") << QStringLiteral("libGLX.so") << QStringLiteral("libGLdispatch.so");
        QTest::newRow("opengl") << QStringLiteral("libOpenGL.so") << QStringLiteral("libGLdispatch.so");
        QTest::newRow("keyboard tables") << QStringLiteral("libxkbcommon.so") << QString();
        QTest::newRow("markdown") << QStringLiteral("libmd4c.so") << QString();
        QTest::newRow("png") << QStringLiteral("libpng16.so") << QString();
        QTest::newRow("brotli") << QStringLiteral("libbrotlidec.so") << QStringLiteral("libbrotlicommon.so");
        QTest::newRow("graphite") << QStringLiteral("libgraphite2.so") << QString();
        QTest::newRow("d-bus") << QStringLiteral("libdbus-1.so") << QStringLiteral("libsystemd.so");
    }

    void loadedInsteadOfTheRealOnes()
    {
        QFETCH(QString, library);
        QFETCH(QString, realOnesNeed);
        if (!madeHere(library))
            QSKIP("no stand-in for it in this build");
        const QStringList files = mapped(library);
        QCOMPARE(files.size(), 1);
        QVERIFY2(files.first().contains(QLatin1String("/standins/")), qPrintable(files.first()));
        if (!realOnesNeed.isEmpty())
            QVERIFY2(mapped(realOnesNeed).isEmpty(), qPrintable(mapped(realOnesNeed).join(u' ')));
    }

    // A host-based service name goes in with the stand-in's name type and comes back from the
    // real library as it went in, with the same type.
    void kerberosAnswersAsTheRealLibrary()
    {
        QVERIFY(mapped(QStringLiteral("libkrb5.so")).isEmpty());
        auto *const *hostBasedEntry = entry<GssOid *const>("GSS_C_NT_HOSTBASED_SERVICE");
        QVERIFY(hostBasedEntry);
        GssOid *const hostBased = *hostBasedEntry;
        QByteArray service("HTTP@lessons.example");
        GssBuffer in{std::size_t(service.size()), service.data()};
        OM_uint32 minor = 0;
        void *name = nullptr;
        QCOMPARE(entry<GssImportName>("gss_import_name")(&minor, &in, hostBased, &name), OM_uint32(0));
        GssBuffer out{0, nullptr};
        GssOid *type = nullptr;
        QCOMPARE(entry<GssDisplayName>("gss_display_name")(&minor, name, &out, &type), OM_uint32(0));
        QCOMPARE(QByteArray(static_cast<const char *>(out.value), qsizetype(out.length)), service);
        QVERIFY(type);
        QCOMPARE(bytes(type), bytes(hostBased));
        QCOMPARE(entry<GssReleaseBuffer>("gss_release_buffer")(&minor, &out), OM_uint32(0));
        QCOMPARE(entry<GssReleaseName>("gss_release_name")(&minor, &name), OM_uint32(0));
        // The real library, and what it needs, came in with the first call; its own name type
        // is the stand-in's.
        QStringList files = mapped(QStringLiteral("libgssapi_krb5.so"));
        files.removeIf([](const QString &f) { return f.contains(QLatin1String("/standins/")); });
        QCOMPARE(files.size(), 1);
        QVERIFY(!mapped(QStringLiteral("libkrb5.so")).isEmpty());
        void *real = dlopen(files.first().toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD);
        QVERIFY(real);
        auto *const *realType = static_cast<GssOid *const *>(dlsym(real, "GSS_C_NT_HOSTBASED_SERVICE"));
        QVERIFY(realType && *realType != hostBased);
        QCOMPARE(bytes(*realType), bytes(hostBased));
        dlclose(real);
    }

    void proxyAnswersAsTheRealLibrary()
    {
        void *factory = entry<ProxyFactoryNew>("px_proxy_factory_new")();
        QVERIFY(factory);
        char **proxies =
            entry<ProxyFactoryGetProxies>("px_proxy_factory_get_proxies")(factory, "http://lessons.example/");
        QVERIFY(proxies && proxies[0]);
        QCOMPARE(QByteArray(proxies[0]), QByteArray("direct://"));
        for (char **p = proxies; *p; ++p)
            std::free(*p);
        std::free(proxies);
        entry<ProxyFactoryFree>("px_proxy_factory_free")(factory);
    }

    // Through Qt, or the entry the loader gives everyone: the first call opens the real library
    // (and, for collation, the Unicode tables' real library it takes its classes from) and
    // answers as the real one does.
    void answersAsTheRealLibrary_data()
    {
        QTest::addColumn<int>("row");
        for (std::size_t i = 0; i < answers().size(); ++i)
            QTest::newRow(answers()[i].first) << int(i);
    }

    void answersAsTheRealLibrary()
    {
        QFETCH(int, row);
        const Answer &a = answers()[std::size_t(row)].second;
        const QString library = QString::fromLatin1(a.library);
        if (!madeHere(library))
            QSKIP("no stand-in for it in this build");
        QVERIFY2(realOnes(library).isEmpty(), qPrintable(realOnes(library).join(u' ')));
        const QByteArray answer = a.call([](const char *name) { return entry<void>(name); });
        QCOMPARE(realOnes(library).size(), 1);
        if (!a.expected.isEmpty()) {
            QCOMPARE(answer, a.expected);
        } else {
            QVERIFY(!answer.isEmpty());
            QCOMPARE(answer, a.call([&library](const char *name) { return inReal(library, name); }));
        }
    }

    // FFmpeg's network libraries (reached through Qt Multimedia's plugins) take Kerberos data the
    // stand-in does not hold: opened once the real libraries are open for all, they load.
    void laterLibrariesFindTheKerberosData_data()
    {
        QTest::addColumn<QString>("library");
        QTest::newRow("zeromq") << QStringLiteral("libzmq.so.5");
        QTest::newRow("ssh") << QStringLiteral("libssh-gcrypt.so.4");
    }

    void laterLibrariesFindTheKerberosData()
    {
        QFETCH(QString, library);
        lumora_standins_open();
        void *handle = dlopen(library.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        const QByteArray error = handle ? QByteArray() : QByteArray(dlerror());
        if (!handle && !error.contains("undefined symbol"))
            QSKIP("not installed here");
        QVERIFY2(handle, error.constData());
        dlclose(handle);
    }
};

int main(int argc, char **argv)
{
    // No display: the offscreen platform would otherwise open X11 and GLX for its own use.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    TestStandIns test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_standins.moc"
