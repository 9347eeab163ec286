// The font configuration the program loads itself before its first font lookup answers every
// lookup as fontconfig's own start does: the same fonts, in the same order, drawn the same way.
#include "core/platform/FontConfiguration.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fontconfig/fontconfig.h>

namespace {

// What a lookup gives: the file and face, and every setting the text is drawn with.
QByteArray answer(FcConfig *config, const QByteArray &query)
{
    FcPattern *pattern = FcNameParse(reinterpret_cast<const FcChar8 *>(query.constData()));
    if (!pattern)
        return "unparsable";
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet *sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result);
    FcPattern *match = FcFontMatch(config, pattern, &result);
    QByteArray text;
    if (match) {
        const char *format = "%{file}#%{index} hintstyle=%{hintstyle} antialias=%{antialias} "
                             "hinting=%{hinting} autohint=%{autohint} embolden=%{embolden} "
                             "lcdfilter=%{lcdfilter} rgba=%{rgba} bitmaps=%{embeddedbitmap} "
                             "size=%{pixelsize}";
        FcChar8 *s = FcPatternFormat(match, reinterpret_cast<const FcChar8 *>(format));
        text = reinterpret_cast<const char *>(s);
        FcStrFree(s);
        FcPatternDestroy(match);
    }
    // The fallbacks after it, as Qt asks for them when a text has letters the font lacks.
    for (int i = 0; sorted && i < sorted->nfont && i < 4; ++i) {
        FcChar8 *file = nullptr;
        if (FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
            text += QByteArray(" | ") + reinterpret_cast<const char *>(file);
    }
    if (sorted)
        FcFontSetDestroy(sorted);
    FcPatternDestroy(pattern);
    return text;
}

} // namespace

class TestFontConfiguration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FontConfiguration::loadAhead());
        m_ours = FcConfigGetCurrent();
        m_theirs = FcInitLoadConfigAndFonts();
        QVERIFY(m_theirs && m_theirs != m_ours);
    }

    void cleanupTestCase()
    {
        if (m_theirs)
            FcConfigDestroy(m_theirs);
    }

    void answersAsFontconfigsOwnStart_data()
    {
        QTest::addColumn<QByteArray>("query");
        // The home page's sizes, regular and bold, Latin and Chinese, and the generic names Qt
        // falls back to.
        QTest::newRow("sans 17") << QByteArray("sans\\-serif:pixelsize=17");
        QTest::newRow("sans bold 23") << QByteArray("Sans Serif:pixelsize=23:weight=200");
        QTest::newRow("chinese 17") << QByteArray("sans\\-serif:pixelsize=17:lang=zh-cn");
        QTest::newRow("chinese bold 17") << QByteArray("sans\\-serif:pixelsize=17:lang=zh-cn:weight=200");
        QTest::newRow("small") << QByteArray("DejaVu Sans:pixelsize=6");
        QTest::newRow("serif") << QByteArray("serif:pixelsize=14");
        QTest::newRow("monospace") << QByteArray("monospace:pixelsize=12");
        QTest::newRow("unknown family") << QByteArray("Lumora Nonexistent:pixelsize=17");
    }

    void answersAsFontconfigsOwnStart()
    {
        QFETCH(QByteArray, query);
        QCOMPARE(FcConfigGetFonts(m_ours, FcSetSystem)->nfont,
                 FcConfigGetFonts(m_theirs, FcSetSystem)->nfont);
        const QByteArray expected = answer(m_theirs, query);
        QVERIFY2(expected.contains(".tt") || expected.contains(".otf"), expected.constData());
        QCOMPARE(answer(m_ours, query), expected);
    }

    // A configuration of one's own (FONTCONFIG_FILE) is the one loaded; one without a cache
    // folder is left to fontconfig's own start, which adds one instead of reading every font.
    void ownConfigurationFile_data()
    {
        QTest::addColumn<bool>("withCache");
        QTest::newRow("with a cache folder") << true;
        QTest::newRow("without") << false;
    }

    void ownConfigurationFile()
    {
        QFETCH(bool, withCache);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("fonts.conf"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\"?>\n<fontconfig>\n<dir>/usr/share/fonts</dir>\n");
        if (withCache)
            f.write("<cachedir>/var/cache/fontconfig</cachedir>\n");
        f.write("<alias><family>Lumora Lesson Face</family><prefer><family>DejaVu "
                "Sans</family></prefer></alias>\n"
                "</fontconfig>\n");
        f.close();
        const QByteArray before = qgetenv("FONTCONFIG_FILE");
        qputenv("FONTCONFIG_FILE", file.toLocal8Bit());
        FcConfig *previous = FcConfigReference(nullptr);
        const bool loaded = FontConfiguration::loadAhead();
        FcConfig *now = FcConfigGetCurrent();
        const QByteArray found = loaded ? answer(now, "Lumora Lesson Face:pixelsize=17") : QByteArray();
        FcConfigSetCurrent(previous);
        FcConfigDestroy(previous);
        if (before.isNull())
            qunsetenv("FONTCONFIG_FILE");
        else
            qputenv("FONTCONFIG_FILE", before);
        QCOMPARE(loaded, withCache);
        if (withCache)
            QVERIFY2(found.startsWith("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf#0"),
                     found.constData());
        else
            QVERIFY(now == previous);
    }

private:
    FcConfig *m_ours = nullptr;   // loaded by the program's own start
    FcConfig *m_theirs = nullptr; // as fontconfig's own start loads it
};

QTEST_GUILESS_MAIN(TestFontConfiguration)
#include "tst_fontconfiguration.moc"
