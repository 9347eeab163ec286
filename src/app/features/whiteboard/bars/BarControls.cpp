/*
 * Draws the property bars' small controls: glyph pictures, button and link skins, a colour popup
 * and a slider. A skin is created on its host widget and paints it from the host's current state.
 * Colours travel in the dynamic "swatch" property, which the palette and the picker write and
 * BarButtonSkin reads when it paints. A picked colour goes from the palette's button through
 * picked() to the picker, which stores it and then emits change(). The slider's skin handles
 * presses beside the thumb, while BarSlider tracks the hold and tags each value change with it.
 */
#include "features/whiteboard/bars/BarControls.h"

#include "core/KavantConstants.h"
#include "widgets/LayoutScale.h"

#include <QEvent>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

// Every branch draws in 0 to 32 coordinates and the painter scales them to the requested side, pen
// width included: at side 48 the factor is 1.5, so the 2.5 pen comes out 3.75 pixels wide. A name
// that matches no branch gives a fully transparent picture.
QPixmap barGlyph(const QString &name, int side)
{
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / 32.0, side / 32.0);
    const QColor ink(0x33, 0x33, 0x33);
    p.setPen(QPen(ink, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // Two copies of the line from the tip are cut to 8 units and turned 28 degrees to either side,
    // and their ends close the triangle. For tip (4,16) and from (28,16) the corners land near
    // (11.1,12.2) and (11.1,19.8). The brush is cleared again because the other shapes must stay
    // outlines.
    const auto arrowHead = [&p, &ink](QPointF tip, QPointF from) {
        const QLineF back(tip, from);
        QLineF a = back, b = back;
        a.setLength(8);
        b.setLength(8);
        a.setAngle(back.angle() + 28);
        b.setAngle(back.angle() - 28);
        p.setBrush(ink);
        p.drawPolygon(QPolygonF({tip, a.p2(), b.p2()}));
        p.setBrush(Qt::NoBrush);
    };
    if (name == QLatin1String("plus")) {
        p.drawLine(QPointF(8, 16), QPointF(24, 16));
        p.drawLine(QPointF(16, 8), QPointF(16, 24));
    } else if (name == QLatin1String("minus")) {
        p.drawLine(QPointF(8, 16), QPointF(24, 16));
    } else if (name == QLatin1String("line0")) {
        p.drawLine(QPointF(4, 16), QPointF(28, 16));
    } else if (name == QLatin1String("line1")) {
        // The shaft starts 2 units behind the tip, so its round cap, 1.25 units deep, ends at 4.75
        // under the arrow head instead of blunting the point.
        p.drawLine(QPointF(6, 16), QPointF(28, 16));
        arrowHead(QPointF(4, 16), QPointF(28, 16));
    } else if (name == QLatin1String("line2")) {
        p.drawLine(QPointF(6, 16), QPointF(26, 16));
        arrowHead(QPointF(4, 16), QPointF(28, 16));
        arrowHead(QPointF(28, 16), QPointF(4, 16));
    } else if (name == QLatin1String("triangle0")) {
        p.drawPolygon(QPolygonF({QPointF(16, 5), QPointF(28, 27), QPointF(4, 27)}));
    } else if (name == QLatin1String("triangle1")) {
        p.drawPolygon(QPolygonF({QPointF(5, 5), QPointF(27, 27), QPointF(5, 27)}));
    } else if (name == QLatin1String("bold") || name == QLatin1String("italic") ||
               name == QLatin1String("underline")) {
        // The style's letter as a picture.
        QFont f;
        f.setPixelSize(22);
        f.setBold(name == QLatin1String("bold"));
        f.setItalic(name == QLatin1String("italic"));
        f.setUnderline(name == QLatin1String("underline"));
        p.setFont(f);
        p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter,
                   name == QLatin1String("bold")     ? QStringLiteral("B")
                   : name == QLatin1String("italic") ? QStringLiteral("I")
                                                     : QStringLiteral("U"));
    } else if (name == QLatin1String("close")) {
        p.drawLine(QPointF(9, 9), QPointF(23, 23));
        p.drawLine(QPointF(23, 9), QPointF(9, 23));
    }
    return pm;
}

BarButtonSkin::BarButtonSkin(QAbstractButton *host) : ButtonSkin(host)
{
    setObjectName(QStringLiteral("BarButtonSkin"));
}

void BarButtonSkin::paint(QAbstractButton *b)
{
    QPainter p(b);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(b->isEnabled() ? KavantConstants::ENABLED_ALPHA : KavantConstants::DISABLED_ALPHA);
    // One pixel of inset keeps the antialiased edge of the plate inside the widget.
    const QRectF box = QRectF(b->rect()).adjusted(1, 1, -1, -1);
    if (b->isChecked() || b->isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(b->isDown() ? QColor(0x3d, 0x8b, 0xd9, 140) : QColor(0x3d, 0x8b, 0xd9, 90));
        p.drawRoundedRect(box, 4, 4);
    }
    const QVariant swatch = b->property("swatch");
    // The test is for the property's presence, not its value, so black (0) still counts as a
    // swatch. A button that has one never paints its icon.
    if (swatch.isValid()) {
        p.setPen(QPen(QColor(0x9A, 0xA1, 0xA9), 1));
        p.setBrush(QColor::fromRgb(QRgb(swatch.toInt() & 0xFFFFFF)));
        p.drawRoundedRect(box.adjusted(3, 3, -3, -3), 3, 3);
        return;
    }
    // The icon is shrunk to fit the button if needed and centred: a 20 pixel icon in a 28 pixel
    // button starts at offset 4.
    const QSize size = b->iconSize().boundedTo(b->size());
    const QRect r(QPoint((b->width() - size.width()) / 2, (b->height() - size.height()) / 2), size);
    // Normal mode is used even for a disabled button, since the painter's opacity already fades it
    // and a disabled icon mode would grey it a second time.
    b->icon().paint(&p, r, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
}

BarLinkSkin::BarLinkSkin(QAbstractButton *host) : ButtonSkin(host)
{
    setObjectName(QStringLiteral("BarLinkSkin"));
    host->setAttribute(Qt::WA_TranslucentBackground);
}

void BarLinkSkin::paint(QAbstractButton *b)
{
    QPainter p(b);
    QFont f = b->font();
    f.setUnderline(b->isChecked());
    p.setFont(f);
    // The fade follows the checked state here, not the enabled state as in BarButtonSkin.
    p.setOpacity(b->isChecked() ? KavantConstants::ENABLED_ALPHA : KavantConstants::DISABLED_ALPHA);
    p.setPen(b->palette().color(QPalette::Active, QPalette::ButtonText));
    p.drawText(b->rect(), Qt::AlignVCenter | Qt::AlignLeft, b->text());
}

const QList<int> &ColorPalette::colors()
{
    // The order is the layout order: the popup fills rows of six, so the first six colours form
    // the top row.
    static const QList<int> all{0x000000, 0x808080, 0xFFFFFF, 0xFF0000, 0xFF8000, 0xFFFF00,
                                0x00C000, 0x00FFFF, 0x0000FF, 0x8000FF, 0xFF00FF, 0x804000};
    return all;
}

ColorPalette::ColorPalette(QWidget *parent) : QFrame(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("colorPalette"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#colorPalette { background: white; border: 1px solid #D0D4DA; }"));
    auto *grid = new QGridLayout(this);
    const int side = qRound(28 * LayoutScale::dpiRate);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(2);
    int n = 0;
    for (int c : colors()) {
        auto *b = new QPushButton(this);
        // The name carries six padded upper-case hex digits, so 0x00C000 becomes "swatch_00C000".
        b->setObjectName(QStringLiteral("swatch_") +
                         QStringLiteral("%1").arg(c, 6, 16, QLatin1Char('0')).toUpper());
        b->setProperty("swatch", c);
        b->setFixedSize(side, side);
        new BarButtonSkin(b);
        // Index 7, for example, goes to row 1, column 1.
        grid->addWidget(b, n / 6, n % 6);
        connect(b, &QPushButton::clicked, this, [this, c] {
            // The popup is closed before the signal, so receivers run with it already off the
            // screen.
            hide();
            Q_EMIT picked(c);
        });
        ++n;
    }
}

// Compares the whole value, so a colour outside the offered list, or one with bits above 0xFFFFFF,
// returns null.
QPushButton *ColorPalette::swatch(int color) const
{
    for (QPushButton *b : findChildren<QPushButton *>()) {
        if (b->property("swatch").toInt() == color)
            return b;
    }
    return nullptr;
}

ColorPicker::ColorPicker(QWidget *parent) : QPushButton(parent)
{
    // Set before the first paint so that the skin draws a swatch from the start; it matches the
    // initial m_color of 0.
    setProperty("swatch", 0);
    const int side = qRound(28 * LayoutScale::dpiRate);
    setFixedSize(side, side);
    new BarButtonSkin(this);
    connect(this, &QPushButton::clicked, this, &ColorPicker::openPalette);
}

void ColorPicker::setSelectedColor(int color)
{
    // Drops an alpha byte if there is one: 0xFF112233 is kept as 0x112233.
    m_color = color & 0xFFFFFF;
    setProperty("swatch", m_color);
    // Changing a dynamic property does not repaint the widget by itself.
    update();
}

void ColorPicker::openPalette()
{
    // Built on first use and kept as a child, so picked() is connected only once however often the
    // palette opens.
    if (!m_palette) {
        m_palette = new ColorPalette(this);
        connect(m_palette, &ColorPalette::picked, this, [this](int c) {
            // Stored first, so that a receiver of change() already reads the new colour from
            // selectedColor().
            setSelectedColor(c);
            Q_EMIT change(c);
        });
    }
    m_palette->adjustSize();
    // A popup is a window of its own even with a parent, so it is placed in global coordinates,
    // just below the button.
    m_palette->move(mapToGlobal(QPoint(0, height())));
    m_palette->show();
    m_palette->raise();
}

BarSliderSkin::BarSliderSkin(QSlider *host) : HSliderSkin(host)
{
    setObjectName(QStringLiteral("BarSliderSkin"));
}

// Consumes only a left press beside the thumb; everything else goes on to the base skin.
bool BarSliderSkin::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == host() && event->type() == QEvent::MouseButtonPress) {
        auto *me = static_cast<QMouseEvent *>(event);
        const QPoint at = me->position().toPoint();
        if (me->button() == Qt::LeftButton && !thumbRect().contains(at)) {
            QSlider *s = slider();
            const QSize thumb = thumbRect().size();
            // The thumb's centre is brought to the press. With a width of 200 and a thumb of 20,
            // room is 180, and a press at x = 100 gives (100 - 10) / 180 = 0.5, which is 50 on a 0
            // to 100 range. The lower limit of 1 avoids dividing by zero when the slider is no
            // wider than its thumb.
            const int room = qMax(1, s->width() - thumb.width());
            const double f = qBound(0.0, double(at.x() - thumb.width() / 2) / room, 1.0);
            s->setValue(s->minimum() + qRound(f * (s->maximum() - s->minimum())));
            // Swallowing the press keeps QSlider from starting a drag, so sliderPressed is not
            // emitted and BarSlider reports the new value as not held.
            return true;
        }
    }
    return HSliderSkin::eventFilter(watched, event);
}

BarSlider::BarSlider(QWidget *parent) : QSlider(Qt::Horizontal, parent)
{
    new BarSliderSkin(this);
    setMinimumHeight(qRound(28 * LayoutScale::dpiRate));
    connect(this, &QSlider::sliderPressed, this, [this] { m_held = true; });
    connect(this, &QSlider::sliderReleased, this, [this] {
        // Cleared before the signal, so a receiver that sets the value again is reported as not
        // held.
        m_held = false;
        Q_EMIT thumbReleased(value());
    });
    // Values set from code outside a drag come through here too, with held false.
    connect(this, &QSlider::valueChanged, this, [this](int v) { Q_EMIT valueMoved(v, m_held); });
}
