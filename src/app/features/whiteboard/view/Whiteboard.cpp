#include "features/whiteboard/view/Whiteboard.h"

#include "core/KavantConstants.h"
#include "features/whiteboard/BoardCues.h"
#include "features/whiteboard/PointerSharing.h"
#include "features/whiteboard/bars/CustomViewStack.h"
#include "features/whiteboard/bars/WhiteboardCntrForm.h"
#include "features/whiteboard/board/BoardControllers.h"
#include "features/whiteboard/board/SelectionManager.h"
#include "features/whiteboard/board/ShapeManager.h"
#include "features/whiteboard/board/WhiteboardManager.h"
#include "features/whiteboard/stage/BoardLook.h"
#include "widgets/ButtonSkins.h"
#include "widgets/LayoutScale.h"
#include "widgets/PageIndicator.h"
#include "widgets/StageTransform.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

using K = KavantConstants;

namespace {

// A tool button: its picture, a light plate while selected, drawn at the button's alpha.
class BoardButtonSkin : public ButtonSkin
{
public:
    explicit BoardButtonSkin(QAbstractButton *host) : ButtonSkin(host)
    {
        setObjectName(QStringLiteral("BoardButtonSkin"));
    }

protected:
    void paint(QAbstractButton *b) override
    {
        QPainter p(b);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(b->property("alpha").isValid() ? b->property("alpha").toDouble() : 1.0);
        if (b->isChecked()) {
            p.setPen(Qt::NoPen);
            p.setBrush(BoardLook::selection(90));
            p.drawRoundedRect(QRectF(b->rect()).adjusted(2, 2, -2, -2), 4, 4);
        }
        const QSize size = b->iconSize().boundedTo(b->size());
        const QRect r(QPoint((b->width() - size.width()) / 2, (b->height() - size.height()) / 2), size);
        b->icon().paint(&p, r, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
    }
};

// The pictures of the tool box, the arrows and the shared icons, drawn on a 32-unit grid.
QPixmap glyph(const QString &name, int side, const QColor &ink = BoardLook::ink())
{
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / 32.0, side / 32.0);
    QPen pen(ink, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (name == QLatin1String("btnPointer") || name == QLatin1String("pointer")) {
        p.setBrush(name == QLatin1String("pointer") ? QColor(Qt::red) : QColor(Qt::transparent));
        QPainterPath a;
        a.moveTo(6, 4);
        a.lineTo(26, 14);
        a.lineTo(17, 17);
        a.lineTo(13, 27);
        a.closeSubpath();
        p.drawPath(a);
    } else if (name == QLatin1String("btnMouse") || name == QLatin1String("mouse")) {
        if (name == QLatin1String("mouse"))
            p.setPen(QPen(Qt::red, 2.5));
        p.drawRoundedRect(QRectF(9, 4, 14, 24), 7, 7);
        p.drawLine(QPointF(16, 4), QPointF(16, 13));
    } else if (name == QLatin1String("btnFreehand")) {
        QPainterPath s;
        s.moveTo(4, 22);
        s.cubicTo(10, 6, 16, 30, 28, 10);
        p.drawPath(s);
    } else if (name == QLatin1String("btnHighlighter")) {
        p.setPen(QPen(QColor(230, 200, 0), 6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6, 24), QPointF(26, 8));
    } else if (name == QLatin1String("btnLine")) {
        p.drawLine(QPointF(5, 27), QPointF(27, 5));
    } else if (name == QLatin1String("btnRect")) {
        p.drawRect(QRectF(5, 8, 22, 16));
    } else if (name == QLatin1String("btnCircle")) {
        p.drawEllipse(QRectF(5, 5, 22, 22));
    } else if (name == QLatin1String("btnTriangle")) {
        p.drawPolygon(QPolygonF({QPointF(16, 5), QPointF(28, 27), QPointF(4, 27)}));
    } else if (name == QLatin1String("btnText")) {
        p.drawLine(QPointF(6, 6), QPointF(26, 6));
        p.drawLine(QPointF(16, 6), QPointF(16, 27));
    } else if (name == QLatin1String("btnRemoveShapes")) {
        p.drawLine(QPointF(8, 8), QPointF(24, 24));
        p.drawLine(QPointF(24, 8), QPointF(8, 24));
    } else if (name == QLatin1String("btnClearShapes")) {
        p.drawRect(QRectF(8, 10, 16, 18));
        p.drawLine(QPointF(5, 10), QPointF(27, 10));
        p.drawLine(QPointF(13, 5), QPointF(19, 5));
    } else if (name == QLatin1String("btnUndo")) {
        QPainterPath u;
        u.moveTo(8, 14);
        u.cubicTo(12, 4, 28, 6, 26, 18);
        u.cubicTo(25, 24, 20, 27, 14, 27);
        p.drawPath(u);
        p.drawLine(QPointF(8, 14), QPointF(6, 6));
        p.drawLine(QPointF(8, 14), QPointF(15, 12));
    } else if (name == QLatin1String("btnReloadPpt")) {
        p.drawArc(QRectF(6, 6, 20, 20), 30 * 16, 300 * 16);
        p.drawLine(QPointF(26, 11), QPointF(26, 4));
        p.drawLine(QPointF(26, 11), QPointF(19, 11));
    } else if (name == QLatin1String("btnDemoPng")) {
        p.drawRect(QRectF(5, 7, 22, 18));
        p.drawPolyline(QPolygonF({QPointF(7, 23), QPointF(14, 15), QPointF(19, 20), QPointF(22, 17), QPointF(26, 22)}));
        p.drawEllipse(QRectF(19, 10, 4, 4));
    } else if (name == QLatin1String("btnAddPpt")) {
        p.drawRect(QRectF(7, 5, 18, 22));
        p.drawLine(QPointF(16, 11), QPointF(16, 21));
        p.drawLine(QPointF(11, 16), QPointF(21, 16));
    } else if (name == QLatin1String("prev")) {
        p.drawPolyline(QPolygonF({QPointF(20, 6), QPointF(10, 16), QPointF(20, 26)}));
    } else if (name == QLatin1String("next")) {
        p.drawPolyline(QPolygonF({QPointF(12, 6), QPointF(22, 16), QPointF(12, 26)}));
    }
    return pm;
}

QString toolOf(const QString &button)
{
    static const QHash<QString, QString> tools{{QStringLiteral("btnFreehand"), QStringLiteral("Freehand")},
                                               {QStringLiteral("btnHighlighter"), QStringLiteral("Marker")},
                                               {QStringLiteral("btnLine"), QStringLiteral("Line")},
                                               {QStringLiteral("btnRect"), QStringLiteral("Rectangle")},
                                               {QStringLiteral("btnCircle"), QStringLiteral("Circle")},
                                               {QStringLiteral("btnTriangle"), QStringLiteral("Triangle")},
                                               {QStringLiteral("btnText"), QStringLiteral("Text")}};
    return tools.value(button);
}

} // namespace

Whiteboard::Whiteboard(Env env, const QList<QPushButton *> &toolButtons, QWidget *form, QWidget *parent)
    : QWidget(parent),
      buttons(ToolButtons::Hooks{
          [this](const QString &tool) { m_env.board->getToolController()->setTool(tool); },
          [this](bool on) { textMode = on; }, [this] { removeBySID(m_env.lastEmptyTextShape()); },
          [this] {
              QString &rect = m_env.lastRectShape();
              if (!rect.isEmpty()) {
                  if (wb::ShapeManager *table = m_env.board->getShapeManager())
                      m_env.board->removeShape(table->getShape(rect));
              }
              rect.clear();
          },
          [this](int height, QPoint at) { showForm(height, at); }, [this] { hideForm(); }}),
      pager(BoardPager::Hooks{
                [this] { return m_env.loggedIn(); }, [this] { return m_env.isHost() || m_env.mayDraw(); },
                [this](int page) { m_env.board->getPageController()->setSelectedPage(page); },
                [this](int page) { m_env.board->getPageController()->setSelectedOwnPage(page); },
                [this](int page) {
                    if (!m_env.recorded())
                        return;
                    deselectTextEditor();
                    m_env.cues->recordPage(page);
                }},
            this),
      m_env(std::move(env))
{
    setObjectName(QStringLiteral("whiteboardView"));
    const double dpi = LayoutScale::dpiRate;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    toolBox = new QWidget(this);
    toolBox->setObjectName(QStringLiteral("toolBox"));
    toolBox->setAttribute(Qt::WA_StyledBackground);
    toolBox->setStyleSheet(QStringLiteral("#toolBox { background: #eef1f5; }"));
    auto *column = new QVBoxLayout(toolBox);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(2);
    btnReloadPpt = new QPushButton;
    btnReloadPpt->setObjectName(QStringLiteral("btnReloadPpt"));
    QList<QPushButton *> all = toolButtons;
    all.append(btnReloadPpt);
    const int side = qRound(40 * dpi);
    for (QPushButton *b : all) {
        const QString name = b->objectName();
        m_buttons.insert(name, b);
        b->setParent(toolBox);
        b->setCheckable(true);
        b->setFlat(true);
        b->setFixedSize(side, qRound(side * 0.9));
        b->setIcon(QIcon(glyph(name, 64)));
        b->setIconSize(QSize(qRound(side * 0.6), qRound(side * 0.6)));
        if (!b->findChild<BoardButtonSkin *>(QString(), Qt::FindDirectChildrenOnly))
            new BoardButtonSkin(b);
        column->addWidget(b, 0, Qt::AlignHCenter);
        b->show();
        // The button's own checked state follows the toggle rules, not the click.
        connect(b, &QPushButton::clicked, this, [this, name] { press(name); });
        b->installEventFilter(this);
    }
    btnReloadPpt->hide();
    column->addStretch(1);
    row->addWidget(toolBox);

    cvsWhiteboard = new QWidget(this);
    cvsWhiteboard->setObjectName(QStringLiteral("cvsWhiteboard"));
    cvsWhiteboard->setAttribute(Qt::WA_StyledBackground);
    cvsWhiteboard->setStyleSheet(QStringLiteral("#cvsWhiteboard { background: white; }"));
    cvsWhiteboard->setMouseTracking(true);
    auto *canvas = new QVBoxLayout(cvsWhiteboard);
    canvas->setContentsMargins(0, 0, 0, 0);
    canvas->setSpacing(0);
    drawingArea = new QWidget(cvsWhiteboard);
    drawingArea->setObjectName(QStringLiteral("drawingArea"));
    drawingArea->setMouseTracking(true);
    drawingArea->installEventFilter(this);
    auto *areaLayout = new QVBoxLayout(drawingArea);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    canvas->addWidget(drawingArea, 1);

    auto *strip = new QHBoxLayout;
    strip->setContentsMargins(qRound(6 * dpi), qRound(2 * dpi), qRound(6 * dpi), qRound(2 * dpi));
    imgLogo = new QLabel(cvsWhiteboard);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setFixedHeight(qRound(24 * dpi));
    strip->addWidget(imgLogo);
    strip->addStretch(1);
    imgPrevPage = new QPushButton(cvsWhiteboard);
    imgPrevPage->setObjectName(QStringLiteral("imgPrevPage"));
    imgNextPage = new QPushButton(cvsWhiteboard);
    imgNextPage->setObjectName(QStringLiteral("imgNextPage"));
    for (auto [b, pic] : {std::pair{imgPrevPage, "prev"}, std::pair{imgNextPage, "next"}}) {
        b->setFlat(true);
        b->setFixedSize(qRound(28 * dpi), qRound(28 * dpi));
        b->setIcon(QIcon(glyph(QLatin1String(pic), 64)));
        b->setIconSize(QSize(qRound(20 * dpi), qRound(20 * dpi)));
        new ImageButtonSkin(b);
    }
    piWhiteboard = new PageIndicator(cvsWhiteboard);
    piWhiteboard->setObjectName(QStringLiteral("piWhiteboard"));
    cboxWBPage = new PageCombo(cvsWhiteboard);
    btnAddPpt = new QPushButton(cvsWhiteboard);
    btnAddPpt->setObjectName(QStringLiteral("btnAddPpt"));
    btnDemoPng = new QPushButton(cvsWhiteboard);
    btnDemoPng->setObjectName(QStringLiteral("btnDemoPng"));
    for (QPushButton *b : {btnAddPpt, btnDemoPng}) {
        b->setFlat(true);
        b->setFixedSize(qRound(28 * dpi), qRound(28 * dpi));
        b->setIcon(QIcon(glyph(b->objectName(), 64)));
        b->setIconSize(QSize(qRound(20 * dpi), qRound(20 * dpi)));
        new ImageButtonSkin(b);
        b->hide();
    }
    hboxNextPage = new QWidget(cvsWhiteboard);
    hboxNextPage->setObjectName(QStringLiteral("hboxNextPage"));
    auto *pageRow = new QHBoxLayout(hboxNextPage);
    pageRow->setContentsMargins(0, 0, 0, 0);
    for (QWidget *w : {static_cast<QWidget *>(imgPrevPage), static_cast<QWidget *>(piWhiteboard),
                       static_cast<QWidget *>(imgNextPage), static_cast<QWidget *>(cboxWBPage),
                       static_cast<QWidget *>(btnAddPpt), static_cast<QWidget *>(btnDemoPng)})
        pageRow->addWidget(w);
    strip->addWidget(hboxNextPage);
    connect(btnAddPpt, &QPushButton::clicked, this, &Whiteboard::addPageWanted);
    connect(btnDemoPng, &QPushButton::clicked, this, &Whiteboard::demoPictureWanted);
    connect(cboxWBPage, &PageCombo::pageChosen, this, [this](int index) {
        pager.setSelectedIndex(index);
        pager.wbPageChanged(BoardPager::FROM_CHOOSER);
    });
    connect(&pager, &BoardPager::selectedIndexChanged, cboxWBPage, &PageCombo::showIndex);
    strip->addStretch(1);
    lblRaiseYourHandCount = new QLabel(cvsWhiteboard);
    lblRaiseYourHandCount->setObjectName(QStringLiteral("lblRaiseYourHandCount"));
    strip->addWidget(lblRaiseYourHandCount);
    canvas->addLayout(strip);
    connect(imgPrevPage, &QPushButton::clicked, this, [this] { prevPage(); });
    connect(imgNextPage, &QPushButton::clicked, this, [this] { nextPage(); });
    connect(&pager, &BoardPager::selectedIndexChanged, piWhiteboard, &PageIndicator::setCurPage);

    // The shared icons float over the canvas.
    imgPointer = new QLabel(cvsWhiteboard);
    imgPointer->setObjectName(QStringLiteral("imgPointer"));
    imgMouse = new QLabel(cvsWhiteboard);
    imgMouse->setObjectName(QStringLiteral("imgMouse"));
    for (auto [icon, pic] : {std::pair{imgPointer, "pointer"}, std::pair{imgMouse, "mouse"}}) {
        icon->setPixmap(glyph(QLatin1String(pic), qRound(24 * dpi), Qt::red));
        icon->setFixedSize(qRound(24 * dpi), qRound(24 * dpi));
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        icon->hide();
    }
    row->addWidget(cvsWhiteboard, 1);
    if (m_env.sharing)
        m_env.sharing->setIcons(imgMouse, imgPointer, dpi);

    // Without the class page's panel the view keeps one of its own, so the bars still exist.
    wbCntrForm = form ? form : new QWidget(this);
    wbCntrForm->setAttribute(Qt::WA_StyledBackground);
    wbCntrForm->setProperty("role", QStringLiteral("panel"));
    wbCntrForm->setFixedWidth(qRound(FORM_WIDTH * dpi));
    if (!wbCntrForm->layout()) {
        auto *formLayout = new QVBoxLayout(wbCntrForm);
        formLayout->setContentsMargins(4, 4, 4, 4);
    }
    cntrForm = new WhiteboardCntrForm(m_env.text, wbCntrForm);
    wbCntrForm->hide();
    init();
}

Whiteboard::~Whiteboard() = default;

void Whiteboard::init()
{
    if (m_initDone)
        return;
    m_initDone = true;
    wb::WhiteboardManager &board = *m_env.board;
    board.registerMenuStack(cntrForm->menuStack);
    board.getToolController()->registerButton(QStringLiteral("Line"),
                                              m_buttons.value(QStringLiteral("btnLine")));
    board.getToolController()->registerButton(QStringLiteral("Rectangle"),
                                              m_buttons.value(QStringLiteral("btnRect")));
    board.getToolController()->registerButton(QStringLiteral("Circle"),
                                              m_buttons.value(QStringLiteral("btnCircle")));
    board.getToolController()->registerButton(QStringLiteral("Triangle"),
                                              m_buttons.value(QStringLiteral("btnTriangle")));
    board.getToolController()->registerButton(QStringLiteral("Freehand"),
                                              m_buttons.value(QStringLiteral("btnFreehand")));
    board.getToolController()->registerButton(QStringLiteral("Text"),
                                              m_buttons.value(QStringLiteral("btnText")));
    board.textMode = [this] { return textMode; };
    connect(board.getPageController(), &wb::PageController::pageEvent, this, [this](const wb::PageEvent &e) {
        if (e.type == wb::PageEvent::PAGE_COUNT_CHANGE) {
            pager.setPageCount(e.pageCount);
            piWhiteboard->setNumOfPagesWithDarkColor(e.pageCount);
            piWhiteboard->setCurPage(pager.selectedIndex());
        } else if (e.type == wb::PageEvent::PAGE_CHANGE) {
            pager.pageShown(e.selectedPage);
        }
    });

    // The class's starting values of each tool.
    wb::ToolManager *tools = board.getToolManager();
    const auto preset = [tools](const QString &tool,
                                std::initializer_list<std::pair<const char *, int>> values) {
        tools->setTool(tool);
        if (wb::IWhiteboardMenuBar *bar = tools->getSelectedMenu()) {
            for (const auto &[name, v] : values)
                bar->setValue(QLatin1String(name), wb::Value::integer(v));
        }
    };
    preset(QStringLiteral("Text"), {{"color", 0xFF0000}, {"fontSize", 8}});
    preset(QStringLiteral("Line"), {{"color", 0xFF0000}});
    preset(QStringLiteral("Marker"), {{"color", 0xFFFF00}, {"lineSize", 16}});
    preset(QStringLiteral("Freehand"), {{"color", 0xFF0000}, {"lineSize", 4}});
    buttons.setSelected(QStringLiteral("btnFreehand"), false);
    board.getToolController()->setTool(QStringLiteral("Select"));
    refreshButtons();
    enableWhiteboard(false);
}

void Whiteboard::refreshButtons()
{
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
        it.value()->setChecked(buttons.isSelected(it.key()));
        it.value()->update();
    }
}

QPoint Whiteboard::pressPoint(const QString &name) const
{
    QPushButton *b = m_buttons.value(name);
    if (!b || !b->window())
        return {};
    return b->mapTo(b->window(), b->rect().center());
}

void Whiteboard::press(const QString &name)
{
    m_pressing = name;
    if (name == QLatin1String("btnPointer"))
        pointer();
    else if (name == QLatin1String("btnMouse"))
        showMouse();
    else if (name == QLatin1String("btnRemoveShapes"))
        cutShape();
    else if (name == QLatin1String("btnClearShapes"))
        clearAllShapes();
    else if (name == QLatin1String("btnUndo"))
        undo();
    else if (name == QLatin1String("btnReloadPpt"))
        reloadPpt();
    else
        toolButton(name, toolOf(name));
    refreshButtons();
}

void Whiteboard::toolButton(const QString &name, const QString &tool)
{
    m_pressing = name;
    if (!buttons.selectButton(name, pressPoint(name)))
        return;
    showPointer(QStringLiteral("1"));
    m_env.board->getToolController()->setTool(tool);
}

void Whiteboard::pencil()
{
    toolButton(QStringLiteral("btnFreehand"), QStringLiteral("Freehand"));
    refreshButtons();
}

void Whiteboard::marker()
{
    toolButton(QStringLiteral("btnHighlighter"), QStringLiteral("Marker"));
    refreshButtons();
}

void Whiteboard::line()
{
    toolButton(QStringLiteral("btnLine"), QStringLiteral("Line"));
    refreshButtons();
}

void Whiteboard::rectangle()
{
    toolButton(QStringLiteral("btnRect"), QStringLiteral("Rectangle"));
    refreshButtons();
}

void Whiteboard::circle()
{
    toolButton(QStringLiteral("btnCircle"), QStringLiteral("Circle"));
    refreshButtons();
}

void Whiteboard::triangle()
{
    toolButton(QStringLiteral("btnTriangle"), QStringLiteral("Triangle"));
    refreshButtons();
}

void Whiteboard::text()
{
    toolButton(QStringLiteral("btnText"), QStringLiteral("Text"));
    refreshButtons();
}

void Whiteboard::pointer()
{
    if (buttons.selectButton(QStringLiteral("btnPointer"), pressPoint(QStringLiteral("btnPointer"))))
        showPointer();
    else
        showPointer(QStringLiteral("1"));
    refreshButtons();
}

void Whiteboard::showPointer(const QString &mode)
{
    if (!m_env.loggedIn() || !m_env.sharing)
        return;
    PointerSharing &s = *m_env.sharing;
    if (!s.showWBPointerFlag && s.showWBMouseFlag) {
        // Pointer mode ends mouse sharing in the room.
        s.resetWBMouse();
    }
    if (!mode.isNull())
        s.showWBPointerFlag = mode == QLatin1String("1");
    if (s.showWBPointerFlag) {
        s.resetWBPointer();
        s.showPointerIcon(false);
        m_env.board->getToolController()->setTool(QStringLiteral("Select"));
    } else {
        s.movePointerIcon(-100, -100, true);
        selectRectTool();
        m_env.lastRectShape().clear();
    }
    s.showWBPointerFlag = !s.showWBPointerFlag;
    Q_EMIT modesChanged();
}

void Whiteboard::selectRectTool()
{
    wb::ToolManager *tools = m_env.board->getToolManager();
    tools->setTool(QStringLiteral("Rectangle"));
    if (wb::IWhiteboardMenuBar *bar = tools->getSelectedMenu()) {
        bar->setValue(QStringLiteral("lineColor"), wb::Value::integer(0xFF0000));
        bar->setValue(QStringLiteral("lineSize"), wb::Value::integer(3));
    }
}

void Whiteboard::showMouse()
{
    if (!m_env.loggedIn() || !m_env.sharing)
        return;
    PointerSharing &s = *m_env.sharing;
    if (s.showWBPointerFlag)
        showPointer(QStringLiteral("1"));
    buttons.selectButton(QStringLiteral("btnMouse"), pressPoint(QStringLiteral("btnMouse")));
    if (s.showWBMouseFlag)
        s.resetWBMouse();
    else
        m_env.board->getToolController()->setTool(QStringLiteral("Select"));
    s.showWBMouseFlag = !s.showWBMouseFlag;
    refreshButtons();
    Q_EMIT modesChanged();
}

void Whiteboard::showCntrBar(const QString &button)
{
    if (!m_env.loggedIn() || !wbCntrForm)
        return;
    if (buttons.isSelected(button) && wbCntrForm->isHidden())
        wbCntrForm->show();
}

void Whiteboard::showFormFor(const QString &tool)
{
    if (!m_env.loggedIn() || !wbCntrForm || toolBox->isHidden())
        return;
    static const QHash<QString, QString> buttonOf{
        {QStringLiteral("Freehand"), QStringLiteral("btnFreehand")},
        {QStringLiteral("Marker"), QStringLiteral("btnHighlighter")},
        {QStringLiteral("Line"), QStringLiteral("btnLine")},
        {QStringLiteral("Rectangle"), QStringLiteral("btnRect")},
        {QStringLiteral("Circle"), QStringLiteral("btnCircle")},
        {QStringLiteral("Triangle"), QStringLiteral("btnTriangle")},
        {QStringLiteral("Text"), QStringLiteral("btnText")}};
    // The kinds only the room draws: their bars' heights, and the tool box's top as the place.
    static const QHash<QString, int> otherHeights{
        {QStringLiteral("Polygon"), 190}, {QStringLiteral("Wedge"), 190}, {QStringLiteral("Image"), 110}};
    const QString button = buttonOf.value(tool);
    const int height = button.isEmpty() ? otherHeights.value(tool) : ToolButtons::formHeight(button);
    if (height == 0)
        return;
    QPoint at =
        button.isEmpty() ? toolBox->mapTo(window(), QPoint(toolBox->width() / 2, 0)) : pressPoint(button);
    m_pressing = button.isEmpty() ? tool : button;
    showForm(height, at);
}

void Whiteboard::cutShape()
{
    buttons.selectButton(QStringLiteral("btnRemoveShapes"), pressPoint(QStringLiteral("btnRemoveShapes")));
    wb::SelectionManager *sel = m_env.board->getSelectionManager();
    if (!sel || sel->selected().isEmpty()) {
        m_env.error(m_env.text(QStringLiteral("lblSelectShape")));
        return;
    }
    m_env.board->getShapeController()->cut();
}

void Whiteboard::clearAllShapes()
{
    if (!m_env.loggedIn())
        return;
    buttons.selectButton(QStringLiteral("btnClearShapes"), pressPoint(QStringLiteral("btnClearShapes")));
    m_env.board->clearShapes();
    m_env.cues->recordClear();
}

void Whiteboard::undo()
{
    buttons.selectButton(QStringLiteral("btnUndo"), pressPoint(QStringLiteral("btnUndo")));
    const QList<wb::ShapeRef *> shapes = m_env.board->getShapes();
    if (shapes.size() == 1 && shapes.first()->isMaterial())
        return;
    deselectTextEditor();
    m_env.board->getPageController()->resetSyncIgnoreObjs();
    m_env.board->getPageController()->globalUndo();
}

void Whiteboard::reloadPpt()
{
    buttons.selectButton(QStringLiteral("btnReloadPpt"), pressPoint(QStringLiteral("btnReloadPpt")));
    enableReloadButton(false);
    if (m_env.recorded())
        deselectTextEditor();
    Q_EMIT reloadWanted();
}

void Whiteboard::enableReloadButton(bool on)
{
    btnReloadPpt->setEnabled(on);
    m_alpha.insert(btnReloadPpt->objectName(), on ? K::ENABLED_ALPHA : K::DISABLED_ALPHA);
    btnReloadPpt->setProperty("alpha", m_alpha.value(btnReloadPpt->objectName()));
    btnReloadPpt->update();
}

void Whiteboard::resetWBButtons()
{
    buttons.resetWBButtons();
    refreshButtons();
}

void Whiteboard::deselectTextEditor()
{
    if (m_env.deselectTextEditor)
        m_env.deselectTextEditor();
}

void Whiteboard::enableWhiteboard(bool on)
{
    const double dpi = LayoutScale::dpiRate;
    double alpha = K::ENABLED_ALPHA;
    if (!on || m_env.playback()) {
        toolBox->setFixedWidth(0);
        toolBox->hide();
        alpha = K::DISABLED_ALPHA;
    } else {
        toolBox->setFixedWidth(qRound(40 * dpi));
        toolBox->show();
    }
    toolBox->setEnabled(true);
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
        it.value()->setEnabled(on);
        it.value()->setProperty("alpha", alpha);
        m_alpha.insert(it.key(), alpha);
        it.value()->update();
    }
}

double Whiteboard::buttonAlpha(const QString &name) const
{
    return m_alpha.value(name, K::ENABLED_ALPHA);
}

void Whiteboard::resetScreenWhiteboard()
{
    if (m_env.stage)
        m_env.stage->reset(LayoutScale::dpiRate);
}

void Whiteboard::setStageWidget(QWidget *stage)
{
    stage->setParent(drawingArea);
    drawingArea->layout()->addWidget(stage);
    stage->setMouseTracking(true);
    stage->show();
}

QPoint Whiteboard::formPlace() const
{
    if (!wbCntrForm || !wbCntrForm->parentWidget())
        return {};
    return wbCntrForm->parentWidget()->mapTo(window(), wbCntrForm->pos());
}

void Whiteboard::showForm(int height, QPoint pressAt)
{
    if (!wbCntrForm)
        return;
    const double dpi = LayoutScale::dpiRate;
    wbCntrForm->setFixedHeight(qRound(height * dpi));
    static const QHash<QString, QString> keys{
        {QStringLiteral("btnFreehand"), QStringLiteral("lblFreehand")},
        {QStringLiteral("btnHighlighter"), QStringLiteral("lblHighlighter")},
        {QStringLiteral("btnLine"), QStringLiteral("lblLine")},
        {QStringLiteral("btnRect"), QStringLiteral("lblRect")},
        {QStringLiteral("btnCircle"), QStringLiteral("lblCircle")},
        {QStringLiteral("btnTriangle"), QStringLiteral("lblTriangle")},
        {QStringLiteral("btnText"), QStringLiteral("lblText")},
        {QStringLiteral("Polygon"), QStringLiteral("lblWBPolygon")},
        {QStringLiteral("Wedge"), QStringLiteral("lblWBWedge")},
        {QStringLiteral("Image"), QStringLiteral("lblWBImage")}};
    cntrForm->title()->setProperty("bundleKey", keys.value(m_pressing));
    cntrForm->setTitle(m_env.text(keys.value(m_pressing)));
    QPoint at(pressAt.x() - wbCntrForm->width() - 25, pressAt.y());
    // With no room left of the tool box (the board in full width) the form opens right of it,
    // and never below the window's bottom, so its controls stay in reach.
    if (at.x() < 0)
        at.setX(toolBox->mapTo(window(), QPoint(toolBox->width(), 0)).x() + 4);
    at.setY(qMax(0, qMin(at.y(), window()->height() - wbCntrForm->height())));
    if (QWidget *host = wbCntrForm->parentWidget())
        at = host->mapFrom(window(), at);
    wbCntrForm->move(at);
    wbCntrForm->show();
    wbCntrForm->raise();
}

void Whiteboard::hideForm()
{
    if (wbCntrForm)
        wbCntrForm->hide();
}

void Whiteboard::removeBySID(QString &sID)
{
    if (!sID.isEmpty()) {
        if (wb::ShapeManager *table = m_env.board->getShapeManager()) {
            wb::ShapeRef *shape = table->getShape(sID);
            const wb::Value text =
                shape ? shape->propertyBag.getProperty(QStringLiteral("text")) : wb::Value();
            if (shape && (text.isNullOrUndefined() || text.toString().isEmpty()))
                m_env.board->removeShape(shape);
        }
    }
    sID.clear();
}

void Whiteboard::changeCursor()
{
    if (!m_env.mayDraw())
        return;
    static const char *const pictures[] = {nullptr, "btnFreehand", "btnHighlighter", "btnRect", "mouse"};
    const ToolButtons::Cursor type = buttons.cursorType();
    if (type == ToolButtons::NoCursor) {
        drawingArea->unsetCursor();
    } else {
        const QPixmap pm = glyph(QLatin1String(pictures[type]), qRound(24 * LayoutScale::dpiRate),
                                 type == ToolButtons::RedHand ? QColor(Qt::red) : BoardLook::ink());
        QPoint hot(0, 0);
        if (type == ToolButtons::Shape)
            hot = QPoint(12, 12);
        else if (type == ToolButtons::Pencil || type == ToolButtons::Marker)
            hot = QPoint(5, 20);
        drawingArea->setCursor(QCursor(pm, hot.x(), hot.y()));
    }
    hideForm();
}

void Whiteboard::restoreCursor()
{
    drawingArea->unsetCursor();
}

bool Whiteboard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == drawingArea) {
        if (event->type() == QEvent::Enter)
            changeCursor();
        else if (event->type() == QEvent::Leave)
            restoreCursor();
    } else if (event->type() == QEvent::Enter || event->type() == QEvent::HoverEnter) {
        const QString name = watched->objectName();
        if (ToolButtons::isModeButton(name) && name != QLatin1String("btnMouse"))
            showCntrBar(name);
    }
    return QWidget::eventFilter(watched, event);
}
