// The phone class view's toggles: menu icon, own video, chat or video pane, whiteboard full
// screen.
#include "ui/Lumora.h"

#include "core/KavantConstants.h"
#include "ui/pages/PageIcons.h"
#include "widgets/ButtonSkins.h"
#include "widgets/StageTransform.h"
#include "widgets/TileGroup.h"

#include <QBoxLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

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

void Lumora::makeShellToggles()
{
    btnMenu = new QPushButton(this);
    btnMenu->setObjectName(QStringLiteral("btnMenu"));
    videoToggleStrip = new QPushButton(this);
    videoToggleStrip->setObjectName(QStringLiteral("videoToggleStrip"));
    for (QPushButton *b : {btnMenu, videoToggleStrip}) {
        b->setFlat(true);
        b->hide();
    }
    setNamedIcon(btnMenu, QStringLiteral("menuOn"));
    setNamedIcon(videoToggleStrip, QStringLiteral("cameraOn"));
    neighbours.switchWBChatForPhone = [this] { switchWBChatForPhone(); };
    neighbours.ifFinishTest = [this] { return ifFinishTest(); };
}

// The class bar carries the menu button and the video toggle; the left column holds the outer
// video box (the participants) above the chat panel, one of them shown at a time.
void Lumora::placeShellToggles()
{
    const double side = 40 * dpiRate * boardRatePhone;
    if (auto *bar = qobject_cast<QHBoxLayout *>(ui.hboxBarClass->layout())) {
        for (QPushButton *b : {videoToggleStrip, btnMenu}) {
            b->setParent(ui.hboxBarClass);
            b->setFixedSize(qRound(side * 0.8), qRound(side * 0.8));
            b->setIconSize(QSize(qRound(side * 0.5), qRound(side * 0.5)));
            b->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
            new ImageButtonSkin(b);
            bar->addWidget(b);
            b->show();
        }
        setBundleToolTip(btnMenu, QStringLiteral("lblTipMenu"));
        setBundleToolTip(videoToggleStrip, QStringLiteral("lblTipShowVideo"));
    }
    if (auto *left = qobject_cast<QVBoxLayout *>(pageUi.vboxLeftSide->layout())) {
        QWidget *participants = classroom().participants().participantPanel();
        left->removeWidget(participants);
        ui.cvsOuterVideo->setParent(pageUi.vboxLeftSide);
        auto *outer = new QVBoxLayout(ui.cvsOuterVideo);
        outer->setContentsMargins(0, 0, 0, 0);
        participants->setParent(ui.cvsOuterVideo);
        outer->addWidget(participants);
        participants->show();
        placeMainVideoPanel(participants);
        left->addWidget(ui.cvsOuterVideo, 1);
        ui.pnlChat->setParent(pageUi.vboxLeftSide);
        ui.pnlChat->setAttribute(Qt::WA_StyledBackground);
        ui.pnlChat->setProperty("role", QStringLiteral("chatpane"));
        left->addWidget(ui.pnlChat, 1);
        placeChatInput();
        new ColumnWidener(ui.whiteboard, pageUi.vboxLeftSide);
        ui.cvsOuterVideo->show();
        ui.pnlChat->hide();
    }
    connect(btnMenu, &QPushButton::clicked, this, [this] { showMenubar(); });
    connect(videoToggleStrip, &QPushButton::clicked, this, [this] { closeVideo(); });
    connect(ui.btnPhoneWBChat, &QPushButton::clicked, this, [this] { switchWBChatForPhone(); });
    connect(pageUi.btnPhoneWBFullScreen, &QPushButton::clicked, this, [this] { switchWBFullScreenForPhone(); });
    connect(pageUi.imgRsestScreen, &Picture::clicked, this, [this] { m_gestures->resetStage(); });
}

// The participants' main video box goes into the main video panel, which takes its place in the
// column.
void Lumora::placeMainVideoPanel(QWidget *participants)
{
    auto *panelBox = qobject_cast<QBoxLayout *>(participants->layout());
    QWidget *box = participants->findChild<QWidget *>(QStringLiteral("mainVideoBox"));
    if (!panelBox || !box || box->parentWidget() == ui.pnlMainVideo)
        return;
    const int at = panelBox->indexOf(box);
    if (at < 0)
        return;
    panelBox->removeWidget(box);
    ui.pnlMainVideo->setParent(participants);
    auto *inside = qobject_cast<QVBoxLayout *>(ui.pnlMainVideo->layout());
    if (!inside) {
        inside = new QVBoxLayout(ui.pnlMainVideo);
        inside->setContentsMargins(0, 0, 0, 0);
    }
    const bool boxShown = !box->isHidden();
    box->setParent(ui.pnlMainVideo);
    inside->addWidget(box);
    box->setVisible(boxShown);
    panelBox->insertWidget(at, ui.pnlMainVideo);
    new MainVideoFit(ui.pnlMainVideo, box, ui.whiteboard, pageUi.vboxLeftSide, qRound(280 * dpiRate));
}

// The chat input bar runs along the bottom of the chat pane, the pane's full width, instead of
// floating over the class bar.
void Lumora::placeChatInput()
{
    if (ui.pnlChat->layout() && !qobject_cast<QVBoxLayout *>(ui.pnlChat->layout()))
        return;
    auto *pane = qobject_cast<QVBoxLayout *>(ui.pnlChat->layout());
    if (!pane) {
        pane = new QVBoxLayout(ui.pnlChat);
        pane->setContentsMargins(0, 0, 0, 0);
        pane->addStretch(1);
    }
    QWidget *bar = pageUi.pnChatMessage;
    const bool visible = !bar->isHidden();
    bar->setParent(ui.pnlChat);
    pane->addWidget(bar);
    bar->setVisible(visible);
    if (!bar->layout()) {
        auto *row = new QHBoxLayout(bar);
        row->setContentsMargins(4, 2, 4, 2);
    }
    // A bar the sign-in made before this one was placed floated over the class bar: its input
    // moves here and the stray bar goes.
    for (QWidget *stray : ui.vboxKavant->findChildren<QWidget *>(QStringLiteral("pnChatMessage"))) {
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

void Lumora::showMenubar()
{
    showMenuBarFlag = !showMenuBarFlag;
    setNamedIcon(btnMenu, showMenuBarFlag ? QStringLiteral("menuOff") : QStringLiteral("menuOn"));
}

void Lumora::closeVideo()
{
    placePageControls();
    const bool wasShown = !ui.cvsOuterVideo->isHidden();
    ui.cvsOuterVideo->setVisible(!wasShown);
    const QString icon = wasShown ? QStringLiteral("cameraOff") : QStringLiteral("cameraOn");
    setNamedIcon(pageUi.btnVideo, icon);
    setNamedIcon(videoToggleStrip, icon);
    const QString key = wasShown ? QStringLiteral("lblCloseVideo") : QStringLiteral("lblOpenVideo");
    showToast(bundleText(key));
}

void Lumora::switchWBChatForPhone()
{
    placePageControls();
    switchWBChatForPhoneFlag = !switchWBChatForPhoneFlag;
    if (switchWBChatForPhoneFlag) {
        // The chat is shown; the button offers the video.
        setNamedIcon(ui.btnPhoneWBChat, QStringLiteral("cameraOn"));
        ui.cvsOuterVideo->setFixedHeight(0);
        ui.cvsOuterVideo->hide();
        ui.pnlChat->setMinimumHeight(0);
        ui.pnlChat->setMaximumHeight(QWIDGETSIZE_MAX);
        ui.pnlChat->setProperty("percentHeight", 100);
        ui.pnlChat->show();
    } else {
        setNamedIcon(ui.btnPhoneWBChat, QStringLiteral("chat"));
        ui.pnlChat->setFixedHeight(0);
        ui.pnlChat->hide();
        ui.cvsOuterVideo->setMinimumHeight(0);
        ui.cvsOuterVideo->setMaximumHeight(QWIDGETSIZE_MAX);
        ui.cvsOuterVideo->setProperty("percentHeight", 100);
        ui.cvsOuterVideo->show();
    }
}

void Lumora::switchWBFullScreenForPhone()
{
    placePageControls();
    showMenuBarFlag = true;
    showMenubar();
    fullScreenWhiteboardSwitch();
    setNamedIcon(pageUi.btnPhoneWBFullScreen,
                 isWhiteboardFullScreen ? QStringLiteral("fullScreenExit") : QStringLiteral("fullScreen"));
}

// Columns as percents of the class view's width; 0 hides the left column.
void Lumora::applyClassColumns(double leftPercent, double rightPercent)
{
    QWidget *left = pageUi.vboxLeftSide;
    left->setProperty("percentWidth", leftPercent);
    if (auto *right = ui.vboxKavant->findChild<QWidget *>(QStringLiteral("vboxRightSide")))
        right->setProperty("percentWidth", rightPercent);
    QBoxLayout *columns = layoutHolding(ui.vboxKavant->layout(), left);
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
        columns->setStretchFactor(ui.whiteboard, qMax(1, qRound(rightPercent)));
    }
}
