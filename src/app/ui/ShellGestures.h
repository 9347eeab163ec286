#pragma once

#include "core/state/PageNavState.h"
#include "features/PageNeighbours.h"
#include "widgets/LumoraControls.h"
#include "widgets/TouchGestures.h"

#include <QObject>

#include <functional>

class StageTransform;

// The touch gestures of the whiteboard, the material viewer, the library grids and the
// demonstration layout, and the whiteboard stage that zoom and pan move. What a gesture asks of
// the class view goes out as a signal; the pages' own turns go to the rooms' page hooks.
class ShellGestures : public QObject
{
    Q_OBJECT
public:
    // The stage is made under root, where the whiteboard finds it by name.
    ShellGestures(QWidget &root, LumoraControls &ui, const PageNavState &nav, PageNeighbours &neighbours);

    // The whiteboard stage's position and scale.
    StageTransform *whiteboardStage() const { return m_stage; }
    // Position 0, 0 at the layout's scale.
    void resetStage();

    // The home menu's gestures now, the other pages' once they are built (registerPageGestures).
    void registerShellGestures();
    bool isRegistered() const { return m_registered; }
    void registerPageGestures();
    // The demonstration layout's swipes, registered by a local demonstration sign-in; they stay.
    void registerDemoSwipes();

    // Whether the signed-in account is the Android demonstration one.
    std::function<bool()> isDemoForAndroidHook;

    void onHandleWhiteboardSwipe(const GestureEvent &event);
    void onHandleZoom(const GestureEvent &event);
    void onHandlePan(const GestureEvent &event);
    void onMouseDoubleTap(const GestureEvent &event);
    void onHandleMatViewerSwipe(const GestureEvent &event);
    void onHandleCategorySwipe(const GestureEvent &event);
    void onHandleVideoThumbNailSwipe(const GestureEvent &event);
    void onHandleDemoWebConfSwipe(const GestureEvent &event);
    void onHandleDemoVideoSwipe(const GestureEvent &event);

Q_SIGNALS:
    // The class view's columns, as percents of its width (0 hides the left one).
    void classColumnsWanted(double leftPercent, double rightPercent);
    void whiteboardFullScreenWanted();
    void webConfWanted(bool show);
    void navChatMemberWanted(bool show);

private:
    LumoraControls &m_ui;
    const PageNavState &m_nav;
    PageNeighbours &m_neighbours;
    StageTransform *m_stage = nullptr;
    bool m_registered = false;
    bool m_demoSwipesRegistered = false;
};
