#include "features/whiteboard/WhiteboardController.h"

#include "core/KavantConstants.h"
#include "features/AppShell.h"
#include "features/classroom/ClassroomController.h"
#include "core/data/RecordingEvent.h"
#include "features/whiteboard/MaterialViewer.h"
#include "features/whiteboard/bars/BoardBars.h"
#include "features/whiteboard/board/BoardLink.h"
#include "features/whiteboard/board/SelectionManager.h"
#include "features/whiteboard/board/ShapeManager.h"
#include "features/whiteboard/board/edit/ShapeEditor.h"
#include "features/whiteboard/stage/DrawingStage.h"
#include "features/whiteboard/view/Whiteboard.h"
#include "rtmp/ClientCallTable.h"
#include "rtmp/NetConnection.h"
#include "widgets/PageIndicator.h"
#include "widgets/LayoutScale.h"
#include "widgets/LumoraControls.h"
#include "widgets/PageControls.h"
#include "widgets/StageTransform.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

using Arg = rtmp::ClientCallTable::Arg;
using K = KavantConstants;

WhiteboardController::WhiteboardController(AppContext &context, AppShell &shell,
                                           ClassroomController &classroom, LumoraControls &ui,
                                           PageControls &pageUi)
    : QObject(&classroom), m_ctx(context), m_shell(shell), m_classroom(classroom), m_ui(ui), m_pageUi(pageUi),
      m_cues(BoardCues::Guards{[this] { return m_classroom.nc && m_classroom.nc->isConnected(); },
                               [this] { return m_classroom.recordStatus; }, [this] { return enableDrawing; },
                               [this] { return m_ctx.nav.isPlayback; },
                               [this](const QString &text) {
                                   m_classroom.nc->call(QStringLiteral("sendCuePointEvent"), nullptr,
                                                        {rtmp::AmfValue(text)});
                               }}),
      m_sharing(PointerSharing::Link{[this] { return m_classroom.nc; },
                                     [this] { return m_classroom.loggedInSuccessUserName; }},
                m_cues, this),
      m_commands(m_board, [this] { return hasDrawPermission(); }, {}),
      m_pages(wb::MaterialPageList::Hooks{
          [this] {
              return m_classroom.roomType == K::ROOM_TYPE_DEMO_1 || m_classroom.roomType == K::ROOM_TYPE_DEMO_2;
          },
          [this] { return m_classroom.roles().isStudent(); }, [this] { return m_classroom.loggedInSuccessUserName; },
          [this] { return m_board.getPageController()->pageCount(); },
          [this] { return m_board.getConnectionManager()->getSelectedPage(); },
          [this](const QString &name, const QList<rtmp::AmfValue> &args) { callIfConnected(name, args); }}),
      m_slides(m_board, m_pages,
               wb::SlideLoader::Hooks{
                   [this] { return m_ctx.requests.networkAccess; },
                   [this] { return m_classroom.nc && m_classroom.nc->isConnected(); },
                   [this](const QString &name, const QList<rtmp::AmfValue> &args) { callIfConnected(name, args); },
                   [this](const QString &tag, const QString &text) { m_classroom.reports().addSessionLog(tag, text); },
                   [this] { return m_ctx.nav.isPlayback; }, [this] { return m_classroom.sessionRoomId; },
                   [this] { return m_classroom.sessionSn; }, [this] { return m_classroom.pptPath; },
                   [this] { return m_classroom.loggedInSuccessUserName; }, [this] { m_shell.showSpinner(); },
                   [this](const HttpFault &fault) { m_shell.handleHttpServiceFault(fault); },
                   [this] {
                       return m_classroom.userSessionData &&
                              m_classroom.userSessionData->value(QStringLiteral("autoLoadMmaterial")).toString() ==
                                  QLatin1String("Y");
                   },
                   [this] {
                       m_shell.removeSpinner();
                       if (m_view)
                           m_view->enableReloadButton(true);
                   },
                   [this](bool shown) {
                       if (m_view && m_view->hboxNextPage)
                           m_view->hboxNextPage->setVisible(shown);
                   },
                   [this](bool shown) {
                       if (m_view && m_view->imgLogo)
                           m_view->imgLogo->setVisible(shown);
                   },
                   [this](int page) {
                       if (m_classroom.nc && m_classroom.nc->isConnected())
                           m_classroom.nc->call(QStringLiteral("sendCuePointEvent"), nullptr,
                                                {rtmp::AmfValue(RecordingEvent::page(page).cueText())});
                   },
                   [this](int index) {
                       if (m_view)
                           m_view->pager.setSelectedIndex(index);
                   }})
{
    m_board.setObjectName(QStringLiteral("whiteboard"));
    m_board.registerDrawingArea(&m_offscreen, m_offscreen.areaSize().width(),
                                m_offscreen.areaSize().height());
    m_board.recordNewShape = [this](wb::ShapeRef *shape, const QString &action) {
        recordNewShape(shape, action);
    };
    m_board.whiteboardPointerTrack = [this](double x, double y) { pointerTrack(x, y); };
    m_board.textDelayMode = [this] { return m_classroom.textDelayMode; };
    m_ctx.neighbours.connectWhiteboardComponents = [this](const QString &room) {
        connectWhiteboardomponents(room);
    };
    m_ctx.neighbours.enableWhiteboard = [this](bool on) { enableWhiteboard(on); };
    m_ctx.neighbours.selectedWhiteboardTool = [this] { return m_board.getToolController()->selectedTool(); };
    m_ctx.neighbours.isToolBoxVisible = [this] { return m_view && !m_view->toolBox->isHidden(); };
    m_ctx.neighbours.prevPage = [this] {
        if (m_view)
            m_view->prevPage();
    };
    m_ctx.neighbours.nextPage = [this] {
        if (m_view)
            m_view->nextPage();
    };
    connect(&m_classroom, &ClassroomController::whiteboardDisconnectWanted, this,
            &WhiteboardController::disconnect);
    m_board.refreshPageNums = [this] { m_pages.refreshPageNums(); };
    m_board.afterPageDisplayed = [this] { afterPageDisplayed(); };
    connect(&m_restore, &wb::BoardRestore::materialReloadWanted, this, [this] { m_slides.copyPpt(2); });
    m_ctx.neighbours.loadMaterialViewer = [this] {
        buildViewer();
        if (m_viewer)
            m_viewer->loadMaterialViewer();
    };
    m_ctx.neighbours.prevMaterialViewerPage = [this](bool swipe) {
        if (m_viewer)
            m_viewer->prevMaterialViewerPage(swipe);
    };
    m_ctx.neighbours.nextMaterialViewerPage = [this](bool swipe) {
        if (m_viewer)
            m_viewer->nextMaterialViewerPage(swipe);
    };
    connect(&m_pages, &wb::MaterialPageList::comboIndexWanted, this, [this](int index) {
        if (m_view)
            m_view->pager.setSelectedIndex(index);
    });
    connect(&m_classroom, &ClassroomController::materialPagesLoaded, this,
            [this] { m_pages.materialPagesResult(m_classroom.materialPages); });
    connect(&m_classroom, &ClassroomController::materialLoadWanted, this, [this](int source) {
        m_slides.copyPpt(source);
    });
    // Leaving the class ends a load on the way.
    connect(&m_classroom, &ClassroomController::classReset, this, [this] { m_slides.classLeft(); });
    connect(&m_classroom, &ClassroomController::whiteboardDisconnectWanted, this, [this] { m_slides.classLeft(); });
    addServerCalls();
    // The board column is laid out with the class page, after the features are made.
    QTimer::singleShot(0, this, [this] { m_shell.whenPagesBuilt([this] { buildView(); }); });
    qApp->installEventFilter(this);
}

// The shell's hooks go with the shell; it is gone by the time its children are.
WhiteboardController::~WhiteboardController()
{
    qApp->removeEventFilter(this);
}

void WhiteboardController::addServerCalls()
{
    rtmp::ClientCallTable *table = m_classroom.serverCallTable();
    table->add(QStringLiteral("whiteboardChangedFromSrvr"), QList<Arg>{Arg::String, Arg::Number},
               [this](const QList<rtmp::AmfValue> &a) {
                   whiteboardChangedFromSrvr(a[0].toString(), a[1].toInt());
                   return rtmp::AmfValue();
               });
    table->add(QStringLiteral("loadPptInit"), QList<Arg>{}, [this](const QList<rtmp::AmfValue> &) {
        m_classroom.startLoadingPpt = true;
        m_classroom.tools().isFirstUserLoadingPpt = true;
        return rtmp::AmfValue();
    });
    table->add(QStringLiteral("setMaterialPagesFromSrvr"), QList<Arg>{Arg::Any, Arg::Any, Arg::Any},
               [this](const QList<rtmp::AmfValue> &a) {
                   m_pages.setMaterialPagesFromSrvr(a[0], a[1], a[2]);
                   return rtmp::AmfValue();
               });
    table->add(QStringLiteral("setUploadPagesFromSrvr"), QList<Arg>{Arg::Any}, [this](const QList<rtmp::AmfValue> &a) {
        m_pages.setUploadPagesFromSrvr(a[0].isString() ? a[0].toString() : QString());
        return rtmp::AmfValue();
    });
    table->add(QStringLiteral("loadPptFromSrvr"), QList<Arg>{Arg::String}, [this](const QList<rtmp::AmfValue> &a) {
        if (a[0].toString() == m_classroom.loggedInSuccessUserName)
            m_slides.downloadPpt();
        return rtmp::AmfValue();
    });
    table->add(QStringLiteral("readFileFromSrvrForRestore"), QList<Arg>{Arg::Any},
               [this](const QList<rtmp::AmfValue> &a) {
                   QStringList lines;
                   if (a[0].isArray()) {
                       for (const rtmp::AmfValue &v : a[0].items()) {
                           if (lines.size() >= wb::BoardRestore::MAX_LINES)
                               break;
                           if (v.isString())
                               lines.append(v.toString());
                       }
                   }
                   m_restore.readFileFromSrvrForRestore(lines);
                   return rtmp::AmfValue();
               });
    m_sharing.addServerCalls(table);
}

void WhiteboardController::downloadDemoPng()
{
    addNewPptPage();
    m_slides.addNewSlide(K::WEB_SERVER_URL + QStringLiteral("/demo/") +
                         QString::fromLatin1(QUrl::toPercentEncoding(m_classroom.sessionSn)) + QStringLiteral(".jpg"));
}

void WhiteboardController::reloadMaterial()
{
    // Only the host loads the room's material; the button is not shown to anyone else.
    if (!m_classroom.roles().isMeetingHost() || !m_classroom.roles().isLoggedIn()) {
        if (m_view)
            m_view->enableReloadButton(true);
        return;
    }
    m_slides.copyPpt(3);
}

void WhiteboardController::afterPageDisplayed()
{
    const int page = m_board.getConnectionManager()->getSelectedPage();
    m_pages.setCBoxWBPageIndex(page);
    if (!m_view)
        return;
    m_view->drawingArea->setVisible(true);
    m_view->piWhiteboard->setCurPage(page);
    if (m_view->piWhiteboard->dotCount() == 0 && !m_ctx.nav.isPlayback) {
        m_view->piWhiteboard->setNumOfPagesWithDarkColor(m_board.getPageController()->pageCount());
        m_view->piWhiteboard->setCurPage(page);
    }
}

void WhiteboardController::showMaterialButtons()
{
    if (!m_view)
        return;
    const bool host = m_classroom.roles().isMeetingHost();
    m_view->btnReloadPpt->setVisible(host && !m_ctx.nav.isPlayback);
    m_view->btnAddPpt->setVisible((host || m_classroom.roles().isTokenHolder()) && !m_ctx.nav.isPlayback);
    m_view->btnDemoPng->setVisible(m_classroom.demoPictureButtonVisible && !m_ctx.nav.isPlayback);
}

void WhiteboardController::buildViewer()
{
    if (m_viewer)
        return;
    MaterialViewer::Env env;
    env.shell = &m_shell;
    env.page = m_ui.vboxMaterialViewer;
    env.logo = m_ui.imgMaterialViewerLogo;
    env.course = [this] { return m_classroom.materialPreviewNum; };
    env.pictures.nam = m_ctx.requests.networkAccess;
    env.pictures.allowedHosts = {K::WEB_SERVER_URL, QStringLiteral("http://") + K::LUMORA_DEMO_HOST};
    env.pictures.playback = [] { return true; };
    m_viewer = new MaterialViewer(std::move(env), this);
}

void WhiteboardController::callIfConnected(const QString &name, const QList<rtmp::AmfValue> &args)
{
    if (m_classroom.nc && m_classroom.nc->isConnected())
        m_classroom.nc->call(name, nullptr, args);
}

void WhiteboardController::addNewPptPage()
{
    wb::PageController *pc = m_board.getPageController();
    const int count = pc->pageCount();
    pc->setSelectedPage(count);
    if (m_classroom.recordStatus) {
        if (m_view)
            m_view->deselectTextEditor();
        m_cues.recordPage(count);
    }
    m_pages.addNewPptPage(count);
}

void WhiteboardController::buildView()
{
    if (m_view)
        return;
    QWidget *column = m_ui.whiteboard;
    const QList<QPushButton *> buttons{m_ui.btnPointer,      m_ui.btnMouse,       m_ui.btnFreehand,
                                       m_ui.btnHighlighter,  m_ui.btnLine,        m_ui.btnRect,
                                       m_ui.btnCircle,       m_ui.btnTriangle,    m_ui.btnText,
                                       m_ui.btnRemoveShapes, m_ui.btnClearShapes, m_ui.btnUndo};
    Whiteboard::Env env;
    env.board = &m_board;
    env.sharing = &m_sharing;
    env.cues = &m_cues;
    env.stage = m_ctx.root.findChild<StageTransform *>(QStringLiteral("whiteboardStage"));
    env.loggedIn = [this] { return m_classroom.roles().isLoggedIn(); };
    env.isHost = [this] { return m_classroom.roles().isMeetingHost(); };
    env.mayDraw = [this] { return enableDrawing; };
    env.recorded = [this] { return m_classroom.recordStatus; };
    env.playback = [this] { return m_ctx.nav.isPlayback; };
    env.text = [this](const QString &key) { return m_shell.bundleText(key); };
    env.error = [this](const QString &text) { m_shell.errorText(text); };
    env.lastEmptyTextShape = [this]() -> QString & { return lastEmptyTextShape; };
    env.lastRectShape = [this]() -> QString & { return lastRectShape; };
    // Lets a text box being edited go, which sends and records a pending edit.
    env.deselectTextEditor = [this] {
        wb::SelectionManager *sel = m_board.getSelectionManager();
        wb::ShapeEditor *editor = sel ? sel->getLastEditor() : nullptr;
        if (editor && editor->getName() == QLatin1String("textEditor"))
            editor->onDeselect();
    };
    m_view = new Whiteboard(env, buttons, m_pageUi.wbCntrForm, column);
    auto *layout = qobject_cast<QBoxLayout *>(column->layout());
    if (!layout) {
        delete column->layout();
        layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(m_view, 1);
    m_view->show();
    m_stage = new wb::DrawingStage;
    m_stage->setObjectName(QStringLiteral("drawingStage"));
    m_view->setStageWidget(m_stage);
    m_stage->attach(&m_board);
    m_stage->pictureSource().nam = m_ctx.requests.networkAccess;
    m_stage->pictureSource().playback = [this] { return m_ctx.nav.isPlayback; };
    connect(m_stage, &wb::DrawingStage::pictureSettled, &m_slides,
            [this](const QString &src, bool) { m_slides.pictureSettled(src); }, Qt::QueuedConnection);
    m_view->pager.setPageList(&m_pages);
    m_view->cboxWBPage->setPageList(&m_pages);
    m_stage->pictureSource().preloaded = [this](const QString &address) {
        return m_slides.preloadedPicture(address);
    };
    connect(m_view, &Whiteboard::reloadWanted, this, &WhiteboardController::reloadMaterial);
    connect(m_view, &Whiteboard::addPageWanted, this, [this] {
        if (m_classroom.roles().isLoggedIn())
            addNewPptPage();
    });
    connect(m_view, &Whiteboard::demoPictureWanted, this, [this] {
        if (m_classroom.roles().isLoggedIn() && m_classroom.demoPictureButtonVisible)
            downloadDemoPng();
    });
    showMaterialButtons();
    m_bars = std::make_unique<BoardBars>(m_board);
    // Selecting shapes that a bar edits opens the form on it, for a member who may draw; not
    // for the pointer's marks.
    m_bars->showBar = [this](const QString &tool) {
        if (m_view && hasDrawPermission() && !m_sharing.showWBPointerFlag && !m_sharing.showWBMouseFlag)
            m_view->showFormFor(tool);
    };
    // The swipe, pinch and double tap reach the board while the Select tool is on; a drawing
    // tool keeps the touches for drawing.
    m_stage->setProperty("gestureSurface", true);
    connect(m_board.getToolController(), &wb::ToolController::toolEvent, m_stage,
            [this](const wb::ToolEvent &e) {
                m_stage->setProperty("gestureSurface", e.selectedTool == QLatin1String("Select"));
            });
    // In mouse-sharing mode the stage reports the pointer's board position as it moves.
    connect(m_stage, &wb::DrawingStage::pointerMoved, this, [this](QPointF at) {
        if (m_sharing.showWBMouseFlag)
            m_sharing.whiteboardMouseTrack(at);
    });
    connect(m_view, &Whiteboard::modesChanged, this, &WhiteboardController::syncModes);
    m_board.resetWBButtons = [this] {
        if (m_view)
            m_view->resetWBButtons();
    };
    if (env.stage)
        connect(env.stage, &StageTransform::changed, this, &WhiteboardController::followStageTransform);
    // The right as it stands now (the first call of the class may have come already).
    m_view->enableWhiteboard(enableDrawing);
    m_view->toolBox->setToolTip(enableDrawing ? QString()
                                              : m_shell.bundleText(QStringLiteral("lblWBNotAvail")));
    connect(&m_sharing, &PointerSharing::pointerModeEnded, m_view, [this] {
        m_view->resetWBButtons();
        syncModes();
    });
    connect(&m_sharing, &PointerSharing::mouseModeEnded, m_view, [this] {
        m_view->resetWBButtons();
        syncModes();
    });
}

void WhiteboardController::connectWhiteboardomponents(const QString &room)
{
    // One listener each, however many classes the board serves.
    connect(m_board.getShapeController(), &wb::ShapeController::shapeEvent, this,
            &WhiteboardController::onShapeEvent, Qt::UniqueConnection);
    if (!m_escapeRegistered) {
        m_escapeRegistered = true;
        wb::ShapeController *shapes = m_board.getShapeController();
        m_board.getKeyController()->registerShortcut(
            wb::WhiteboardManager::KEY_ESCAPE, [shapes] { shapes->deselectShapes(); }, true);
        // The clipboard's keys, while the board has the focus.
        wb::KeyController *keys = m_board.getKeyController();
        keys->registerShortcutWithCtrl(wb::KeyController::charToKeycode(QLatin1Char('C')),
                                       [this] { m_commands.copySelection(); }, true);
        keys->registerShortcutWithCtrl(wb::KeyController::charToKeycode(QLatin1Char('X')),
                                       [this] { m_commands.cutSelection(); }, true);
        keys->registerShortcutWithCtrl(wb::KeyController::charToKeycode(QLatin1Char('V')),
                                       [this] { m_commands.paste(); }, true);
    }
    showMaterialButtons();
    m_link = std::make_unique<wb::NetBoardLink>(m_classroom.nc);
    m_board.connectAs(m_link.get(), room);
    // The class shows its board: the column is laid into the class page hidden.
    if (m_ui.whiteboard && m_ui.whiteboard->isHidden() && m_ui.whiteboard->parentWidget())
        m_ui.whiteboard->show();
    m_board.setDrawMode(wb::WhiteboardManager::DRAW_MODE_SCROLLING);
    if (auto *stage = m_ctx.root.findChild<StageTransform *>(QStringLiteral("whiteboardStage")))
        stage->reset(LayoutScale::dpiRate);
}

void WhiteboardController::enableWhiteboard(bool on)
{
    if (!enableDrawingFirstTimeFlag && on == enableDrawing)
        return;
    enableDrawingFirstTimeFlag = false;
    enableDrawing = on;
    // A student given the drawing right draws on the page everybody sees.
    if (!m_ctx.nav.isPlayback && m_classroom.roles().isStudent() && on)
        m_board.getConnectionManager()->gobackToCurrentGlobalPage();
    m_board.setEnableCreation(true);
    m_board.setEnableSelection(on);
    if (!m_view)
        return;
    m_view->enableWhiteboard(on);
    showMaterialButtons();
    if (on) {
        m_view->toolBox->setToolTip(QString());
    } else if (!m_classroom.roles().isWebcastSession()) {
        m_view->toolBox->setToolTip(m_shell.bundleText(QStringLiteral("lblWBNotAvail")));
    }
}

void WhiteboardController::whiteboardChangedFromSrvr(const QString &user, int page)
{
    if (m_classroom.roles().isStudent() && user != m_classroom.loggedInSuccessUserName &&
        m_board.getConnectionManager()->getSelectedPage() != page)
        m_board.getConnectionManager()->gobackToCurrentGlobalPage();
}

void WhiteboardController::disconnect()
{
    m_board.disconnect();
    m_link.reset();
}

bool WhiteboardController::hasDrawPermission() const
{
    return m_classroom.roles().isMeetingHost() || m_classroom.roles().isMeetingCoHost() || enableDrawing;
}

void WhiteboardController::recordNewShape(wb::ShapeRef *shape, const QString &action)
{
    m_cues.recordNewShape(shape, action);
}

void WhiteboardController::onShapeEvent(const wb::ShapeEvent &event)
{
    if (!event.shape)
        return;
    if (event.type == wb::ShapeEvent::NEW_SHAPE)
        onNewShape(event.shape);
    else if (event.type == wb::ShapeEvent::SHAPE_DELETED)
        onDeletedShape(event.shape);
}

void WhiteboardController::onNewShape(wb::ShapeRef *shape)
{
    const int tool = shape->shapeType.value_or(-1);
    if (m_sharing.showWBPointerFlag) {
        const auto size = [shape](const char *name) {
            const wb::Value v = shape->propertyBag.getProperty(QLatin1String(name));
            return v.isNumber() ? v.toDouble() : 0.0;
        };
        if (size("width") < 3 && size("height") < 3)
            return;
        if (tool == 2) {
            lastRectShape = shape->sID;
            if (m_stage)
                m_stage->textEntry().setLastRectShape(shape);
        }
        m_sharing.showPointerIcon(false);
    }
    if (tool == 7) {
        lastEmptyTextShape = shape->sID;
        if (m_stage)
            m_stage->textEntry().setLastEmptyTextShape(shape);
    }
    // Reading the page takes the stage's creation preview down.
    m_board.getPageController()->selectedPage();
    if (!restoreWBShapes)
        recordNewShape(shape, QStringLiteral("a"));
}

void WhiteboardController::onDeletedShape(wb::ShapeRef *shape)
{
    m_cues.recordDeletedShape(shape->sID);
    if (shape->sID == lastRectShape)
        lastRectShape.clear();
}

void WhiteboardController::pointerTrack(double x, double y)
{
    if (!m_sharing.showWBPointerFlag)
        return;
    // A press on a shape counts from the shape's origin, one beside the shapes from the board's.
    if (wb::ShapeManager *table = m_board.getShapeManager()) {
        const QList<wb::ShapeRef *> order = table->displayOrder();
        for (qsizetype i = order.size() - 1; i >= 0; --i) {
            wb::ShapeRef *s = order.at(i);
            if (!s->node || s->isMaterial() || !s->node->bounds().contains(QPointF(x, y)))
                continue;
            const double sx = s->propertyBag.getProperty(QStringLiteral("x")).toDouble();
            const double sy = s->propertyBag.getProperty(QStringLiteral("y")).toDouble();
            m_sharing.whiteboardPointerTrack(x - sx, y - sy, QPointF(sx, sy));
            return;
        }
    }
    m_sharing.whiteboardPointerTrack(x, y, std::nullopt);
}

bool WhiteboardController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseMove || !m_view || !m_sharing.showWBMouseFlag)
        return false;
    auto *w = qobject_cast<QWidget *>(watched);
    QWidget *canvas = m_view->cvsWhiteboard;
    if (!w || (w != canvas && !canvas->isAncestorOf(w)))
        return false;
    // Over the stage the stage reports the board position itself.
    if (m_stage && (w == m_stage || m_stage->isAncestorOf(w)))
        return false;
    const auto *move = static_cast<QMouseEvent *>(event);
    const QPointF at = canvas->mapFromGlobal(move->globalPosition()) / LayoutScale::dpiRate;
    m_sharing.whiteboardMouseTrack(at);
    return false;
}

Whiteboard *WhiteboardController::view() const
{
    return m_view.data();
}

wb::DrawingStage *WhiteboardController::stage() const
{
    return m_stage.data();
}

void WhiteboardController::syncModes()
{
    m_board.showWBPointerFlag = m_sharing.showWBPointerFlag;
    m_board.showWBMouseFlag = m_sharing.showWBMouseFlag;
    if (m_stage)
        m_stage->pointer().setMouseMode(m_sharing.showWBMouseFlag);
}

// The zoom and pan gestures and the reset move the shell's stage transform; the stage draws
// through it (its scale counts from the screen density).
void WhiteboardController::followStageTransform()
{
    auto *t = qobject_cast<StageTransform *>(sender());
    if (!t || !m_stage)
        return;
    const double base = LayoutScale::dpiRate > 0 ? LayoutScale::dpiRate : 1;
    m_stage->zoomPan().setZoom(t->scaleX() / base);
    const QPointF pan(t->x(), t->y());
    m_stage->zoomPan().panBy(pan - m_stagePan);
    m_stagePan = pan;
}
