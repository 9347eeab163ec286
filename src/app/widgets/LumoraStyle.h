#pragma once

#include <QApplication>
#include <QColor>
#include <QPalette>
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
        QStringLiteral("#Lumora { background: BACKGROUND; color: TEXT; }"
                       "QWidget[role=\"topbar\"] { background: BRAND; color: TEXT; }"
                       "QLabel[role=\"onbar\"] { color: white; }"
                       "QLabel[role=\"title\"] { color: TEXT; font-size: TITLEpx; font-weight: 600; padding: PADpx; }"
                       "QWidget[role=\"tile\"] { color: TEXT; background: white; border-radius: RADIUSpx; }"
                       "QWidget[role=\"brandcard\"] { color: TEXT; background: BRAND; border-radius: RADIUSpx; }"
                       "QPushButton[role=\"primary\"] { background: BRAND; color: white; border: none;"
                       " border-radius: RADIUSpx; padding: PADpx; font-weight: 600; }"
                       "QPushButton[role=\"primary\"]:pressed { background: DARK; }"
                       "QPushButton[role=\"primary\"]:disabled { background: #D9A3B6; }"
                       "QLineEdit { color: TEXT; background: white; border: 1px solid #D0D4DA; border-radius: RADIUSpx;"
                       " padding: PADpx; }"
                       "#busyOverlay { color: TEXT; background: transparent; }"
                       "#pnlSpinner { color: TEXT; background: rgba(255,255,255,110); }");
    css.replace(QLatin1String("BACKGROUND"), QLatin1String(BACKGROUND))
        .replace(QLatin1String("TEXT"), QLatin1String(TEXT))
        .replace(QLatin1String("BRAND"), QLatin1String(BRAND))
        .replace(QLatin1String("DARK"), QLatin1String(BRAND_DARK))
        .replace(QLatin1String("TITLE"), px(22))
        .replace(QLatin1String("PAD"), px(10))
        .replace(QLatin1String("RADIUS"), px(10));
    return css;
}

// The text colour of every control: the roles a style sheet's "color" sets, in every colour
// group, placeholders at half strength. In the application's palette instead of a rule that
// matches every control (the style sheet then matches only the controls with rules of their
// own); under a style sheet, controls take the application's palette, not their parent's.
inline void applyTextColour()
{
    QPalette p = QGuiApplication::palette();
    const QColor text{QLatin1String(TEXT)};
    QColor placeholder = text;
    placeholder.setAlpha((text.alpha() + 1) / 2);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Disabled, QPalette::Inactive}) {
        for (QPalette::ColorRole r : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
            p.setColor(g, r, text);
        p.setColor(g, QPalette::PlaceholderText, placeholder);
    }
    if (p != QGuiApplication::palette())
        QApplication::setPalette(p);
}

} // namespace LumoraStyle
