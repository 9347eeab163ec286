#pragma once

#include "widgets/ButtonSkins.h"
#include "widgets/SliderSkins.h"

#include <QFrame>
#include <QPushButton>
#include <QSlider>

class QGridLayout;

// The pictures of the bars' buttons, drawn on a 32-unit grid.
QPixmap barGlyph(const QString &name, int side);

// The skin of every bar button: a light plate while checked or held, then its colour swatch
// (the "swatch" property, 0xRRGGBB) or its picture; a disabled button at the disabled alpha.
class BarButtonSkin : public ButtonSkin
{
    Q_OBJECT
public:
    explicit BarButtonSkin(QAbstractButton *host);

protected:
    void paint(QAbstractButton *b) override;
};

// A link button whose checked state is the on/off state of an outline or a fill: its bundle
// label underlined while on, faded while off.
class BarLinkSkin : public ButtonSkin
{
    Q_OBJECT
public:
    explicit BarLinkSkin(QAbstractButton *host);

protected:
    void paint(QAbstractButton *b) override;
};

// The colours a picker offers, as a pop-up grid of swatches.
class ColorPalette : public QFrame
{
    Q_OBJECT
public:
    static const QList<int> &colors();
    explicit ColorPalette(QWidget *parent = nullptr);
    QPushButton *swatch(int color) const;

Q_SIGNALS:
    void picked(int color);
};

// A colour choice 0xRRGGBB: a swatch button that opens the palette; choosing a colour there
// selects it and announces the change (selecting it from code announces nothing).
class ColorPicker : public QPushButton
{
    Q_OBJECT
public:
    explicit ColorPicker(QWidget *parent = nullptr);
    int selectedColor() const { return m_color; }
    void setSelectedColor(int color);
    // The palette while it is open (null before the first opening).
    ColorPalette *colorPalette() const { return m_palette; }
    void openPalette();

Q_SIGNALS:
    void change(int color);

private:
    int m_color = 0;
    ColorPalette *m_palette = nullptr;
};

// The slider skin of the bars: a press on the thumb holds it (the value follows the drag), a
// press on the track beside it moves the value there at once without a hold.
class BarSliderSkin : public HSliderSkin
{
    Q_OBJECT
public:
    explicit BarSliderSkin(QSlider *host);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// A horizontal slider that remembers whether its thumb is being dragged.
class BarSlider : public QSlider
{
    Q_OBJECT
public:
    explicit BarSlider(QWidget *parent = nullptr);
    bool thumbHeld() const { return m_held; }

Q_SIGNALS:
    // The thumb was released after a drag; the value to apply.
    void thumbReleased(int value);
    // The value changed while the thumb is held (preview) or without a hold (apply at once).
    void valueMoved(int value, bool held);

private:
    bool m_held = false;
};
