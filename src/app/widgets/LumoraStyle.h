#pragma once

#include <QString>

// The look of the application: one brand colour for top bars and primary buttons, a light
// background, one type scale. Sizes are multiplied by the layout scale. The base font size is
// the root widget's font, not a style rule, so that controls with their own font keep it.
namespace LumoraStyle {

inline constexpr const char *BRAND = "#C20041";
inline constexpr const char *BRAND_DARK = "#9A0034";
inline constexpr const char *BACKGROUND = "#F4F5F7";
inline constexpr const char *TEXT = "#1F2329";

inline QString sheet(double scale)
{
    const auto px = [scale](double v) { return QString::number(qMax(1, qRound(v * scale))); };
    QString css =
        QStringLiteral("#Lumora { background: BACKGROUND; }"
                       "QWidget { color: TEXT; }"
                       "QWidget[role=\"topbar\"] { background: BRAND; }"
                       "QLabel[role=\"onbar\"] { color: white; }"
                       "QLabel[role=\"title\"] { font-size: TITLEpx; font-weight: 600; padding: PADpx; }"
                       "QWidget[role=\"tile\"] { background: white; border-radius: RADIUSpx; }"
                       "QWidget[role=\"brandcard\"] { background: BRAND; border-radius: RADIUSpx; }"
                       "QPushButton[role=\"primary\"] { background: BRAND; color: white; border: none;"
                       " border-radius: RADIUSpx; padding: PADpx; font-weight: 600; }"
                       "QPushButton[role=\"primary\"]:pressed { background: DARK; }"
                       "QPushButton[role=\"primary\"]:disabled { background: #D9A3B6; }"
                       "QLineEdit { background: white; border: 1px solid #D0D4DA; border-radius: RADIUSpx;"
                       " padding: PADpx; }"
                       "#busyOverlay { background: transparent; }"
                       "#pnlSpinner { background: rgba(255,255,255,110); }");
    css.replace(QLatin1String("BACKGROUND"), QLatin1String(BACKGROUND))
        .replace(QLatin1String("TEXT"), QLatin1String(TEXT))
        .replace(QLatin1String("BRAND"), QLatin1String(BRAND))
        .replace(QLatin1String("DARK"), QLatin1String(BRAND_DARK))
        .replace(QLatin1String("TITLE"), px(22))
        .replace(QLatin1String("PAD"), px(10))
        .replace(QLatin1String("RADIUS"), px(10));
    return css;
}

} // namespace LumoraStyle
