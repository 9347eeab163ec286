// The stand-ins the programs load in place of Qt Network's Kerberos and proxy libraries, loaded
// here the way the programs load them: through this program's RPATH, as Qt Network's own needs.
// Each one answers with the real library's answers, opening it on the first call; a library
// opened later that takes the Kerberos library's data finds it.
#include <QFile>
#include <QNetworkAccessManager>
#include <QTest>

#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>

// What the tests call, as RFC 2744 writes it for C, and the proxy library's C interface.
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
OM_uint32 gss_import_name(OM_uint32 *minor, GssBuffer *name, GssOid *type, void **out);
OM_uint32 gss_display_name(OM_uint32 *minor, void *name, GssBuffer *out, GssOid **type);
OM_uint32 gss_release_name(OM_uint32 *minor, void **name);
OM_uint32 gss_release_buffer(OM_uint32 *minor, GssBuffer *buffer);
extern GssOid *GSS_C_NT_HOSTBASED_SERVICE;
void *px_proxy_factory_new();
char **px_proxy_factory_get_proxies(void *factory, const char *url);
void px_proxy_factory_free(void *factory);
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
    }

    void loadedInsteadOfTheRealOnes()
    {
        QFETCH(QString, library);
        QFETCH(QString, realOnesNeed);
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
        QByteArray service("HTTP@lessons.example");
        GssBuffer in{std::size_t(service.size()), service.data()};
        OM_uint32 minor = 0;
        void *name = nullptr;
        QCOMPARE(gss_import_name(&minor, &in, GSS_C_NT_HOSTBASED_SERVICE, &name), OM_uint32(0));
        GssBuffer out{0, nullptr};
        GssOid *type = nullptr;
        QCOMPARE(gss_display_name(&minor, name, &out, &type), OM_uint32(0));
        QCOMPARE(QByteArray(static_cast<const char *>(out.value), qsizetype(out.length)), service);
        QVERIFY(type);
        QCOMPARE(bytes(type), bytes(GSS_C_NT_HOSTBASED_SERVICE));
        QCOMPARE(gss_release_buffer(&minor, &out), OM_uint32(0));
        QCOMPARE(gss_release_name(&minor, &name), OM_uint32(0));
        // The real library, and what it needs, came in with the first call; its own name type
        // is the stand-in's.
        QStringList files = mapped(QStringLiteral("libgssapi_krb5.so"));
        files.removeIf([](const QString &f) { return f.contains(QLatin1String("/standins/")); });
        QCOMPARE(files.size(), 1);
        QVERIFY(!mapped(QStringLiteral("libkrb5.so")).isEmpty());
        void *real = dlopen(files.first().toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD);
        QVERIFY(real);
        auto *const *realType = static_cast<GssOid *const *>(dlsym(real, "GSS_C_NT_HOSTBASED_SERVICE"));
        QVERIFY(realType && *realType != GSS_C_NT_HOSTBASED_SERVICE);
        QCOMPARE(bytes(*realType), bytes(GSS_C_NT_HOSTBASED_SERVICE));
        dlclose(real);
    }

    void proxyAnswersAsTheRealLibrary()
    {
        void *factory = px_proxy_factory_new();
        QVERIFY(factory);
        char **proxies = px_proxy_factory_get_proxies(factory, "http://lessons.example/");
        QVERIFY(proxies && proxies[0]);
        QCOMPARE(QByteArray(proxies[0]), QByteArray("direct://"));
        for (char **p = proxies; *p; ++p)
            std::free(*p);
        std::free(proxies);
        px_proxy_factory_free(factory);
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

QTEST_GUILESS_MAIN(TestStandIns)
#include "tst_standins.moc"
