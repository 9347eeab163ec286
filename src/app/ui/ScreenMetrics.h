#pragma once

#include <QSize>
#include <QString>

// The screen the app lays itself out for: its scale (dpiRate), the start window and the device kind.
class ScreenMetrics
{
public:
    // The layout's scale for this screen, into LayoutScale::dpiRate (1 when the screen gives none).
    static void setDpiRate();
    static double dpiRateFor(QSize resolution, double dpi);
    // The screen the app lays itself out for: the one an option "WxH" names, else a portrait
    // screen as it is (the window fills it), else a 9:16 one that fits the screen.
    static QSize startWindowSize(const QString &option, QSize available);
    static QString getDevice();
    static QString deviceKindFor(const QString &osText);
};
