/*
 * Holds a whole number between two bounds, changes it by button presses and draws a sample line in
 * that thickness and colour. Presses run through stepBy(), which announces a new number with
 * change(), while setValue() and setRange() alter it silently; both paths use refresh() to bring
 * the text, the buttons and the preview into line. The preview is drawn from the start, but init()
 * is what puts its holder inside the stepper.
 */
#include "features/whiteboard/bars/LineStepper.h"

#include "features/whiteboard/bars/BarControls.h"
#include "widgets/LayoutScale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

LineStepper::LineStepper(QWidget *parent) : QWidget(parent)
{
    const double dpi = LayoutScale::dpiRate;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    m_decrement = new QPushButton(this);
    m_decrement->setObjectName(QStringLiteral("decrementButton"));
    m_increment = new QPushButton(this);
    m_increment->setObjectName(QStringLiteral("incrementButton"));
    const int side = qRound(28 * dpi);
    for (auto [b, pic] : {std::pair{m_decrement, "minus"}, std::pair{m_increment, "plus"}}) {
        b->setFixedSize(side, side);
        b->setIcon(QIcon(barGlyph(QLatin1String(pic), 64)));
        b->setIconSize(QSize(qRound(20 * dpi), qRound(20 * dpi)));
        b->setAutoRepeat(true);
        new BarButtonSkin(b);
    }
    m_display = new QLabel(this);
    m_display->setObjectName(QStringLiteral("numberDisplay"));
    m_display->setAlignment(Qt::AlignCenter);
    m_display->setMinimumWidth(qRound(30 * dpi));
    QFont f = m_display->font();
    f.setPointSizeF(DEFAULT_TEXT_SIZE * qMax(1.0, dpi));
    m_display->setFont(f);
    row->addWidget(m_decrement);
    row->addWidget(m_display, 1);
    row->addWidget(m_increment);
    m_preview = new QLabel;
    m_preview->setObjectName(QStringLiteral("previewHolder"));
    connect(m_decrement, &QPushButton::clicked, this, [this] { stepBy(-1); });
    connect(m_increment, &QPushButton::clicked, this, [this] { stepBy(1); });
    // Touches the display, both buttons and the preview holder, so all four must exist by now.
    refresh();
}

// The holder is the stepper's own only once init() laid it in.
LineStepper::~LineStepper()
{
    if (m_preview->parentWidget() != this)
        delete m_preview;
}

void LineStepper::setValue(int value)
{
    m_value = qBound(m_min, value, m_max);
    refresh();
}

void LineStepper::setRange(int minimum, int maximum)
{
    m_min = minimum;
    // Lifting the upper bound to the lower one keeps qBound() valid: setRange(5, 2) gives 5 to 5,
    // and the value then moves to 5.
    m_max = qMax(minimum, maximum);
    setValue(m_value);
}

void LineStepper::stepBy(int steps)
{
    // The last step may be cut short: with a maximum of 30 and a step of 5, 29 goes to 30 and
    // change(30) is sent.
    const int next = qBound(m_min, m_value + steps * m_step, m_max);
    // At an end the press changes nothing and sends nothing.
    if (next == m_value)
        return;
    m_value = next;
    refresh();
    Q_EMIT change(m_value);
}

void LineStepper::refresh()
{
    m_display->setText(QString::number(m_value));
    m_decrement->setEnabled(m_value > m_min);
    m_increment->setEnabled(m_value < m_max);
    handleChange();
}

void LineStepper::setColor(int color)
{
    m_color = color & 0xFFFFFF;
    handleChange();
}

void LineStepper::init()
{
    if (m_preview->parentWidget() == this)
        return;
    m_preview->setParent(this);
    m_preview->move(3, 3);
    m_preview->show();
    handleChange();
}

void LineStepper::handleChange()
{
    // At 100 by 28 the pixmap is 75 by 22 and the line runs from x 6 to 70 at y 11. The minimum of
    // 1 avoids a null pixmap, which cannot be painted on.
    const int w = qMax(1, width() - 25);
    const int h = qMax(1, height() - 6);
    QPixmap pm(w, h);
    pm.fill(Qt::white);
    QPainter p(&pm);
    const int m = qRound(h / 2.0);
    p.setPen(QPen(QColor::fromRgb(QRgb(m_color)), m_value, Qt::SolidLine, Qt::FlatCap));
    if (width() - 30 > 6)
        p.drawLine(6, m, width() - 30, m);
    p.end();
    m_preview->setPixmap(pm);
    m_preview->resize(pm.size());
}
