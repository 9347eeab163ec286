/*
 * Turns touch gestures on the shell's widgets into page turns, stage moves and requests to the
 * class view. The register methods attach a TouchGestures source to each widget and connect it to
 * a handler here; a swipe handler reads the direction as 1 or -1 in offsetX or offsetY and ignores
 * other values. Page turns go through the hooks in PageNeighbours, layout wishes leave as signals,
 * and zoom and pan change the one StageTransform directly. The controls, the navigation state and
 * the hooks are held by reference, so they must outlive this object.
 */
#include "ui/ShellGestures.h"

#include "widgets/LayoutScale.h"
#include "widgets/StageTransform.h"

namespace {

// Hooks are filled in from elsewhere and may still be empty. Calling an empty std::function would
// throw, so a gesture without its hook does nothing.
template <typename F, typename... A> void run(const F &hook, A &&...args)
{
    if (hook)
        hook(std::forward<A>(args)...);
}

} // namespace

ShellGestures::ShellGestures(QWidget &root, LumoraControls &ui, const PageNavState &nav,
                             PageNeighbours &neighbours)
    : QObject(&root), m_ui(ui), m_nav(nav), m_neighbours(neighbours)
{
    // The stage is a child of root, which therefore deletes it; m_stage is only borrowed.
    m_stage = new StageTransform(&root);
    m_stage->setObjectName(QStringLiteral("whiteboardStage"));
    resetStage();
}

void ShellGestures::resetStage()
{
    m_stage->reset(LayoutScale::dpiRate);
}

void ShellGestures::registerShellGestures()
{
    // Reads LayoutScale::dpiRate again, so a rate set after construction reaches the stage.
    resetStage();
    m_registered = true;
    // When the pages are not built yet, their gestures are left out here and registerPageGestures
    // has to be called once they are. Each call connects anew, so the page gestures must be
    // registered once, by one way or the other.
    if (m_ui.pages.isBuilt())
        registerPageGestures();
    // The library: the category grid of the home menu.
    connect(TouchGestures::attach(m_ui.tileMainRecording), &TouchGestures::swipe, this,
            &ShellGestures::onHandleCategorySwipe);
}

void ShellGestures::registerPageGestures()
{
    // The whiteboard's drawing area and the material viewer get their content with their
    // features; the gestures are on their containers from the start.
    TouchGestures *board = TouchGestures::attach(m_ui.whiteboard);
    connect(board, &TouchGestures::swipe, this, &ShellGestures::onHandleWhiteboardSwipe);
    connect(board, &TouchGestures::zoom, this, &ShellGestures::onHandleZoom);
    connect(board, &TouchGestures::pan, this, &ShellGestures::onHandlePan);
    connect(board, &TouchGestures::doubleTap, this, &ShellGestures::onMouseDoubleTap);
    connect(TouchGestures::attach(m_ui.vboxMaterialViewer), &TouchGestures::swipe, this,
            &ShellGestures::onHandleMatViewerSwipe);
    // The library's thumbnail page.
    connect(TouchGestures::attach(m_ui.grpRecordingList), &TouchGestures::swipe, this,
            &ShellGestures::onHandleVideoThumbNailSwipe);
}

void ShellGestures::registerDemoSwipes()
{
    if (m_demoSwipesRegistered)
        return;
    // These swipes are never disconnected, so without the flag a second demonstration sign-in
    // would make each swipe run its handler twice.
    m_demoSwipesRegistered = true;
    connect(TouchGestures::attach(m_ui.pnlMainVideo), &TouchGestures::swipe, this,
            &ShellGestures::onHandleDemoVideoSwipe);
    connect(TouchGestures::attach(m_ui.tileWebconf), &TouchGestures::swipe, this,
            &ShellGestures::onHandleDemoWebConfSwipe);
}

void ShellGestures::onHandleWhiteboardSwipe(const GestureEvent &event)
{
    if (m_nav.isPlayback)
        return;
    // Without a hook the tool counts as "Select". With another tool chosen a stroke on the board
    // belongs to that tool and must not turn the page.
    const QString tool = m_neighbours.selectedWhiteboardTool ? m_neighbours.selectedWhiteboardTool()
                                                             : QStringLiteral("Select");
    if (tool != QLatin1String("Select"))
        return;
    // In the Android demonstration a swipe changes the columns instead of the page: 1 asks for
    // both, -1 for the right one alone. The return keeps the page hooks out of it for other
    // offsets too.
    if (isDemoForAndroidHook && isDemoForAndroidHook()) {
        const double dpiRate = LayoutScale::dpiRate;
        if (event.offsetX == 1)
            Q_EMIT classColumnsWanted(50 * dpiRate, 50 * dpiRate);
        else if (event.offsetX == -1)
            Q_EMIT classColumnsWanted(0, 100 * dpiRate);
        return;
    }
    if (m_neighbours.isToolBoxVisible && m_neighbours.isToolBoxVisible())
        return;
    // A swipe with offsetX 1 goes back a page and one with -1 goes forward, as in the material
    // viewer.
    if (event.offsetX == 1)
        run(m_neighbours.prevPage);
    else if (event.offsetX == -1)
        run(m_neighbours.nextPage);
}

void ShellGestures::onHandleZoom(const GestureEvent &event)
{
    StageTransform &stage = *m_stage;
    // The wanted scale is tested before anything changes, which keeps it between 0.4 and 2.4. From
    // 2.0 a factor of 1.5 would give 3.0, so the stage stops at 2.4 and its position stays as it
    // was.
    const double s = stage.scaleX() * event.scaleX;
    if (s > 2.4) {
        stage.setScale(2.4, 2.4);
    } else if (s > 0.4) {
        // One factor for both axes; the pinch centre stays about where it was.
        stage.setScale(stage.scaleX() * event.scaleX, stage.scaleY() * event.scaleX);
        // Growing by a factor moves a point away from the origin, so the stage moves back by the
        // same amount: with scaleX 1.2 and localX 100, x drops by 20.
        stage.setPosition(stage.x() - (event.scaleX - 1) * event.localX,
                          stage.y() - (event.scaleY - 1) * event.localY);
    } else {
        stage.setScale(0.4, 0.4);
    }
}

void ShellGestures::onHandlePan(const GestureEvent &event)
{
    m_stage->setPosition(m_stage->x() + event.offsetX, m_stage->y() + event.offsetY);
}

void ShellGestures::onMouseDoubleTap(const GestureEvent &)
{
    Q_EMIT whiteboardFullScreenWanted();
}

void ShellGestures::onHandleMatViewerSwipe(const GestureEvent &event)
{
    if (event.offsetX == 1)
        run(m_neighbours.prevMaterialViewerPage, true);
    else if (event.offsetX == -1)
        run(m_neighbours.nextMaterialViewerPage, true);
}

void ShellGestures::onHandleCategorySwipe(const GestureEvent &event)
{
    // The hook's argument is true for the swipe with offsetX -1, the direction that also turns the
    // other pages forward.
    if (event.offsetX == 1)
        run(m_neighbours.gotoNextCategoryPage, false);
    else if (event.offsetX == -1)
        run(m_neighbours.gotoNextCategoryPage, true);
}

void ShellGestures::onHandleVideoThumbNailSwipe(const GestureEvent &event)
{
    if (event.offsetX == 1)
        run(m_neighbours.gotoNextVideoThumbNailPage, false);
    else if (event.offsetX == -1)
        run(m_neighbours.gotoNextVideoThumbNailPage, true);
}

void ShellGestures::onHandleDemoWebConfSwipe(const GestureEvent &event)
{
    // Both horizontal directions do the same: the web conference goes and the chat and member area
    // comes.
    if (event.offsetX != 1 && event.offsetX != -1)
        return;
    Q_EMIT webConfWanted(false);
    Q_EMIT navChatMemberWanted(true);
}

void ShellGestures::onHandleDemoVideoSwipe(const GestureEvent &event)
{
    if (m_nav.isPlayback)
        return;
    // Sent for whatever swipe arrives, even a sideways one; only the web conference depends on the
    // vertical direction.
    Q_EMIT navChatMemberWanted(false);
    if (event.offsetY == 1)
        Q_EMIT webConfWanted(false);
    else if (event.offsetY == -1)
        Q_EMIT webConfWanted(true);
}
