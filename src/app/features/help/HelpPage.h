#pragma once

#include <QObject>

#include <functional>

class Picture;
class QWidget;

// The classroom help page: a picture of the class page in place of the class view and the class
// bar, with its title, what each part of the picture is and how to go back, all from the bundle;
// a tap anywhere on it returns to the class.
class HelpPage : public QObject
{
    Q_OBJECT
public:
    // classView and classBar are the class page's; the area is made over the class view's parent.
    HelpPage(QWidget *classView, QWidget *classBar, bool mestrelBuild, QObject *parent = nullptr);

    // True while the help panel is open (the page is not shown then).
    std::function<bool()> helpPanelOpen;

    // The bundle's text for a key; the labels carry their keys for a later language change.
    std::function<QString(const QString &)> bundleText;

    void seeHelpPage();
    void cleckHelpPageExitHandle();

    QWidget *kavantHelpPageArea = nullptr;
    Picture *imgHelpPage = nullptr;

private:
    void applyTexts();

    QWidget *m_classView;
    QWidget *m_classBar;
    bool m_mestrel;
};
