#pragma once

#include "widgets/LayoutScale.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QPointer>
#include <QWidget>

// The layout settings a control carries as properties: "horizontalGap" and "verticalGap" (the
// gaps between its children, in pixels) and "rowHeight" (the height of a list's rows, in layout
// units, so times the layout scale). They are applied to
// whatever layout the control has, also to one a feature gives it later and to gaps set on that
// layout afterwards: the control's settings win. A list view to carry the row height may be named
// apart from the control (the list that stands for the control on the page).
class LayoutGaps : public QObject
{
public:
    static LayoutGaps *watch(QWidget *control, QAbstractItemView *rows = nullptr)
    {
        auto *gaps = control->findChild<LayoutGaps *>(QString(), Qt::FindDirectChildrenOnly);
        if (!gaps)
            gaps = new LayoutGaps(control);
        if (rows)
            gaps->m_rows = rows;
        gaps->apply();
        return gaps;
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() &&
            (event->type() == QEvent::LayoutRequest || event->type() == QEvent::DynamicPropertyChange ||
             event->type() == QEvent::ChildAdded))
            apply();
        return false;
    }

    void apply()
    {
        auto *control = static_cast<QWidget *>(parent());
        const QVariant h = control->property("horizontalGap");
        const QVariant v = control->property("verticalGap");
        // Only a change is set: setting a gap asks for a new layout pass, which comes back here.
        if (auto *grid = qobject_cast<QGridLayout *>(control->layout())) {
            if (h.isValid() && grid->horizontalSpacing() != qRound(h.toDouble()))
                grid->setHorizontalSpacing(qRound(h.toDouble()));
            if (v.isValid() && grid->verticalSpacing() != qRound(v.toDouble()))
                grid->setVerticalSpacing(qRound(v.toDouble()));
        } else if (auto *box = qobject_cast<QBoxLayout *>(control->layout())) {
            const bool across =
                box->direction() == QBoxLayout::LeftToRight || box->direction() == QBoxLayout::RightToLeft;
            const QVariant gap = across ? h : v;
            if (gap.isValid() && box->spacing() != qRound(gap.toDouble()))
                box->setSpacing(qRound(gap.toDouble()));
        }
        const QVariant row = control->property("rowHeight");
        if (m_rows && row.isValid()) {
            // Never lower than a line of the list's text: a row of the list is not cut.
            const int height =
                qMax(qRound(row.toDouble() * LayoutScale::dpiRate), m_rows->fontMetrics().height() + 2);
            const QString sheet = QStringLiteral("QAbstractItemView::item { height: %1px; }").arg(height);
            if (m_rows->styleSheet() != sheet)
                m_rows->setStyleSheet(sheet);
        }
    }

private:
    explicit LayoutGaps(QWidget *control) : QObject(control) { control->installEventFilter(this); }
    QPointer<QAbstractItemView> m_rows;
};
