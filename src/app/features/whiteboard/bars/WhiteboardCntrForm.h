#pragma once

#include "features/whiteboard/bars/WhiteboardMenuBar.h"

#include <QHash>
#include <QWidget>

class CustomViewStack;
class QLabel;
class QPushButton;

// The tool control form: a title with a close button over the stack of the property bars, one
// entry per tool that has a bar, each named as its tool and holding its bar ("menu"). It lays
// itself into the panel that the board view shows, hides and places.
class WhiteboardCntrForm : public QWidget
{
    Q_OBJECT
public:
    // The tools with a bar, in the order of the stack's entries.
    static const QStringList &toolNames();

    WhiteboardCntrForm(WhiteboardMenuBar::Texts texts, QWidget *panel);

    // Registers the close handler and lays the labels.
    void init();
    void setLabels();
    void setTitle(const QString &text);

    CustomViewStack *menuStack = nullptr;
    QLabel *title() const { return m_title; }
    QPushButton *closeButton() const { return m_close; }
    // The bar of a tool's entry, null for a tool without one.
    WhiteboardMenuBar *bar(const QString &tool) const { return m_bars.value(tool); }

Q_SIGNALS:
    void closed();

private:
    WhiteboardMenuBar::Texts m_texts;
    QWidget *m_panel;
    QLabel *m_title;
    QPushButton *m_close;
    QHash<QString, WhiteboardMenuBar *> m_bars;
    bool m_initDone = false;
};
