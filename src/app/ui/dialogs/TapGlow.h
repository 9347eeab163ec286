#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

// The tap glow (unglowMain): a soft halo drawn over a tapped control that fades out. It paints
// on an overlay of its own and never touches the control or its graphics effect, so a glow
// started earlier on another control runs on to its end.
class TapGlow : public QObject
{
    Q_OBJECT

public:
    explicit TapGlow(QObject *parent = nullptr);

    void glowButton(QWidget *control);
    // The one-element target list.
    QList<QPointer<QWidget>> glowArray() const { return m_glowArray; }

    QColor color = QColor(0xC2, 0x00, 0x41);
    double strength = 0.85; // peak opacity of the halo
    int durationMs = 450;
    int spread = 10; // halo width in pixels around the control

private:
    QList<QPointer<QWidget>> m_glowArray;
};
