#include "features/playback/BoardReplay.h"

#include "core/KavantConstants.h"
#include "features/AppContext.h"
#include "features/AppShell.h"
#include "features/playback/LocalBoardLink.h"
#include "features/playback/MarksReplay.h"
#include "features/playback/PlaybackController.h"
#include "features/playback/PlaybackPlayer.h"
#include "features/playback/PlaybackSession.h"
#include "features/playback/core/SeekRebuild.h"
#include "features/playback/core/ShapeCueRecord.h"
#include "features/whiteboard/WhiteboardController.h"
#include "features/whiteboard/board/BoardValue.h"
#include "features/whiteboard/board/PropertyBag.h"
#include "features/whiteboard/board/ShapeRef.h"
#include "features/whiteboard/board/ToolManager.h"
#include "features/whiteboard/board/WhiteboardTool.h"
#include "features/whiteboard/stage/DrawingStage.h"
#include "features/whiteboard/view/Whiteboard.h"

#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <cmath>

using K = KavantConstants;

namespace {
wb::Value numberOf(const QString &text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    return wb::Value(ok ? v : std::nan(""));
}

QString trimmedText(const QString &text)
{
    qsizetype from = 0, to = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n'); };
    while (from < to && blank(text.at(from)))
        ++from;
    while (to > from && blank(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}
} // namespace

BoardReplay::BoardReplay(AppContext &context, AppShell &shell, WhiteboardController &board,
                         PlaybackController &playback, PlaybackPlayer &player, QObject *parent)
    : QObject(parent), m_ctx(context), m_shell(shell), m_board(board), m_playback(playback), m_player(player)
{
    setObjectName(QStringLiteral("boardReplay"));
    SlideReplay::Env env;
    env.board = &m_board.whiteboard();
    env.slides = &m_board.slides();
    env.link = [this] { return m_link.get(); };
    env.nam = [this] { return m_ctx.requests.networkAccess; };
    env.pictures = [this]() -> const wb::PictureSource * {
        return m_board.stage() ? &m_board.stage()->pictureSource() : nullptr;
    };
    env.fault = [this](const HttpFault &fault) { m_shell.handleHttpServiceFault(fault); };
    env.random = [] { return int(QRandomGenerator::global()->bounded(1001)); };
    m_slides = new SlideReplay(std::move(env), this);
    connect(m_slides, &SlideReplay::slidesListed, this, &BoardReplay::onSlidesListed);
    // A page cue hides the presenter's mouse and pointer marks: they belonged to the page left.
    connect(m_slides, &SlideReplay::marksHidden, this, [this] { MarksReplay(m_board.sharing()).hide(true, true); });

    PageNeighbours &n = m_ctx.neighbours;
    auto open = n.getPlaybackInfo;
    n.getPlaybackInfo = [this, open](const QString &fileName) {
        startReplay();
        if (open)
            open(fileName);
    };
    auto stop = n.stopPlayer;
    n.stopPlayer = [this, stop] {
        if (stop)
            stop();
        endReplay();
    };

    // After the player has parsed the file (its connection was made first).
    connect(&m_playback.session(), &PlaybackSession::eventFileLoaded, this, [this] { onEventFile(); });

    CueDispatcher &cues = m_player.dispatcher();
    // The stream hands each cue over when the play head reaches it.
    connect(&cues, &CueDispatcher::shapeCue, this,
            [this](const QString &r) { applyStreamCue(K::PLAYBACK_SHAPE_EVENT, r); });
    connect(&cues, &CueDispatcher::deleteShapeCue, this,
            [this](const QString &p) { applyStreamCue(K::PLAYBACK_DELETE_SHAPE_EVENT, p); });
    connect(&cues, &CueDispatcher::clearShapesCue, this,
            [this](const QString &p) { applyStreamCue(K::PLAYBACK_CLEAR_SHAPES_EVENT, p); });
    connect(&cues, &CueDispatcher::pageCue, this,
            [this](const QString &p) { applyStreamCue(K::PLAYBACK_PAGE_EVENT, p); });
    connect(&m_player, &PlaybackPlayer::seekApplied, this, [this](double position) {
        if (isActive())
            showBoardAt(position, true);
    });
    // A play from the stopped state starts the room afresh: the board as of the start.
    connect(&m_player.timeline(), &PlaybackTimeline::playWanted, this, [this](bool fresh) {
        if (!fresh || !isActive())
            return;
        if (!m_slides->loading())
            showBoardAt(0, true);
    });
    connect(&m_player.timeline(), &PlaybackTimeline::localBoardReplayDue, this, [this](double position) {
        if (isActive())
            showBoardAt(position, false);
    });
}

BoardReplay::~BoardReplay() = default;

void BoardReplay::startReplay()
{
    Whiteboard *view = m_board.view();
    wb::WhiteboardManager &board = m_board.whiteboard();
    if (!m_link) {
        m_columnWasHidden = view && view->parentWidget() && view->parentWidget()->isHidden();
    } else {
        // Another recording opened over this one: nothing of this one's board stays.
        board.disconnect();
        m_link.release()->deleteLater();
    }
    m_link = std::make_unique<LocalBoardLink>();
    m_slides->reset();
    m_lastPosition = -1;
    board.isPlayback = true;
    board.connectAs(m_link.get(), LocalBoardLink::ROOM);
    board.setEnableCreation(false);
    board.setEnableSelection(false);
    board.setDrawMode(wb::WhiteboardManager::DRAW_MODE_SCROLLING);
    if (!view)
        return;
    view->enableWhiteboard(false);
    view->hboxNextPage->show();
    view->imgPrevPage->hide();
    view->imgNextPage->hide();
    if (view->parentWidget())
        view->parentWidget()->show();
    view->cboxWBPage->setPageList(nullptr);
    view->cboxWBPage->hide();
}

void BoardReplay::endReplay()
{
    if (!m_link)
        return;
    m_slides->reset();
    wb::WhiteboardManager &board = m_board.whiteboard();
    board.disconnect();
    board.isPlayback = false;
    board.setEnableCreation(true);
    board.setEnableSelection(m_board.enableDrawing);
    if (Whiteboard *view = m_board.view()) {
        view->imgPrevPage->show();
        view->imgNextPage->show();
        view->cboxWBPage->setPageList(&m_board.pages());
        view->cboxWBPage->show();
        if (m_columnWasHidden && view->parentWidget())
            view->parentWidget()->hide();
        // The tool box as the member's right stands, once the page is no replay any more.
        QTimer::singleShot(0, view, [this, view] {
            if (!isActive())
                view->enableWhiteboard(m_board.enableDrawing);
        });
    }
    // The board's objects may still deliver on this turn; the link goes on the next.
    m_link.release()->deleteLater();
}

void BoardReplay::onEventFile()
{
    if (!isActive() || !m_player.timeline().hasPresenter())
        return;
    const RecordingInfo &info = m_playback.session().info();
    SlideListChain::Ids ids;
    ids.roomId = info.sessionRoomId;
    ids.sessionSn = info.sessionSn;
    ids.compStatus = info.compStatus;
    ids.isMeeting = info.isMeeting;
    ids.integrationMode = m_playback.session().integrationMode();
    m_slides->downloadPlaybackPpt(ids, {K::PLAYBACK_WEB_SERVER_URL, K::WEB_SERVER_URL});
}

void BoardReplay::onSlidesListed(int count)
{
    if (!isActive())
        return;
    // Without slides there are no page stints and the combo stays empty.
    if (count > 0) {
        m_player.timeline().setPlaybackByPageData(count, m_shell.bundleText(QStringLiteral("lblAll")));
        showCombo();
    }
    // Cues that came while the list was asked for were dropped: the board as of the last seek.
    if (m_lastPosition >= 0)
        showBoardAt(m_lastPosition, true);
    Q_EMIT slidesShown(count);
}

void BoardReplay::showCombo()
{
    Whiteboard *view = m_board.view();
    if (!view)
        return;
    const QStringList entries = m_player.timeline().playbackPageNumArr();
    view->cboxWBPage->showEntries(entries);
    view->cboxWBPage->setVisible(m_playback.session().showsMaterialControls());
    static const char *wired = "boardReplayWired";
    if (!view->cboxWBPage->property(wired).toBool()) {
        view->cboxWBPage->setProperty(wired, true);
        connect(view->cboxWBPage, &PageCombo::pageChosen, this, [this](int entry) {
            if (isActive())
                playbackPageChanged(entry);
        });
        // The board's own page moves point the combo at a page; in a replay it shows the choice.
        connect(&view->pager, &BoardPager::selectedIndexChanged, this, [this, view] {
            if (isActive())
                view->cboxWBPage->showIndex(m_player.timeline().selectedPageEntry());
        });
    }
    view->cboxWBPage->showIndex(m_player.timeline().selectedPageEntry());
}

void BoardReplay::playbackPageChanged(int entry)
{
    if (!m_playback.session().isOpen())
        return;
    PlaybackTimeline &timeline = m_player.timeline();
    const PlaybackTimeline::PageChoice c = timeline.playbackPageChanged(entry);
    if (c.clearShapes)
        playbackClearShapes();
    if (c.seekTo) {
        timeline.skipPosChanged = false;
        timeline.playbackPosChangeHandler(0);
    } else if (!c.showPage.isEmpty()) {
        m_slides->playbackPage(c.showPage);
    }
    if (Whiteboard *view = m_board.view())
        view->cboxWBPage->showIndex(timeline.selectedPageEntry());
}

void BoardReplay::showBoardAt(double position, bool clearFirst)
{
    m_lastPosition = clearFirst ? position : m_lastPosition;
    const SeekRebuild::BoardState state = SeekRebuild::boardAt(m_player.timeline().recording(), position);
    if (clearFirst)
        playbackClearShapes();
    if (clearFirst || state.hasPageCue)
        m_slides->playbackPage(state.page);
    // The page shown may hold shapes of a later time: the page starts clean too.
    if (clearFirst)
        playbackClearShapes();
    for (const RecordEvent &e : state.shapes)
        playbackShape(e.publishName);
    Q_EMIT boardShown(position);
}

std::optional<BoardReplay::ReplayedShape> BoardReplay::shapeOf(const QString &text)
{
    const std::optional<ShapeCueRecord> r = ShapeCueRecord::read(text);
    if (!r || r->kind.isEmpty())
        return std::nullopt;
    if (r->tool == 7 && trimmedText(r->property(QStringLiteral("text"))) == QLatin1String("Text"))
        return std::nullopt;
    ReplayedShape out;
    out.tool = r->tool;
    out.action = r->action;
    const wb::Value sID = numberOf(r->sID);
    out.sID = sID.toDouble();
    wb::PropertyBag &bag = out.bag;
    bag.setProperty(QStringLiteral("x"), wb::Value(r->x));
    bag.setProperty(QStringLiteral("y"), wb::Value(r->y));
    bag.setProperty(QStringLiteral("width"), wb::Value(r->width));
    bag.setProperty(QStringLiteral("height"), wb::Value(r->height));
    for (const auto &[name, value] : r->properties) {
        if (name == QLatin1String("text"))
            bag.setProperty(name, wb::Value(trimmedText(value)));
        else if (name == QLatin1String("font") || name == QLatin1String("src"))
            bag.setProperty(name, wb::Value(value));
        else if (name == QLatin1String("bold") || name == QLatin1String("italic") || name == QLatin1String("underline"))
            bag.setProperty(name, wb::Value(value == QLatin1String("true")));
        else
            bag.setProperty(name, numberOf(value));
    }
    if (r->tool == 6 || r->tool == 11) {
        QList<wb::Value> points;
        for (const auto &[x, y] : r->points) {
            wb::Value p = wb::Value::object();
            p.insert(QStringLiteral("x"), numberOf(x));
            if (!y.isNull())
                p.insert(QStringLiteral("y"), numberOf(y));
            points.append(p);
        }
        bag.setProperty(QStringLiteral("points"), wb::Value::strictArray(points));
    }
    // A drawn picture, not a slide.
    if (r->tool == 10)
        bag.setProperty(QStringLiteral("ppt"), wb::Value(0.0));
    bag.setProperty(QStringLiteral("sID"), sID);
    return out;
}

void BoardReplay::playbackShape(const QString &text)
{
    if (!m_link || m_slides->loading())
        return;
    const std::optional<ReplayedShape> shape = shapeOf(text);
    if (!shape)
        return;
    // A changed shape replaces the one drawn before under its id.
    deleteShape(shape->sID);
    if (shape->action == QLatin1String("d"))
        return;
    m_board.whiteboard().getConnectionManager()->createShape(QString::number(shape->tool), shape->bag);
}

void BoardReplay::playbackDeleteShape(const QString &payload)
{
    if (!m_link || m_slides->loading())
        return;
    deleteShape(numberOf(payload.section(QLatin1Char('|'), 0, 0)).toDouble());
}

void BoardReplay::deleteShape(double sID)
{
    if (!m_link || !std::isfinite(sID))
        return;
    wb::ToolManager *tools = m_board.whiteboard().getToolManager();
    m_link->removeShapes([tools, sID](int tool, const std::function<wb::Value(int)> &property) {
        const wb::WhiteboardTool *t = tools->getTool(tool);
        if (!t)
            return false;
        const QList<wb::ToolProperty> &props = t->getPropertyBagSource();
        for (int i = 0; i < props.size(); ++i)
            if (props.at(i).name == QLatin1String("sID"))
                return wb::toNumber(property(i)) == sID;
        return false;
    });
}

void BoardReplay::playbackClearShapes()
{
    if (m_link)
        m_link->clearShapes();
}

void BoardReplay::applyStreamCue(const QString &code, const QString &payload)
{
    if (code == K::PLAYBACK_SHAPE_EVENT)
        playbackShape(payload);
    else if (code == K::PLAYBACK_DELETE_SHAPE_EVENT)
        playbackDeleteShape(payload);
    else if (code == K::PLAYBACK_CLEAR_SHAPES_EVENT)
        playbackClearShapes();
    else if (code == K::PLAYBACK_PAGE_EVENT)
        m_slides->playbackPage(payload);
}
