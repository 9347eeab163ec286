#pragma once

#include "features/whiteboard/board/BoardSeams.h"

#include <QWidget>

#include <functional>

class QLabel;

// The base of every property bar: a vertical group of controls that holds the values the next
// shape of its tool starts with and, while a shape (or a same-kind group) is selected, applies
// each control change to it at once.
class WhiteboardMenuBar : public QWidget, public wb::IWhiteboardMenuBar
{
    Q_OBJECT
public:
    using Texts = std::function<QString(const QString &key)>;

    explicit WhiteboardMenuBar(Texts texts, QWidget *parent = nullptr);

    wb::Value getValue(const QString &name) const override;
    void setValue(const QString &name, const wb::Value &value) override;
    void setSelectedShape(wb::ShapeRef *shape) override { m_shape = shape; }
    wb::ShapeRef *getSelectedShape() const override { return m_shape; }

    // Applies a value to the selected shape: a single shape is saved without echo and recorded
    // as "a", a group is saved with echo (each member recorded as "u").
    void updateValue(const QString &name, const wb::Value &value, bool refocus = true);
    // The same, never recorded: a group is saved without echo too.
    void updateWithNoLocalSync(const QString &name, const wb::Value &value, bool refocus = true);
    // The keyboard focus back to the board of a single selected shape (delete, arrows).
    void fixFocus();

    // The bar's controls relabelled from the bundle.
    void setLabels();

protected:
    // A label of the bar whose text is the bundle key's (laid again when a language loads).
    QLabel *makeLabel(const QString &key, QWidget *parent);
    QString text(const QString &key) const { return m_texts ? m_texts(key) : QString(); }
    // Writes a value into the selected shape's bag (every member's for a group) and redraws it,
    // sending nothing: a slider's live preview.
    void previewValue(const QString &name, const wb::Value &value);

private:
    void apply(const QString &name, const wb::Value &value, bool refocus, bool record);

    Texts m_texts;
    wb::ShapeRef *m_shape = nullptr;
};
