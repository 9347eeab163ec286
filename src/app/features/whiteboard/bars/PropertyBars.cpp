/*
 * Builds the rows of controls for the drawing tools and ties each control to a named shape
 * property. A user's change travels from the control's signal through updateValue(),
 * updateWithNoLocalSync() or previewValue() to the selected shape, except for the font size, which
 * is only read on demand. In the other direction setValue() puts a property into its control, and
 * getValue() reads the control back under the same name. A name that a bar does not serve yields a
 * null value or is ignored. In the outline bars a colour of -1 means that the line or fill is
 * switched off.
 */
#include "features/whiteboard/bars/PropertyBars.h"

#include "features/whiteboard/bars/BarControls.h"
#include "features/whiteboard/bars/LineStepper.h"
#include "features/whiteboard/board/BoardValue.h"
#include "features/whiteboard/board/DrawingTools.h"
#include "widgets/LayoutScale.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

using wb::Value;

namespace {

// Cuts the fraction off, so 2.9 gives 2. The fallback is used only when the value cannot be read
// as a number, which lets callers keep what a control already shows.
int intOf(const Value &v, int fallback = 0)
{
    bool ok = false;
    const double d = wb::toNumber(v, &ok);
    return ok ? int(d) : fallback;
}

// Strings are matched by their exact text, so "true" and "1" are true while "TRUE" and "2" are
// false. Other values count as true when they convert to a number other than 0.
bool boolOf(const Value &v)
{
    if (v.isString())
        return v.toString() == QLatin1String("true") || v.toString() == QLatin1String("1");
    bool ok = false;
    const double d = wb::toNumber(v, &ok);
    return ok && d != 0;
}

QHBoxLayout *addRow(QWidget *bar)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(qRound(6 * LayoutScale::dpiRate));
    // The cast relies on the column layout that the WhiteboardMenuBar constructor installs; the
    // column takes ownership of the row.
    static_cast<QBoxLayout *>(bar->layout())->addLayout(row);
    return row;
}

QPushButton *pictureButton(const QString &name, const QString &glyph, const QString &tipKey, QWidget *parent,
                           const std::function<QString(const QString &)> &text)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(name);
    b->setCheckable(true);
    const int side = qRound(28 * LayoutScale::dpiRate);
    b->setFixedSize(side, side);
    b->setIcon(QIcon(barGlyph(glyph, 64)));
    b->setIconSize(QSize(qRound(22 * LayoutScale::dpiRate), qRound(22 * LayoutScale::dpiRate)));
    // The key stays on the button so that setLabels() can look the tooltip up again later.
    b->setProperty("bundleToolTip", tipKey);
    b->setToolTip(text(tipKey));
    new BarButtonSkin(b);
    return b;
}

QPushButton *linkToggle(const QString &name, const QString &key, QWidget *parent,
                        const std::function<QString(const QString &)> &text)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(name);
    b->setCheckable(true);
    b->setChecked(true);
    b->setProperty("bundleKey", key);
    b->setText(text(key));
    b->setMinimumHeight(qRound(28 * LayoutScale::dpiRate));
    b->setMinimumWidth(qRound(60 * LayoutScale::dpiRate));
    new BarLinkSkin(b);
    return b;
}

ColorPicker *makePicker(const QString &name, const QString &tipKey, QWidget *parent,
                        const std::function<QString(const QString &)> &text)
{
    auto *p = new ColorPicker(parent);
    p->setObjectName(name);
    p->setProperty("bundleToolTip", tipKey);
    p->setToolTip(text(tipKey));
    return p;
}

// Every bar with a thickness starts from the same state: range 1 to 30, value 2. The range comes
// first because setValue() holds the value within it.
LineStepper *makeStepper(QWidget *parent, const std::function<QString(const QString &)> &text)
{
    auto *s = new LineStepper(parent);
    s->setObjectName(QStringLiteral("lineThickness"));
    s->setRange(1, 30);
    s->setValue(2);
    s->decrementButton()->setProperty("bundleToolTip", QStringLiteral("lblWBThinner"));
    s->decrementButton()->setToolTip(text(QStringLiteral("lblWBThinner")));
    s->incrementButton()->setProperty("bundleToolTip", QStringLiteral("lblWBThicker"));
    s->incrementButton()->setToolTip(text(QStringLiteral("lblWBThicker")));
    return s;
}

} // namespace

// --- outline shapes ---

OutlineBar::OutlineBar(const Options &options, Texts texts, QWidget *parent)
    : WhiteboardMenuBar(std::move(texts), parent), m_o(options)
{
    setProperty("barName", options.barName);
    const auto tx = [this](const QString &k) { return text(k); };
    // An empty property name means no slider. m_slider then stays null, which getValue() and
    // setValue() test before they compare names.
    if (!m_o.sliderProperty.isEmpty()) {
        QHBoxLayout *row = addRow(this);
        row->addWidget(makeLabel(m_o.sliderLabel, this));
        m_slider = new BarSlider(this);
        m_slider->setObjectName(QStringLiteral("points"));
        m_slider->setRange(m_o.sliderMin, m_o.sliderMax);
        row->addWidget(m_slider, 1);
        connect(m_slider, &BarSlider::valueMoved, this, [this](int v, bool held) {
            // A drag shows its effect at once and sends the value on release.
            if (held)
                previewValue(m_o.sliderProperty, Value(v));
            else
                updateValue(m_o.sliderProperty, Value(v));
        });
        // The moves made while the thumb was held were only previewed, so the release has to save
        // the final value.
        connect(m_slider, &BarSlider::thumbReleased, this,
                [this](int v) { updateValue(m_o.sliderProperty, Value(v)); });
    }
    if (m_o.typeChooser) {
        QHBoxLayout *row = addRow(this);
        auto *link = new QWidget(this);
        link->setObjectName(QStringLiteral("typeLink"));
        auto *items = new QHBoxLayout(link);
        items->setContentsMargins(0, 0, 0, 0);
        // The button ids 0 and 1 are the values of the "type" property themselves, so they must
        // stay in step with the tips and the glyph names.
        m_types = new QButtonGroup(this);
        m_types->setExclusive(true);
        const char *tips[] = {"lblWBIsosceles", "lblWBRightAngled"};
        for (int i = 0; i < 2; ++i) {
            QPushButton *b =
                pictureButton(QStringLiteral("typeItem%1").arg(i), QStringLiteral("triangle%1").arg(i),
                              QLatin1String(tips[i]), link, tx);
            m_types->addButton(b, i);
            items->addWidget(b);
        }
        // An exclusive group does not check a button by itself, so the first type is chosen here.
        m_types->button(0)->setChecked(true);
        row->addWidget(link);
        row->addStretch(1);
        connect(m_types, &QButtonGroup::idClicked, this,
                [this](int id) { updateValue(QStringLiteral("type"), Value(id)); });
    }
    {
        QHBoxLayout *row = addRow(this);
        m_lineLabel = linkToggle(QStringLiteral("lineLabel"), QStringLiteral("lblWBOutline"), this, tx);
        m_linePicker = makePicker(QStringLiteral("colorPicker"), QStringLiteral("lblWBLineColor"), this, tx);
        row->addWidget(m_lineLabel, 1);
        row->addWidget(m_linePicker);
    }
    if (m_o.fill) {
        QHBoxLayout *row = addRow(this);
        m_fillLabel = linkToggle(QStringLiteral("fillLabel"), QStringLiteral("lblWBFill"), this, tx);
        m_fillPicker =
            makePicker(QStringLiteral("fillColorPicker"), QStringLiteral("lblWBFillColor"), this, tx);
        row->addWidget(m_fillLabel, 1);
        row->addWidget(m_fillPicker);
        // The kinds with a fill start without one.
        m_fillLabel->setChecked(false);
        m_fillPicker->setEnabled(false);
        // Gives the first switch-on a colour to send: white, unless another one is set before.
        m_fillPicker->setSelectedColor(0xFFFFFF);
    }
    {
        QHBoxLayout *row = addRow(this);
        row->addWidget(makeLabel(QStringLiteral("lblWBThickness"), this), 1);
        m_stepper = makeStepper(this, tx);
        row->addWidget(m_stepper);
    }
    // These handlers reach for m_stepper and the pickers through this, so they are connected after
    // all the rows are built.
    connect(m_linePicker, &ColorPicker::change, this, [this](int c) {
        updateValue(QStringLiteral("lineColor"), Value(c));
        m_stepper->setColor(c);
    });
    // Switching off sends -1 but leaves the picker's colour alone. With 0xFF0000 picked, off sends
    // -1 and on again sends 0xFF0000.
    connect(m_lineLabel, &QPushButton::clicked, this, [this](bool on) {
        m_linePicker->setEnabled(on);
        updateValue(QStringLiteral("lineColor"), Value(on ? m_linePicker->selectedColor() : -1));
    });
    // Null for a bar built without a fill, such as the one for Image.
    if (m_fillPicker) {
        connect(m_fillPicker, &ColorPicker::change, this,
                [this](int c) { updateValue(QStringLiteral("fillColor"), Value(c)); });
        connect(m_fillLabel, &QPushButton::clicked, this, [this](bool on) {
            m_fillPicker->setEnabled(on);
            updateValue(QStringLiteral("fillColor"), Value(on ? m_fillPicker->selectedColor() : -1));
        });
    }
    // Thickness steps skip the recording part of apply(); the shape itself still gets the new
    // size.
    connect(m_stepper, &LineStepper::change, this,
            [this](int v) { updateWithNoLocalSync(QStringLiteral("lineSize"), Value(v)); });
}

// Null without a type chooser, and also for an id that the group does not hold.
QPushButton *OutlineBar::typeItem(int i) const
{
    return m_types ? qobject_cast<QPushButton *>(m_types->button(i)) : nullptr;
}

// Reports the state of the controls, not of the selected shape, so it also answers when nothing is
// selected. A switched-off line or fill reads as -1 whatever colour its picker holds.
Value OutlineBar::getValue(const QString &name) const
{
    if (name == QLatin1String("lineSize"))
        return Value(m_stepper->value());
    if (name == QLatin1String("lineColor"))
        return Value(m_lineLabel->isChecked() ? m_linePicker->selectedColor() : -1);
    // Without a fill picker the name falls through to the null value at the end, which tells "no
    // such property" apart from -1, "fill switched off".
    if (name == QLatin1String("fillColor") && m_fillPicker)
        return Value(m_fillLabel->isChecked() ? m_fillPicker->selectedColor() : -1);
    if (m_slider && name == m_o.sliderProperty)
        return Value(m_slider->value());
    if (m_types && name == QLatin1String("type"))
        return Value(m_types->checkedId() < 0 ? 0 : m_types->checkedId());
    return Value::null();
}

// A value that is no number is treated like -1 and switches the toggle off. The picker then keeps
// its last colour for the next switch-on.
void OutlineBar::setToggle(QPushButton *toggle, ColorPicker *picker, const Value &value)
{
    const int c = intOf(value, -1);
    toggle->setChecked(c != -1);
    picker->setEnabled(c != -1);
    if (c != -1)
        picker->setSelectedColor(c);
}

// Loads a property into its control without writing it back to the shape: setChecked() does not
// raise clicked or idClicked, the stepper announces presses only, and the slider is blocked.
void OutlineBar::setValue(const QString &name, const Value &value)
{
    if (name == QLatin1String("lineColor")) {
        setToggle(m_lineLabel, m_linePicker, value);
        // With the line switched off there is no new colour to show, so the stepper's preview
        // keeps the old one.
        if (m_lineLabel->isChecked())
            m_stepper->setColor(m_linePicker->selectedColor());
    } else if (name == QLatin1String("fillColor") && m_fillPicker) {
        setToggle(m_fillLabel, m_fillPicker, value);
    } else if (name == QLatin1String("lineSize")) {
        // An unreadable size leaves the current thickness in place; a readable one is held to 1 to
        // 30 by the stepper.
        m_stepper->setValue(intOf(value, m_stepper->value()));
    } else if (m_slider && name == m_o.sliderProperty) {
        // Without this, a valueMoved signal raised by the assignment would run the handler above
        // and save to the shape.
        const QSignalBlocker quiet(m_slider);
        m_slider->setValue(intOf(value, m_slider->value()));
    } else if (m_types && name == QLatin1String("type")) {
        // An id with no button, such as 5, finds null and leaves the choice as it was. An
        // unreadable value becomes 0 and picks the first type.
        if (QAbstractButton *b = m_types->button(intOf(value)))
            b->setChecked(true);
    }
}

// --- line and strokes ---

StrokeBar::StrokeBar(const QString &barName, bool lineTypes, bool pointList, Texts texts, QWidget *parent)
    : WhiteboardMenuBar(std::move(texts), parent), m_lineTypes(lineTypes), m_pointList(pointList)
{
    setProperty("barName", barName);
    const auto tx = [this](const QString &k) { return text(k); };
    QHBoxLayout *row = addRow(this);
    m_picker = makePicker(QStringLiteral("colorPicker"), QStringLiteral("lblWBLineColor"), this, tx);
    m_stepper = makeStepper(this, tx);
    row->addWidget(m_picker);
    row->addStretch(1);
    row->addWidget(m_stepper);
    // Only the bar with line types fills m_typeButtons; for the others the list stays empty and
    // showType() has nothing to do.
    if (lineTypes) {
        QHBoxLayout *types = addRow(this);
        const char *tips[] = {"lblWBTypePlain", "lblWBTypeArrowStart", "lblWBTypeArrows"};
        for (int n = 0; n < 3; ++n) {
            QPushButton *b = pictureButton(QStringLiteral("typeLink%1").arg(n),
                                           QStringLiteral("line%1").arg(n), QLatin1String(tips[n]), this, tx);
            m_typeButtons.append(b);
            types->addWidget(b);
            // The buttons are checkable but share no group, so a click on the chosen one would
            // uncheck it. showType() sets all three again from typeSelectedIndex, which must be
            // updated first.
            connect(b, &QPushButton::clicked, this, [this, n] {
                typeSelectedIndex = n;
                showType();
                updateValue(QStringLiteral("type"), Value(n));
            });
        }
        types->addStretch(1);
        showType();
    }
    connect(m_picker, &ColorPicker::change, this, [this](int c) {
        updateValue(QStringLiteral("color"), Value(c));
        m_stepper->setColor(c);
    });
    connect(m_stepper, &LineStepper::change, this,
            [this](int v) { updateWithNoLocalSync(QStringLiteral("lineSize"), Value(v)); });
}

// Null for an index outside the list, and so for every index in a bar without line types.
QPushButton *StrokeBar::typeButton(int n) const
{
    return m_typeButtons.value(n, nullptr);
}

void StrokeBar::showType()
{
    for (int n = 0; n < m_typeButtons.size(); ++n)
        m_typeButtons.at(n)->setChecked(n == typeSelectedIndex);
}

Value StrokeBar::getValue(const QString &name) const
{
    if (name == QLatin1String("lineSize"))
        return Value(m_stepper->value());
    if (name == QLatin1String("color"))
        return Value(m_picker->selectedColor());
    if (m_lineTypes && name == QLatin1String("type"))
        return Value(typeSelectedIndex);
    // The list is always empty because the bar holds no points itself; setValue() has no branch
    // for this name.
    if (m_pointList && name == QLatin1String("points"))
        return Value::strictArray({});
    return Value::null();
}

void StrokeBar::setValue(const QString &name, const Value &value)
{
    if (name == QLatin1String("color")) {
        // An unreadable colour becomes 0, black. Unlike OutlineBar, this bar has no toggle, so -1
        // does not stand for a switched-off line here.
        m_picker->setSelectedColor(intOf(value));
        m_stepper->setColor(m_picker->selectedColor());
    } else if (name == QLatin1String("lineSize")) {
        m_stepper->setValue(intOf(value, m_stepper->value()));
    } else if (m_lineTypes && name == QLatin1String("type")) {
        // Out-of-range types are pulled to the nearest end: 7 becomes 2 and -1 becomes 0, so one
        // button is always checked.
        typeSelectedIndex = qBound(0, intOf(value), 2);
        showType();
    }
}

// --- text ---

TextBar::TextBar(Texts texts, QWidget *parent) : WhiteboardMenuBar(std::move(texts), parent)
{
    setProperty("barName", QStringLiteral("_menuText"));
    const auto tx = [this](const QString &k) { return text(k); };
    QHBoxLayout *row = addRow(this);
    m_picker = makePicker(QStringLiteral("colorPicker"), QStringLiteral("lblWBTextColor"), this, tx);
    row->addWidget(m_picker);
    row->addWidget(makeLabel(QStringLiteral("lblWBFontSize"), this), 1);
    m_size = new QComboBox(this);
    m_size->setObjectName(QStringLiteral("sizeCombo"));
    // The row index, 0 to 15, is what "fontSize" carries; the point size from textPointSize() is
    // only the text shown for it. Reordering the rows would change the meaning of stored values.
    for (int i = 0; i < 16; ++i)
        m_size->addItem(QString::number(wb::textPointSize(Value(i))));
    m_size->setStyleSheet(QStringLiteral("QComboBox { background: white; border: 1px solid #D0D4DA;"
                                         " border-radius: 4px; padding: 2px 6px; }"));
    m_size->setMinimumHeight(qRound(28 * LayoutScale::dpiRate));
    row->addWidget(m_size);
    QHBoxLayout *styles = addRow(this);
    m_bold = pictureButton(QStringLiteral("boldButton"), QStringLiteral("bold"), QStringLiteral("lblWBBold"),
                           this, tx);
    m_italic = pictureButton(QStringLiteral("italicButton"), QStringLiteral("italic"),
                             QStringLiteral("lblWBItalic"), this, tx);
    m_underline = pictureButton(QStringLiteral("underlineButton"), QStringLiteral("underline"),
                                QStringLiteral("lblWBUnderline"), this, tx);
    // The text paired with each button is the shape property it writes, and styleButton() must
    // know the same three names.
    for (auto [b, property] :
         {std::pair{m_bold, "bold"}, std::pair{m_italic, "italic"}, std::pair{m_underline, "underline"}}) {
        styles->addWidget(b);
        const QString name = QLatin1String(property);
        connect(b, &QPushButton::clicked, this, [this, name](bool on) { updateValue(name, Value(on)); });
    }
    styles->addStretch(1);
    connect(m_picker, &ColorPicker::change, this,
            [this](int c) { updateValue(QStringLiteral("color"), Value(c)); });
    // A new size reaches the text shapes made afterwards only.
}

// The shared lookup of getValue() and setValue(). Null marks a name that is not a style, so both
// test it last, after the other names.
QPushButton *TextBar::styleButton(const QString &property) const
{
    if (property == QLatin1String("bold"))
        return m_bold;
    if (property == QLatin1String("italic"))
        return m_italic;
    if (property == QLatin1String("underline"))
        return m_underline;
    return nullptr;
}

Value TextBar::getValue(const QString &name) const
{
    if (name == QLatin1String("color"))
        return Value(m_picker->selectedColor());
    // The bar has no control for the text or the font, so both answers are fixed and setValue()
    // ignores these names.
    if (name == QLatin1String("text"))
        return Value(QString());
    if (name == QLatin1String("font"))
        return Value(QStringLiteral("_sans"));
    // A combo box without a choice reports -1, which is turned into the first size.
    if (name == QLatin1String("fontSize"))
        return Value(m_size->currentIndex() < 0 ? 0 : m_size->currentIndex());
    if (QPushButton *b = styleButton(name))
        return Value(b->isChecked());
    return Value::null();
}

void TextBar::setValue(const QString &name, const Value &value)
{
    if (name == QLatin1String("color")) {
        m_picker->setSelectedColor(intOf(value));
    } else if (name == QLatin1String("fontSize")) {
        const QSignalBlocker quiet(m_size);
        // Holds the index within the list: 20 selects row 15, and an unreadable value selects row
        // 0.
        m_size->setCurrentIndex(qBound(0, intOf(value), m_size->count() - 1));
    } else if (QPushButton *b = styleButton(name)) {
        // boolOf() lets a style arrive as a boolean, a number or a string; setChecked() does not
        // raise clicked, so nothing is sent back.
        b->setChecked(boolOf(value));
    }
}
