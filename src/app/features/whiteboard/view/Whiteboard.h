#pragma once

#include "features/whiteboard/view/BoardPager.h"
#include "features/whiteboard/view/PageCombo.h"
#include "features/whiteboard/view/ToolButtons.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class BoardCues;
class WhiteboardCntrForm;
class PageIndicator;
class PointerSharing;
class QLabel;
class QPushButton;
class StageTransform;

namespace wb {
class WhiteboardManager;
}

// The board as the class page shows it: the tool box (thirteen buttons) beside the board canvas
// with the drawing area, the page arrows and dots, the material logo and the raised-hand count.
// It turns presses into tool choices, runs pointer and mouse-sharing mode, moves pages, clears,
// removes and undoes. The tool control form is the class page's, handed in.
class Whiteboard : public QWidget
{
    Q_OBJECT
public:
    struct Env
    {
        wb::WhiteboardManager *board = nullptr;
        PointerSharing *sharing = nullptr;
        BoardCues *cues = nullptr;
        StageTransform *stage = nullptr;
        std::function<bool()> loggedIn;
        std::function<bool()> isHost;
        std::function<bool()> mayDraw;
        std::function<bool()> recorded;
        std::function<bool()> playback;
        std::function<QString(const QString &key)> text;
        std::function<void(const QString &text)> error;
        // The last text shape and the pointer-mode rectangle, by sID (the application's fields).
        std::function<QString &()> lastEmptyTextShape;
        std::function<QString &()> lastRectShape;
        // Commits the text being edited (the text editor, when there is one).
        std::function<void()> deselectTextEditor;
    };

    Whiteboard(Env env, const QList<QPushButton *> &toolButtons, QWidget *form, QWidget *parent = nullptr);
    ~Whiteboard() override;

    // Registers the drawing area with the board and sets the tools' class defaults.
    void init();

    // Tool buttons.
    void pointer();
    void showPointer(const QString &mode = QString());
    void selectRectTool();
    void showMouse();
    void pencil();
    void marker();
    void line();
    void rectangle();
    void circle();
    void triangle();
    void text();
    void cutShape();
    void clearAllShapes();
    void undo();
    void reloadPpt();
    void enableReloadButton(bool on = true);
    void resetWBButtons();
    void deselectTextEditor();
    void showCntrBar(const QString &button);
    // Opens the form on a tool's bar for the shapes just selected: beside the tool's button, or
    // at the top of the tool box for a tool without one.
    void showFormFor(const QString &tool);

    // Pages (the room's page for the host and a drawer, an own visited page for the others).
    void prevPage() { pager.prevPage(); }
    void nextPage() { pager.nextPage(); }
    void firstPage() { pager.firstPage(); }
    void lastPage() { pager.lastPage(); }
    void wbPageChanged(int index, bool forward = true) { pager.wbPageChanged(index, forward); }

    void enableWhiteboard(bool on);
    void resetScreenWhiteboard();

    // The drawing stage's widget, laid into the drawing area.
    void setStageWidget(QWidget *stage);

    QPushButton *button(const QString &name) const { return m_buttons.value(name); }
    double buttonAlpha(const QString &name) const;
    QPoint formPlace() const;

    QWidget *toolBox = nullptr;
    QWidget *cvsWhiteboard = nullptr;
    QWidget *drawingArea = nullptr;
    QPushButton *btnReloadPpt = nullptr;
    // The page combo with its chips, and the add-page button.
    PageCombo *cboxWBPage = nullptr;
    QPushButton *btnAddPpt = nullptr;
    // The demonstration picture (administrators only).
    QPushButton *btnDemoPng = nullptr;
    // The page navigation row: the page buttons, dots and combo, and the add-page and demo
    // buttons; hidden while the material loads.
    QWidget *hboxNextPage = nullptr;
    QPushButton *imgPrevPage = nullptr;
    QPushButton *imgNextPage = nullptr;
    PageIndicator *piWhiteboard = nullptr;
    QWidget *wbCntrForm = nullptr;
    // The form's content: the title and the stack of the property bars.
    WhiteboardCntrForm *cntrForm = nullptr;
    QLabel *imgLogo = nullptr;
    QLabel *lblRaiseYourHandCount = nullptr;
    QLabel *imgPointer = nullptr;
    QLabel *imgMouse = nullptr;

    ToolButtons buttons;
    BoardPager pager;
    bool textMode = false;
    static constexpr int FORM_WIDTH = 200;

Q_SIGNALS:
    // Pointer mode or mouse sharing was switched.
    void modesChanged();
    // The reload button was pressed (it is disabled until the load ends).
    void reloadWanted();
    void addPageWanted();
    void demoPictureWanted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void toolButton(const QString &name, const QString &tool);
    void press(const QString &name);
    void showForm(int height, QPoint pressAt);
    void hideForm();
    void changeCursor();
    void restoreCursor();
    void refreshButtons();
    QPoint pressPoint(const QString &name) const;
    void removeBySID(QString &sID);

    Env m_env;
    QHash<QString, QPushButton *> m_buttons;
    QHash<QString, double> m_alpha;
    bool m_initDone = false;
    QString m_pressing;
};
