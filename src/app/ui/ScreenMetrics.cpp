/*
 * Works out how large the app draws itself and on what kind of device it runs. setDpiRate and
 * getDevice read the Platform singleton and hand its values to dpiRateFor and deviceKindFor, which
 * depend on their arguments and constants alone. The scale ends up in the shared
 * LayoutScale::dpiRate, so code that sizes itself from it has to run after setDpiRate.
 */
#include "ui/ScreenMetrics.h"

#include "core/KavantConstants.h"
#include "core/platform/Platform.h"
#include "widgets/LayoutScale.h"

#include <QStringList>

double ScreenMetrics::dpiRateFor(QSize resolution, double dpi)
{
    // The density ratio (1 between 1 and 1.5) is divided out again on a phone, so only the
    // longer side decides: r * ((L / r) / 1200) == L / 1200.
    Q_UNUSED(dpi);
    // A 1080 x 1920 screen gives 1920 / 1200 = 1.6, in either orientation.
    const double longer = qMax(resolution.width(), resolution.height());
    return longer / 1200.0;
}

QSize ScreenMetrics::startWindowSize(const QString &option, QSize available)
{
    // WxH, each side 3 to 5 digits; read by hand, as the regular-expression engine would be
    // loaded for this one look at start-up.
    const auto side = [](QStringView t) {
        if (t.size() < 3 || t.size() > 5)
            return false;
        for (const QChar c : t) {
            if (!c.isDigit())
                return false;
        }
        return true;
    };
    const qsizetype x = option.indexOf(QLatin1Char('x'));
    // The first x splits the option, so a second one lands in the right part and fails the digit
    // test. "1280x720" passes; "1280x72" falls through to the screen's own size.
    if (x >= 0 && side(QStringView(option).left(x)) && side(QStringView(option).mid(x + 1)))
        return QSize(option.left(x).toInt(), option.mid(x + 1).toInt());
    if (available.height() > available.width() && available.width() >= 320)
        return available;
    QSize fit(720, 1280);
    if (!available.isEmpty() && available.height() < fit.height() + 60) {
        // The 60 pixels stay free beside the window's height. A 1440 x 800 screen gives h = 740
        // and a width of 740 * 9 / 16 = 416; below a height of 540 the floor of 480 holds.
        const int h = qMax(480, available.height() - 60);
        fit = QSize(h * 9 / 16, h);
    }
    return fit;
}

void ScreenMetrics::setDpiRate()
{
    double &dpiRate = LayoutScale::dpiRate;
    const Platform &p = Platform::instance();
    dpiRate = dpiRateFor(p.screenResolution(), p.screenDpi());
    // A null or empty size gives a rate of zero or less, which would collapse whatever is
    // multiplied by it.
    if (dpiRate <= 0)
        dpiRate = 1;
}

QString ScreenMetrics::deviceKindFor(const QString &osText)
{
    const QStringList words = osText.split(QLatin1Char(' '));
    const QString first = words.value(0);
    if (first == QLatin1String("Windows"))
        return KavantConstants::SIMULATOR;
    if (first == QLatin1String("Linux"))
        return KavantConstants::ANDROID_TABLET;
    if (words.size() < 2 || first + QLatin1Char(' ') + words.at(1) != QLatin1String("iPhone OS"))
        return KavantConstants::UNKNOWN_DEVICE;
    if (words.size() < 4)
        return KavantConstants::UNKNOWN_DEVICE;
    // The model is the fourth word, as in "iPhone OS 9.0 iPad4,1". The first entry of IOS_DEVICES
    // found in it wins, so the order of that list matters.
    const QString model = words.at(3);
    for (const QString &prefix : KavantConstants::IOS_DEVICES) {
        if (model.contains(prefix))
            return prefix;
    }
    return KavantConstants::UNKNOWN_DEVICE;
}

QString ScreenMetrics::getDevice()
{
    const Platform &p = Platform::instance();
    if (p.isDesktopSimulator())
        return KavantConstants::SIMULATOR;
    return deviceKindFor(p.osText());
}
