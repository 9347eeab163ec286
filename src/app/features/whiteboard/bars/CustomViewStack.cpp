/*
 * Switches between content widgets in two steps: a setter records a pending index, and a commit
 * swaps the widgets. The commit comes from a zero-delay timer, from showEvent() or from a direct
 * call, and whichever runs first clears the pending index, so a later one finds nothing to do.
 * Several changes in one turn therefore cause a single swap.
 */
#include "features/whiteboard/bars/CustomViewStack.h"

#include <QTimer>
#include <QVBoxLayout>

CustomViewStack::CustomViewStack(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("menuStack"));
    setFrameShape(QFrame::StyledPanel);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#menuStack { border: 1px solid #D0D4DA; border-radius: 4px; background: white; }"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(3, 3, 3, 3);
}

void CustomViewStack::setContent(const QList<QWidget *> &content)
{
    if (content == m_content)
        return;
    for (QWidget *w : std::as_const(m_content)) {
        if (!content.contains(w))
            w->hide();
    }
    m_content = content;
    for (QWidget *w : content) {
        if (w->parentWidget() != this)
            w->setParent(this);
        // The element on screen stays visible until the commit replaces it, which avoids an empty
        // frame in between.
        if (w != m_child)
            w->hide();
    }
    Q_EMIT contentChanged();
    // The first element shows once committed, unless another is already asked for.
    const int want = m_pending >= 0 ? m_pending : 0;
    m_pending = -1;
    // Forgetting the current index forces a commit even when the number is unchanged, since index
    // 0 may now mean another widget.
    m_current = -1;
    setSelectedIndex(want);
}

void CustomViewStack::setSelectedIndex(int index)
{
    if (index == selectedIndex())
        return;
    if (index == m_current) {
        // Back to the element shown: nothing is pending any more.
        m_pending = -1;
        return;
    }
    m_pending = index;
    Q_EMIT selectedIndexChanged();
    requestCommit();
}

void CustomViewStack::setSelectedChildWidget(QWidget *child)
{
    if (child == m_child && m_pending < 0)
        return;
    // Also while another index is pending: taking the element as shown then would leave the one
    // on screen in place beside it.
    const int at = int(m_content.lastIndexOf(child));
    if (at >= 0)
        setSelectedIndex(at);
}

void CustomViewStack::requestCommit()
{
    // One queued commit is enough, as it reads the pending index only when it runs.
    if (m_commitQueued)
        return;
    m_commitQueued = true;
    QTimer::singleShot(0, this, [this] { commitProperties(); });
}

void CustomViewStack::commitProperties()
{
    m_commitQueued = false;
    if (m_pending < 0)
        return;
    const int old = m_current;
    m_current = m_pending;
    m_pending = -1;
    if (m_child) {
        m_layout->removeWidget(m_child);
        m_child->hide();
    }
    // An index beyond the content gives null, and the stack then shows nothing.
    m_child = m_content.value(m_current, nullptr);
    if (m_child) {
        m_layout->addWidget(m_child);
        m_child->show();
    }
    Q_EMIT selectedChildChanged();
    Q_EMIT change(old, m_current);
}

void CustomViewStack::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // Commits at once, so the stack does not first appear with the old element.
    commitProperties();
}

QString CustomViewStack::childName(int index) const
{
    QWidget *w = m_content.value(index, nullptr);
    return w ? w->objectName() : QString();
}

wb::IWhiteboardMenuBar *CustomViewStack::barOf(QWidget *entry)
{
    if (!entry)
        return nullptr;
    for (QObject *o : entry->children()) {
        // The first child widget named "menu" ends the search; if it is not a bar, the cast gives
        // null.
        if (o->isWidgetType() && o->objectName() == QLatin1String("menu"))
            return dynamic_cast<wb::IWhiteboardMenuBar *>(o);
    }
    return nullptr;
}

wb::IWhiteboardMenuBar *CustomViewStack::menuBarOf(int index) const
{
    return barOf(m_content.value(index, nullptr));
}
