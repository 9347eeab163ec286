#pragma once

#include "features/whiteboard/board/BoardSeams.h"

#include <QFrame>
#include <QList>
#include <QPointer>

class QVBoxLayout;

// A bordered container that shows exactly one element of its content. A new index is pending
// until the properties are committed (on the next turn of the event loop, or at once when the
// stack is shown), then the element shown so far goes and the new one comes. As the tool
// control form's stack, each element is a group named as its tool whose first child is that
// tool's bar, named "menu".
class CustomViewStack : public QFrame, public wb::MenuStack
{
    Q_OBJECT
    Q_PROPERTY(QList<QWidget *> content READ content WRITE setContent NOTIFY contentChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(QWidget *selectedChild READ selectedChildWidget WRITE setSelectedChildWidget NOTIFY
                   selectedChildChanged)
public:
    explicit CustomViewStack(QWidget *parent = nullptr);

    QList<QWidget *> content() const { return m_content; }
    void setContent(const QList<QWidget *> &content);
    // The pending index while one is pending, else the current one (-1 before a first choice).
    int selectedIndex() const { return m_pending >= 0 ? m_pending : m_current; }
    void setSelectedIndex(int index);
    QWidget *selectedChildWidget() const { return m_child; }
    void setSelectedChildWidget(QWidget *child);
    // Commits a pending index now.
    void commitProperties();

    // The board's view of the stack.
    int childCount() const override { return int(m_content.size()); }
    QString childName(int index) const override;
    wb::IWhiteboardMenuBar *menuBarOf(int index) const override;
    void setSelectedChild(int index) override { setSelectedIndex(index); }
    int selectedChild() const override { return selectedIndex(); }
    // The first element of an entry that is a bar (the entry's child named "menu").
    static wb::IWhiteboardMenuBar *barOf(QWidget *entry);

Q_SIGNALS:
    void contentChanged();
    void selectedIndexChanged();
    void selectedChildChanged();
    // The element shown changed from the old to the new index.
    void change(int oldIndex, int newIndex);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void requestCommit();

    QList<QWidget *> m_content;
    int m_current = -1;
    int m_pending = -1;
    QPointer<QWidget> m_child;
    bool m_commitQueued = false;
    QVBoxLayout *m_layout;
};
