#pragma once

#include "features/whiteboard/bars/WhiteboardMenuBar.h"

class BarSlider;
class ColorPicker;
class LineStepper;
class QButtonGroup;
class QComboBox;
class QPushButton;

// The bars of the outline shapes: an optional slider (sides or sweep), an optional type
// chooser, the line toggle and colour, the fill toggle and colour where the kind has a fill, and
// the thickness stepper. Polygon, Wedge, Rectangle and Circle, Triangle and Image.
class OutlineBar : public WhiteboardMenuBar
{
    Q_OBJECT
public:
    struct Options
    {
        QString barName;
        QString sliderProperty; // "points", "angle" or none
        QString sliderLabel;
        int sliderMin = 0;
        int sliderMax = 0;
        bool typeChooser = false;
        bool fill = true;
    };

    OutlineBar(const Options &options, Texts texts, QWidget *parent = nullptr);

    wb::Value getValue(const QString &name) const override;
    void setValue(const QString &name, const wb::Value &value) override;

    ColorPicker *linePicker() const { return m_linePicker; }
    ColorPicker *fillPicker() const { return m_fillPicker; }
    QPushButton *lineToggle() const { return m_lineLabel; }
    QPushButton *fillToggle() const { return m_fillLabel; }
    LineStepper *stepper() const { return m_stepper; }
    BarSlider *slider() const { return m_slider; }
    QPushButton *typeItem(int i) const;

private:
    void setToggle(QPushButton *toggle, ColorPicker *picker, const wb::Value &value);

    Options m_o;
    BarSlider *m_slider = nullptr;
    QButtonGroup *m_types = nullptr;
    QPushButton *m_lineLabel = nullptr;
    ColorPicker *m_linePicker = nullptr;
    QPushButton *m_fillLabel = nullptr;
    ColorPicker *m_fillPicker = nullptr;
    LineStepper *m_stepper = nullptr;
};

// The bars of the stroke tools and the line: the colour (as "color") and the thickness; the
// Line bar also its three type buttons, the Freehand and Marker bars a new empty point list.
class StrokeBar : public WhiteboardMenuBar
{
    Q_OBJECT
public:
    StrokeBar(const QString &barName, bool lineTypes, bool pointList, Texts texts, QWidget *parent = nullptr);

    wb::Value getValue(const QString &name) const override;
    void setValue(const QString &name, const wb::Value &value) override;

    ColorPicker *picker() const { return m_picker; }
    LineStepper *stepper() const { return m_stepper; }
    QPushButton *typeButton(int n) const;
    int typeSelectedIndex = 0;

private:
    void showType();

    bool m_lineTypes;
    bool m_pointList;
    ColorPicker *m_picker;
    LineStepper *m_stepper;
    QList<QPushButton *> m_typeButtons;
};

// The Text bar: colour, size list and the three style toggles.
class TextBar : public WhiteboardMenuBar
{
    Q_OBJECT
public:
    explicit TextBar(Texts texts, QWidget *parent = nullptr);

    wb::Value getValue(const QString &name) const override;
    void setValue(const QString &name, const wb::Value &value) override;

    ColorPicker *picker() const { return m_picker; }
    QComboBox *sizeCombo() const { return m_size; }
    QPushButton *styleButton(const QString &property) const;

private:
    ColorPicker *m_picker;
    QComboBox *m_size;
    QPushButton *m_bold;
    QPushButton *m_italic;
    QPushButton *m_underline;
};
