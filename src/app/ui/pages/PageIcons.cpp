/*
 * Turns a short icon name and a colour into a scalable QIcon. icon() looks up an SVG fragment with
 * body(), puts the colour in place of the marker 'C', wraps the result in an svg element and hands
 * it to an SvgEngine. The engine keeps the SVG text and renders it anew for each paint, at
 * whatever size is asked for, so no bitmaps are stored.
 */
#include "ui/pages/PageIcons.h"

#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

namespace {

// Returns the inner SVG of a shape, still with its colour marker, or an empty array for an unknown
// name. The lookup is exact and case-sensitive.
QByteArray body(const QString &name)
{
    // Built once, on the first call. Coordinates must fit the 24 by 24 viewBox that icon() adds,
    // and a part that should follow the caller's colour must say exactly 'C', with the single
    // quotes. Fixed colours, such as the '#FFC83D' disc of headphoneAlert, stay the same for every
    // caller.
    static const QHash<QString, QByteArray> shapes = {
        {QStringLiteral("back"),
         "<path d='M15 4 L7 12 L15 20' fill='none' stroke='C' stroke-width='2.4' "
         "stroke-linecap='round' stroke-linejoin='round'/>"},
        {QStringLiteral("headphone"),
         "<path d='M4 15 V12 a8 8 0 0 1 16 0 V15' fill='none' stroke='C' stroke-width='2'/>"
         "<rect x='3' y='14' width='4' height='7' rx='1.5' fill='C'/>"
         "<rect x='17' y='14' width='4' height='7' rx='1.5' fill='C'/>"},
        {QStringLiteral("headphoneAlert"),
         "<path d='M4 15 V12 a8 8 0 0 1 14 -5' fill='none' stroke='C' stroke-width='2'/>"
         "<rect x='3' y='14' width='4' height='7' rx='1.5' fill='C'/>"
         "<circle cx='18' cy='17' r='5' fill='#FFC83D'/>"
         "<rect x='17.1' y='13.6' width='1.8' height='4.2' fill='#1F2329'/>"
         "<rect x='17.1' y='18.7' width='1.8' height='1.8' fill='#1F2329'/>"},
        {QStringLiteral("logout"),
         "<path d='M10 4 H5 V20 H10' fill='none' stroke='C' stroke-width='2'/>"
         "<path d='M9 12 H20 M16 8 L20 12 L16 16' fill='none' stroke='C' stroke-width='2' "
         "stroke-linecap='round'/>"},
        {QStringLiteral("chat"),
         "<path d='M4 5 H20 V16 H10 L6 20 V16 H4 Z' fill='none' stroke='C' stroke-width='2' "
         "stroke-linejoin='round'/>"},
        {QStringLiteral("video"),
         "<rect x='3' y='7' width='12' height='10' rx='2' fill='none' stroke='C' "
         "stroke-width='2'/><path d='M15 11 L21 7 V17 L15 13 Z' fill='C'/>"},
        {QStringLiteral("fullScreen"),
         "<path d='M4 9 V4 H9 M15 4 H20 V9 M20 15 V20 H15 M9 20 H4 V15' fill='none' "
         "stroke='C' stroke-width='2'/>"},
        {QStringLiteral("wifi"),
         "<path d='M3 9 a13 13 0 0 1 18 0 M6 12.5 a8.5 8.5 0 0 1 12 0 M9 16 a4 4 0 0 1 6 0' "
         "fill='none' stroke='C' stroke-width='2' stroke-linecap='round'/>"
         "<circle cx='12' cy='19' r='1.6' fill='C'/>"},
        {QStringLiteral("menuOn"),
         "<path d='M4 6 H20 M4 12 H20 M4 18 H20' fill='none' stroke='C' stroke-width='2.2' "
         "stroke-linecap='round'/>"},
        {QStringLiteral("menuOff"),
         "<path d='M6 6 L18 18 M18 6 L6 18' fill='none' stroke='C' stroke-width='2.2' "
         "stroke-linecap='round'/>"},
        {QStringLiteral("cameraOn"),
         "<rect x='3' y='7' width='12' height='10' rx='2' fill='C'/>"
         "<path d='M15 11 L21 7 V17 L15 13 Z' fill='C'/>"},
        {QStringLiteral("cameraOff"),
         "<rect x='3' y='7' width='12' height='10' rx='2' fill='none' stroke='C' stroke-width='2'/>"
         "<path d='M15 11 L21 7 V17 L15 13 Z' fill='none' stroke='C' stroke-width='1.6'/>"
         "<path d='M3 4 L21 20' fill='none' stroke='C' stroke-width='2' stroke-linecap='round'/>"},
        {QStringLiteral("iconMicOn"),
         "<rect x='9' y='3' width='6' height='11' rx='3' fill='C'/>"
         "<path d='M6 11 a6 6 0 0 0 12 0 M12 17 V21 M9 21 H15' fill='none' stroke='C' stroke-width='2' "
         "stroke-linecap='round'/>"},
        {QStringLiteral("iconMicOff"),
         "<rect x='9' y='3' width='6' height='11' rx='3' fill='none' stroke='C' stroke-width='1.6'/>"
         "<path d='M6 11 a6 6 0 0 0 12 0 M12 17 V21 M9 21 H15' fill='none' stroke='C' stroke-width='2' "
         "stroke-linecap='round'/>"
         "<path d='M4 4 L20 20' fill='none' stroke='C' stroke-width='2' stroke-linecap='round'/>"},
        {QStringLiteral("iconBtnHelp2x"),
         "<circle cx='12' cy='12' r='9' fill='none' stroke='C' stroke-width='2'/>"
         "<path d='M9.3 9.4 a2.8 2.8 0 1 1 3.9 2.6 C12.4 12.4 12 13 12 14' fill='none' stroke='C' "
         "stroke-width='2' stroke-linecap='round'/><circle cx='12' cy='17.2' r='1.3' fill='C'/>"},
        {QStringLiteral("fullScreenExit"),
         "<path d='M9 4 V9 H4 M15 4 V9 H20 M20 15 H15 V20 M4 15 H9 V20' fill='none' "
         "stroke='C' stroke-width='2'/>"},
    };
    return shapes.value(name);
}

// An icon engine that ignores mode and state, so a disabled or selected icon is drawn just like a
// normal one. A caller that wants another look has to ask for an icon in another colour.
class SvgEngine : public QIconEngine
{
public:
    explicit SvgEngine(QByteArray svg) : m_svg(std::move(svg)) {}
    void paint(QPainter *p, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        // The viewBox is scaled to fill rect: at 48 by 48 pixels each unit becomes 2 pixels, so a
        // stroke of width 2 is drawn 4 wide. A rectangle that isn't square stretches the shape.
        QSvgRenderer r(m_svg);
        r.render(p, rect);
    }
    // QIcon calls this when a shared icon has to be detached; the copy needs nothing but the SVG
    // text.
    QIconEngine *clone() const override { return new SvgEngine(m_svg); }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        // A new pixmap has undefined content, so it is cleared first; the areas the shape leaves
        // open then stay transparent.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(), size), mode, state);
        return pm;
    }

private:
    QByteArray m_svg;
};

} // namespace

QIcon PageIcons::icon(const QString &name, const QString &colour)
{
    QByteArray shape = body(name);
    // An unknown name gives a null icon, which the caller can detect with isNull(), instead of a
    // valid icon that draws nothing.
    if (shape.isEmpty())
        return {};
    const QByteArray quoted = QByteArray("'") + colour.toLatin1() + QByteArray("'");
    // The quotes are part of the match, so stroke='C' becomes stroke='#FFFFFF' while the curve
    // command C inside the path of iconBtnHelp2x is left alone. shape is an implicitly shared copy
    // that detaches on this write, so the table keeps its markers for the next colour.
    shape.replace(QByteArray("'C'"), quoted);
    QByteArray svg("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'>");
    svg += shape;
    svg += QByteArray("</svg>");
    // QIcon takes ownership of the engine, so it isn't deleted here.
    return QIcon(new SvgEngine(svg));
}
