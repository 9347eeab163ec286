#pragma once

#include <QString>

// The look of the application: one brand colour for top bars and primary buttons, a light
// background, one type scale. Sizes are multiplied by the layout scale.
namespace LumoraStyle {

inline constexpr const char *BRAND = "#C20041";
inline constexpr const char *BRAND_DARK = "#9A0034";
inline constexpr const char *BACKGROUND = "#F4F5F7";
inline constexpr const char *TEXT = "#1F2329";

inline QString sheet(double scale)
{
    const auto px = [scale](double v) { return QString::number(qMax(1, qRound(v * scale))); };
    return QStringLiteral(
               "#Lumora { background: %1; }"
               "QWidget { color: %2; font-size: %3px; }"
               "QWidget[role=\"topbar\"] { background: %4; }"
               "QLabel[role=\"onbar\"] { color: white; }"
               "QLabel[role=\"title\"] { font-size: %5px; font-weight: 600; padding: %6px; }"
               "QWidget[role=\"tile\"] { background: white; border-radius: %7px; }"
               "QPushButton[role=\"primary\"] { background: %4; color: white; border: none;"
               " border-radius: %7px; padding: %6px; font-weight: 600; }"
               "QPushButton[role=\"primary\"]:pressed { background: %8; }"
               "QPushButton[role=\"primary\"]:disabled { background: #D9A3B6; }"
               "QLineEdit { background: white; border: 1px solid #D0D4DA; border-radius: %7px;"
               " padding: %6px; }"
               "#busyOverlay { background: transparent; }"
               "#pnlSpinner { background: rgba(255,255,255,110); }")
        .arg(QLatin1String(BACKGROUND), QLatin1String(TEXT), px(17), QLatin1String(BRAND), px(22),
             px(10), px(10), QLatin1String(BRAND_DARK));
}

} // namespace LumoraStyle
