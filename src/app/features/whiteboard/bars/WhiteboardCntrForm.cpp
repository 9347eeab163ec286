/*
 * Assembles the tool form inside a given panel: a title row with a close button above a stack that
 * holds one property bar per tool. The constructor does nearly all the work, from styling the
 * panel and building the bars in toolNames() order to placing the form in the panel's layout. It
 * ends with init(), which connects the close button and then refreshes the labels of all the bars.
 * The map from tool name to bar serves both that refresh and later lookups.
 */
#include "features/whiteboard/bars/WhiteboardCntrForm.h"

#include "features/whiteboard/bars/BarControls.h"
#include "features/whiteboard/bars/CustomViewStack.h"
#include "features/whiteboard/bars/PropertyBars.h"
#include "widgets/LayoutScale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The list is built once and shared. Its order sets the order of the stack, and its strings are
// the keys of m_bars.
const QStringList &WhiteboardCntrForm::toolNames()
{
    static const QStringList names{QStringLiteral("Line"),    QStringLiteral("Rectangle"),
                                   QStringLiteral("Circle"),  QStringLiteral("Triangle"),
                                   QStringLiteral("Polygon"), QStringLiteral("Freehand"),
                                   QStringLiteral("Text"),    QStringLiteral("Wedge"),
                                   QStringLiteral("Image"),   QStringLiteral("Marker")};
    return names;
}

WhiteboardCntrForm::WhiteboardCntrForm(WhiteboardMenuBar::Texts texts, QWidget *panel)
    : QWidget(panel), m_texts(std::move(texts)), m_panel(panel)
{
    setObjectName(QStringLiteral("whiteboardCntrForm"));
    // The panel floats over the video column and the board: a card of its own.
    if (panel->objectName().isEmpty())
        panel->setObjectName(QStringLiteral("wbCntrForm"));
    // Lets the panel paint its style sheet background even if it is a QWidget subclass that does
    // not paint one itself.
    panel->setAttribute(Qt::WA_StyledBackground);
    // Selecting by object name keeps the border and background off the panel's children. The name
    // must therefore be set before this point, and renaming the panel later would lose the style.
    panel->setStyleSheet(
        QStringLiteral("#%1 { background: white; border: 1px solid #D0D4DA; border-radius: 6px; }")
            .arg(panel->objectName()));
    const double dpi = LayoutScale::dpiRate;
    QPalette pal = palette();
    // Child widgets inherit this palette, which keeps label text dark on the white card under a
    // dark application theme.
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(qRound(4 * dpi));
    auto *head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("lblToolName"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("btnCloseCntrForm"));
    const int side = qRound(20 * dpi);
    m_close->setFixedSize(side, side);
    m_close->setIcon(QIcon(barGlyph(QStringLiteral("close"), 64)));
    m_close->setIconSize(QSize(qRound(14 * dpi), qRound(14 * dpi)));
    m_close->setProperty("bundleToolTip", QStringLiteral("btnClose"));
    new BarButtonSkin(m_close);
    head->addWidget(m_title, 1);
    head->addWidget(m_close);
    column->addLayout(head);

    menuStack = new CustomViewStack(this);
    column->addWidget(menuStack, 1);
    const auto t = m_texts;
    // The defaults describe the plain outline bar: no slider, no type chooser, but a fill. Wedge,
    // for example, adds an "angle" slider from 10 to 360, and Image passes every argument just to
    // turn the last one off.
    const auto O = [](const char *name, const char *slider = "", const char *label = "", int min = 0,
                      int max = 0, bool types = false, bool fill = true) {
        return OutlineBar::Options{
            QLatin1String(name), QLatin1String(slider), QLatin1String(label), min, max, types, fill};
    };
    QList<QWidget *> content;
    // Each name needs a branch below. A name without one would leave bar null, and setLabels()
    // calls through every stored bar without a check.
    for (const QString &tool : toolNames()) {
        auto *entry = new QWidget(menuStack);
        entry->setObjectName(tool);
        auto *holder = new QVBoxLayout(entry);
        holder->setContentsMargins(0, 0, 0, 0);
        WhiteboardMenuBar *bar = nullptr;
        if (tool == QLatin1String("Line"))
            bar = new StrokeBar(QStringLiteral("_menuLine"), true, false, t, entry);
        else if (tool == QLatin1String("Freehand"))
            bar = new StrokeBar(QStringLiteral("_menuFreehand"), false, true, t, entry);
        else if (tool == QLatin1String("Marker"))
            bar = new StrokeBar(QStringLiteral("_menuMarker"), false, true, t, entry);
        else if (tool == QLatin1String("Text"))
            bar = new TextBar(t, entry);
        else if (tool == QLatin1String("Rectangle") || tool == QLatin1String("Circle"))
            bar = new OutlineBar(O("_menuStandard"), t, entry);
        else if (tool == QLatin1String("Triangle"))
            bar = new OutlineBar(O("_menuTriangle", "", "", 0, 0, true), t, entry);
        else if (tool == QLatin1String("Polygon"))
            bar = new OutlineBar(O("_menuPolygon", "points", "lblWBSides", 3, 12), t, entry);
        else if (tool == QLatin1String("Wedge"))
            bar = new OutlineBar(O("_menuWedge", "angle", "lblWBAngle", 10, 360), t, entry);
        else if (tool == QLatin1String("Image"))
            bar = new OutlineBar(O("_menuImage", "", "", 0, 0, false, false), t, entry);
        holder->addWidget(bar);
        holder->addStretch(1);
        m_bars.insert(tool, bar);
        content.append(entry);
    }
    // The layout's own starting values; the class sets its defaults over some of them.
    if (auto *polygon = static_cast<OutlineBar *>(m_bars.value(QStringLiteral("Polygon"))))
        polygon->setValue(QStringLiteral("points"), wb::Value(5));
    // Both casts are unchecked and rely on the branches above making an OutlineBar for these two
    // tools. The values only move the sliders, as setValue() writes to no shape.
    if (auto *wedge = static_cast<OutlineBar *>(m_bars.value(QStringLiteral("Wedge"))))
        wedge->setValue(QStringLiteral("angle"), wb::Value(90));
    menuStack->setContent(content);

    // A panel with a box layout gets the form as its first, stretching item; otherwise a column is
    // created for it.
    if (auto *box = qobject_cast<QBoxLayout *>(panel->layout()))
        box->insertWidget(0, this, 1);
    else {
        auto *l = new QVBoxLayout(panel);
        l->setContentsMargins(8, 8, 8, 8);
        l->addWidget(this, 1);
    }
    init();
}

void WhiteboardCntrForm::init()
{
    if (m_initDone)
        return;
    // Guards against a second connection, which would emit closed() twice for one click.
    m_initDone = true;
    // Closing the form takes it off the board until a tool button opens it again.
    connect(m_close, &QPushButton::clicked, this, [this] {
        // Hidden before the signal goes out, so a slot run directly by closed() already finds the
        // panel hidden.
        m_panel->hide();
        Q_EMIT closed();
    });
    setLabels();
}

void WhiteboardCntrForm::setLabels()
{
    // The close button lies outside the bars, so their setLabels() does not reach it. Without a
    // text source its tooltip is cleared.
    m_close->setToolTip(m_texts ? m_texts(QStringLiteral("btnClose")) : QString());
    for (WhiteboardMenuBar *bar : std::as_const(m_bars))
        bar->setLabels();
}

void WhiteboardCntrForm::setTitle(const QString &text)
{
    m_title->setText(text);
}
