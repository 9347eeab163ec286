#include "ui/ClassViewToggles.h"

#include "ui/ShellGestures.h"
#include "ui/pages/PageIcons.h"
#include "widgets/ButtonSkins.h"
#include "widgets/LayoutScale.h"
#include "widgets/Picture.h"
#include "widgets/TileGroup.h"

#include <QBoxLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

template <typename F, typename... A> void run(const F &hook, A &&...args)
{
    if (hook)
        hook(std::forward<A>(args)...);
}

// The icon and its name, so the state shows to whoever reads the button.
void setNamedIcon(QAbstractButton *b, const QString &name)
{
    b->setIcon(PageIcons::icon(name));
    b->setProperty("iconName", name);
}

// With the whiteboard hidden the video column is all the class view shows: it takes the whole
// width instead of a strip in the middle, and gets its own width back when the whiteboard returns.
class ColumnWidener : public QObject
{
public:
    ColumnWidener(QWidget *board, QWidget *column) : QObject(board), m_board(board), m_column(column)
    {
        board->installEventFilter(this);
        column->installEventFilter(this);
        apply();
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The column's resize catches a fixed width set again while the board stays hidden.
        if ((watched == m_board &&
             (event->type() == QEvent::HideToParent || event->type() == QEvent::ShowToParent)) ||
            (watched == m_column && event->type() == QEvent::Resize))
            apply();
        return false;
    }

private:
    void apply()
    {
        const bool fixed = m_column->minimumWidth() > 0 && m_column->minimumWidth() == m_column->maximumWidth();
        if (m_board->isHidden() && fixed) {
            m_width = m_column->minimumWidth();
            m_column->setMinimumWidth(0);
            m_column->setMaximumWidth(QWIDGETSIZE_MAX);
        } else if (!m_board->isHidden() && m_width > 0) {
            // Another state (the full-screen board) may have set the column's width meanwhile.
            if (m_column->maximumWidth() == QWIDGETSIZE_MAX && m_column->minimumWidth() == 0)
                m_column->setFixedWidth(m_width);
            m_width = 0;
        }
    }
    QWidget *m_board;
    QWidget *m_column;
    int m_width = 0; // the fixed width to give back, 0 while not widened
};

// The main video panel holds the main video's tile. Beside the whiteboard it keeps the height
// the class page gives it; with the video column across the whole view it is as high as a
// camera picture (4:3) of the column's width, at most half the column, so the picture fills it.
// With no tile on show, or the presenter video switched off, the panel folds away instead of
// leaving an empty band.
class MainVideoFit : public QObject
{
public:
    MainVideoFit(QWidget *panel, QWidget *box, QWidget *board, QWidget *column, int partHeight)
        : QObject(panel), m_panel(panel), m_box(box), m_board(board), m_column(column),
          m_partHeight(partHeight)
    {
        for (QWidget *w : {panel, box, board, column})
            w->installEventFilter(this);
        apply(true);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A tile's own show and hide count too.
        if (watched == m_box && event->type() == QEvent::ChildAdded)
            if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
                child->installEventFilter(this);
        if (watched == m_box && event->type() == QEvent::ChildRemoved)
            static_cast<QChildEvent *>(event)->child()->removeEventFilter(this);
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::HideToParent:
        case QEvent::ShowToParent:
        case QEvent::ChildAdded:
        case QEvent::ChildRemoved:
        case QEvent::LayoutRequest:
            // Whether the panel shows follows what it holds, not the panel's own show or hide.
            apply(watched != m_panel && watched != m_board && watched != m_column);
            break;
        default:
            break;
        }
        return false;
    }

private:
    void apply(bool fold)
    {
        // The page is going away: its parts go one by one.
        if (m_applying || !m_panel || !m_box || !m_board || !m_column)
            return;
        m_applying = true;
        if (fold) {
            bool tileShown = false;
            for (QWidget *w : m_box->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
                tileShown = tileShown || !w->isHidden();
            m_panel->setVisible(!m_box->isHidden() && tileShown);
        }
        int height = m_partHeight;
        if (m_board->isHidden()) {
            int width = m_column->width();
            if (QWidget *holder = m_panel->parentWidget(); holder && holder->layout()) {
                const QMargins m = holder->layout()->contentsMargins();
                width -= m.left() + m.right();
            }
            height = qMax(m_partHeight / 2, qMin(width * 3 / 4, m_column->height() / 2));
        }
        if (m_panel->minimumHeight() != height || m_panel->maximumHeight() != height)
            m_panel->setFixedHeight(height);
        m_applying = false;
    }
    QPointer<QWidget> m_panel;
    QPointer<QWidget> m_box;
    QPointer<QWidget> m_board;
    QPointer<QWidget> m_column;
    int m_partHeight;
    bool m_applying = false;
};

QBoxLayout *layoutHolding(QLayout *root, QWidget *w)
{
    if (!root)
        return nullptr;
    if (root->indexOf(w) >= 0)
        return qobject_cast<QBoxLayout *>(root);
    for (int i = 0; i < root->count(); ++i)
        if (QLayout *child = root->itemAt(i)->layout())
            if (QBoxLayout *found = layoutHolding(child, w))
                return found;
    return nullptr;
}

} // namespace

ClassViewToggles::ClassViewToggles(QWidget &root, LumoraControls &ui, PageControls &pageUi, PageNavState &nav,
                                   ShellGestures &gestures)
    : QObject(&root), m_ui(ui), m_pageUi(pageUi), m_nav(nav), m_gestures(gestures)
{
    btnMenu = new QPushButton(&root);
    btnMenu->setObjectName(QStringLiteral("btnMenu"));
    videoToggleStrip = new QPushButton(&root);
    videoToggleStrip->setObjectName(QStringLiteral("videoToggleStrip"));
    for (QPushButton *b : {btnMenu, videoToggleStrip}) {
        b->setFlat(true);
        b->hide();
    }
    setNamedIcon(btnMenu, QStringLiteral("menuOn"));
    setNamedIcon(videoToggleStrip, QStringLiteral("cameraOn"));
}

// The class bar carries the menu button and the video toggle; the left column holds the outer
// video box (the participants) above the chat panel, one of them shown at a time.
void ClassViewToggles::placeShellToggles()
{
    const double dpiRate = LayoutScale::dpiRate;
    const double side = 40 * dpiRate * LayoutScale::boardRatePhone;
    if (auto *bar = qobject_cast<QHBoxLayout *>(m_ui.hboxBarClass->layout())) {
        for (QPushButton *b : {videoToggleStrip, btnMenu}) {
            b->setParent(m_ui.hboxBarClass);
            b->setFixedSize(qRound(side * 0.8), qRound(side * 0.8));
            b->setIconSize(QSize(qRound(side * 0.5), qRound(side * 0.5)));
            b->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
            new ImageButtonSkin(b);
            bar->addWidget(b);
            b->show();
        }
        run(bundleToolTipHook, btnMenu, QStringLiteral("lblTipMenu"));
        run(bundleToolTipHook, videoToggleStrip, QStringLiteral("lblTipShowVideo"));
    }
    if (auto *left = qobject_cast<QVBoxLayout *>(m_pageUi.vboxLeftSide->layout())) {
        QWidget *participants = participantPanelHook();
        left->removeWidget(participants);
        m_ui.cvsOuterVideo->setParent(m_pageUi.vboxLeftSide);
        auto *outer = new QVBoxLayout(m_ui.cvsOuterVideo);
        outer->setContentsMargins(0, 0, 0, 0);
        participants->setParent(m_ui.cvsOuterVideo);
        outer->addWidget(participants);
        participants->show();
        placeMainVideoPanel(participants);
        left->addWidget(m_ui.cvsOuterVideo, 1);
        m_ui.pnlChat->setParent(m_pageUi.vboxLeftSide);
        m_ui.pnlChat->setAttribute(Qt::WA_StyledBackground);
        m_ui.pnlChat->setProperty("role", QStringLiteral("chatpane"));
        left->addWidget(m_ui.pnlChat, 1);
        placeChatInput();
        new ColumnWidener(m_ui.whiteboard, m_pageUi.vboxLeftSide);
        m_ui.cvsOuterVideo->show();
        m_ui.pnlChat->hide();
    }
    connect(btnMenu, &QPushButton::clicked, this, [this] { showMenubar(); });
    connect(videoToggleStrip, &QPushButton::clicked, this, [this] { closeVideo(); });
    connect(m_ui.btnPhoneWBChat, &QPushButton::clicked, this, [this] { switchWBChatForPhone(); });
    connect(m_pageUi.btnPhoneWBFullScreen, &QPushButton::clicked, this, [this] { switchWBFullScreenForPhone(); });
    connect(m_pageUi.imgRsestScreen, &Picture::clicked, this, [this] { m_gestures.resetStage(); });
}

// The participants' main video box goes into the main video panel, which takes its place in the
// column.
void ClassViewToggles::placeMainVideoPanel(QWidget *participants)
{
    auto *panelBox = qobject_cast<QBoxLayout *>(participants->layout());
    QWidget *box = participants->findChild<QWidget *>(QStringLiteral("mainVideoBox"));
    if (!panelBox || !box || box->parentWidget() == m_ui.pnlMainVideo)
        return;
    const int at = panelBox->indexOf(box);
    if (at < 0)
        return;
    panelBox->removeWidget(box);
    m_ui.pnlMainVideo->setParent(participants);
    auto *inside = qobject_cast<QVBoxLayout *>(m_ui.pnlMainVideo->layout());
    if (!inside) {
        inside = new QVBoxLayout(m_ui.pnlMainVideo);
        inside->setContentsMargins(0, 0, 0, 0);
    }
    const bool boxShown = !box->isHidden();
    box->setParent(m_ui.pnlMainVideo);
    inside->addWidget(box);
    box->setVisible(boxShown);
    panelBox->insertWidget(at, m_ui.pnlMainVideo);
    new MainVideoFit(m_ui.pnlMainVideo, box, m_ui.whiteboard, m_pageUi.vboxLeftSide,
                     qRound(280 * LayoutScale::dpiRate));
}

// The chat input bar runs along the bottom of the chat pane, the pane's full width, instead of
// floating over the class bar.
void ClassViewToggles::placeChatInput()
{
    if (m_ui.pnlChat->layout() && !qobject_cast<QVBoxLayout *>(m_ui.pnlChat->layout()))
        return;
    auto *pane = qobject_cast<QVBoxLayout *>(m_ui.pnlChat->layout());
    if (!pane) {
        pane = new QVBoxLayout(m_ui.pnlChat);
        pane->setContentsMargins(0, 0, 0, 0);
        pane->addStretch(1);
    }
    QWidget *bar = m_pageUi.pnChatMessage;
    const bool visible = !bar->isHidden();
    bar->setParent(m_ui.pnlChat);
    pane->addWidget(bar);
    bar->setVisible(visible);
    if (!bar->layout()) {
        auto *row = new QHBoxLayout(bar);
        row->setContentsMargins(4, 2, 4, 2);
    }
    // A bar the sign-in made before this one was placed floated over the class bar: its input
    // moves here and the stray bar goes.
    for (QWidget *stray : m_ui.vboxKavant->findChildren<QWidget *>(QStringLiteral("pnChatMessage"))) {
        if (stray == bar)
            continue;
        for (QWidget *w : stray->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            const bool shown = !w->isHidden();
            w->setParent(bar);
            w->setVisible(shown);
        }
        delete stray;
    }
    // An input made before the bar had its layout joins it now. The bar is a line high: the
    // input keeps its side padding only, so its text is not cut.
    for (QWidget *w : bar->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        bar->layout()->addWidget(w);
        if (qobject_cast<QLineEdit *>(w))
            w->setStyleSheet(QStringLiteral("QLineEdit { padding-top: 0px; padding-bottom: 0px; }"));
    }
}

void ClassViewToggles::showMenubar()
{
    m_nav.showMenuBarFlag = !m_nav.showMenuBarFlag;
    setNamedIcon(btnMenu, m_nav.showMenuBarFlag ? QStringLiteral("menuOff") : QStringLiteral("menuOn"));
}

void ClassViewToggles::closeVideo()
{
    run(pageControlsHook);
    const bool wasShown = !m_ui.cvsOuterVideo->isHidden();
    m_ui.cvsOuterVideo->setVisible(!wasShown);
    const QString icon = wasShown ? QStringLiteral("cameraOff") : QStringLiteral("cameraOn");
    setNamedIcon(m_pageUi.btnVideo, icon);
    setNamedIcon(videoToggleStrip, icon);
    const QString key = wasShown ? QStringLiteral("lblCloseVideo") : QStringLiteral("lblOpenVideo");
    run(toastHook, key);
}

void ClassViewToggles::switchWBChatForPhone()
{
    run(pageControlsHook);
    m_nav.switchWBChatForPhoneFlag = !m_nav.switchWBChatForPhoneFlag;
    if (m_nav.switchWBChatForPhoneFlag) {
        // The chat is shown; the button offers the video.
        setNamedIcon(m_ui.btnPhoneWBChat, QStringLiteral("cameraOn"));
        m_ui.cvsOuterVideo->setFixedHeight(0);
        m_ui.cvsOuterVideo->hide();
        m_ui.pnlChat->setMinimumHeight(0);
        m_ui.pnlChat->setMaximumHeight(QWIDGETSIZE_MAX);
        m_ui.pnlChat->setProperty("percentHeight", 100);
        m_ui.pnlChat->show();
    } else {
        setNamedIcon(m_ui.btnPhoneWBChat, QStringLiteral("chat"));
        m_ui.pnlChat->setFixedHeight(0);
        m_ui.pnlChat->hide();
        m_ui.cvsOuterVideo->setMinimumHeight(0);
        m_ui.cvsOuterVideo->setMaximumHeight(QWIDGETSIZE_MAX);
        m_ui.cvsOuterVideo->setProperty("percentHeight", 100);
        m_ui.cvsOuterVideo->show();
    }
}

void ClassViewToggles::switchWBFullScreenForPhone()
{
    run(pageControlsHook);
    m_nav.showMenuBarFlag = true;
    showMenubar();
    run(fullScreenSwitchHook);
    setNamedIcon(m_pageUi.btnPhoneWBFullScreen,
                 m_nav.isWhiteboardFullScreen ? QStringLiteral("fullScreenExit") : QStringLiteral("fullScreen"));
}

// Columns as percents of the class view's width; 0 hides the left column.
void ClassViewToggles::applyClassColumns(double leftPercent, double rightPercent)
{
    QWidget *left = m_pageUi.vboxLeftSide;
    left->setProperty("percentWidth", leftPercent);
    if (auto *right = m_ui.vboxKavant->findChild<QWidget *>(QStringLiteral("vboxRightSide")))
        right->setProperty("percentWidth", rightPercent);
    QBoxLayout *columns = layoutHolding(m_ui.vboxKavant->layout(), left);
    if (leftPercent <= 0) {
        left->setFixedWidth(0);
        left->hide();
    } else {
        left->setMinimumWidth(0);
        left->setMaximumWidth(QWIDGETSIZE_MAX);
        left->show();
    }
    if (columns) {
        columns->setStretchFactor(left, qMax(0, qRound(leftPercent)));
        columns->setStretchFactor(m_ui.whiteboard, qMax(1, qRound(rightPercent)));
    }
}
