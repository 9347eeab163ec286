#pragma once

#include <QObject>

#include <functional>

class Picture;
class QWidget;

// The classroom help page: one picture in place of the class view and the class bar; a tap on
// the picture returns to the class.
class HelpPage : public QObject
{
    Q_OBJECT
public:
    // classView and classBar are the class page's; the area is made over the class view's parent.
    HelpPage(QWidget *classView, QWidget *classBar, bool mestrelBuild, QObject *parent = nullptr);

    // True while the help panel is open (the page is not shown then).
    std::function<bool()> helpPanelOpen;

    void seeHelpPage();
    void cleckHelpPageExitHandle();

    QWidget *kavantHelpPageArea = nullptr;
    Picture *imgHelpPage = nullptr;

private:
    QWidget *m_classView;
    QWidget *m_classBar;
    bool m_mestrel;
};
