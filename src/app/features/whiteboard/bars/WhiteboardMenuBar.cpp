/*
 * Carries a named value from a control to the selected shape and keeps the bar's texts current.
 * Saved changes all pass through apply(), while previewValue() only alters and redraws the shape.
 * With no shape selected, nothing is written.
 */
#include "features/whiteboard/bars/WhiteboardMenuBar.h"

#include "features/whiteboard/board/ShapeRef.h"
#include "features/whiteboard/board/WhiteboardManager.h"

#include <QLabel>
#include <QVBoxLayout>

WhiteboardMenuBar::WhiteboardMenuBar(Texts texts, QWidget *parent)
    : QWidget(parent), m_texts(std::move(texts))
{
    setObjectName(QStringLiteral("menu"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
}

// The fallback for a bar that serves no properties; derived bars override both this and
// setValue().
wb::Value WhiteboardMenuBar::getValue(const QString &) const
{
    return wb::Value::null();
}

void WhiteboardMenuBar::setValue(const QString &, const wb::Value &) {}

void WhiteboardMenuBar::updateValue(const QString &name, const wb::Value &value, bool refocus)
{
    apply(name, value, refocus, true);
}

void WhiteboardMenuBar::updateWithNoLocalSync(const QString &name, const wb::Value &value, bool refocus)
{
    apply(name, value, refocus, false);
}

// For a group, record chooses between save() and saveWithoutSync(). A single shape is always saved
// with saveWithoutSync(), and record adds the owner's callback.
void WhiteboardMenuBar::apply(const QString &name, const wb::Value &value, bool refocus, bool record)
{
    // Without a selection the control only keeps its value for the next shape.
    if (!m_shape)
        return;
    if (auto *group = dynamic_cast<wb::GroupShapeRef *>(m_shape)) {
        group->gpropertyBag.setProperty(name, value);
        if (record)
            group->save();
        else
            group->saveWithoutSync();
    } else {
        m_shape->propertyBag.setProperty(name, value);
        m_shape->saveWithoutSync();
        // The owner and its callback may both be unset, so each is tested before the call.
        if (record && m_shape->_owner && m_shape->_owner->recordNewShape)
            m_shape->_owner->recordNewShape(m_shape, QStringLiteral("a"));
    }
    if (refocus)
        fixFocus();
}

void WhiteboardMenuBar::fixFocus()
{
    // A group has no board of its own.
    if (!m_shape || dynamic_cast<wb::GroupShapeRef *>(m_shape) || !m_shape->_owner)
        return;
    wb::WhiteboardManager *board = m_shape->_owner;
    board->forceFocus();
    // Only a stage manager that is also a widget can take the keyboard focus; for another the cast
    // gives null.
    if (auto *stage = dynamic_cast<QWidget *>(board->getStageManager()))
        stage->setFocus(Qt::OtherFocusReason);
}

void WhiteboardMenuBar::previewValue(const QString &name, const wb::Value &value)
{
    if (!m_shape)
        return;
    if (auto *group = dynamic_cast<wb::GroupShapeRef *>(m_shape))
        group->gpropertyBag.setProperty(name, value);
    else
        m_shape->propertyBag.setProperty(name, value);
    // Nothing is saved here, so the caller must follow with updateValue() to keep the value, as
    // the sliders do on release.
    m_shape->redraw();
}

QLabel *WhiteboardMenuBar::makeLabel(const QString &key, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(key);
    label->setProperty("bundleKey", key);
    label->setText(text(key));
    return label;
}

// Looks texts up again by the keys stored as widget properties, at any depth below the bar.
// Widgets without a key stay untouched.
void WhiteboardMenuBar::setLabels()
{
    for (QWidget *w : findChildren<QWidget *>()) {
        const QString key = w->property("bundleKey").toString();
        if (auto *label = qobject_cast<QLabel *>(w); label && !key.isEmpty())
            label->setText(text(key));
        const QString tip = w->property("bundleToolTip").toString();
        if (!tip.isEmpty())
            w->setToolTip(text(tip));
    }
}
