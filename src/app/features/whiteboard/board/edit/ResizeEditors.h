#pragma once

#include "features/whiteboard/board/edit/ShapeEditor.h"

#include <memory>

namespace wb {

// The eight-handle box that reshapes an outline shape edge by edge. The siblings differ only in
// the rules below, so one class serves them all.
class ResizeEditor : public ShapeEditor
{
public:
    enum class ShiftRule
    {
        Square,
        PictureAspect, // the picture's proportions once it has loaded, else square
        None,
    };
    struct Rules
    {
        QString name;
        bool holdInside = true;             // the overlay is kept within the largest board extent
        double minWidth = 0, minHeight = 0; // 0: no minimum
        ShiftRule shift = ShiftRule::Square;
        bool glowWhenLoadedOnly = false;
        bool glow = true;
        bool fillGrabs = true; // the inside grabs the shape; else only the border does
        bool centerHook = false;
    };

    ResizeEditor(WhiteboardManager *board, Rules rules);

    QString getName() const override { return m_rules.name; }
    void onSelect(ShapeRef *shape) override;
    void onDeselect() override;
    void clear() override;
    bool pressAt(const QPointF &boardPos) override;

    static inline const QString TOP_LEFT = QStringLiteral("hook_top_left");
    static inline const QString MIDDLE_LEFT = QStringLiteral("hook_middle_left");
    static inline const QString BOTTOM_LEFT = QStringLiteral("hook_bottom_left");
    static inline const QString TOP_MIDDLE = QStringLiteral("hook_top_middle");
    static inline const QString TOP_RIGHT = QStringLiteral("hook_top_right");
    static inline const QString RIGHT_MIDDLE = QStringLiteral("hook_right_middle");
    static inline const QString RIGHT_BOTTOM = QStringLiteral("hook_right_bottom");
    static inline const QString MIDDLE_BOTTOM = QStringLiteral("hook_middle_bottom");
    static inline const QString CENTER = QStringLiteral("centerHook");

    void positionHooks();

private:
    void step() override;
    void leftEdge();
    void topEdge();
    void rightEdge();
    void bottomEdge();
    void squareFromWidth();
    void squareFromHeight();
    double clampWidth(double w) const { return m_rules.minWidth > 0 ? std::max(w, m_rules.minWidth) : w; }
    double clampHeight(double h) const { return m_rules.minHeight > 0 ? std::max(h, m_rules.minHeight) : h; }
    // The picture's natural height over its width, once it has loaded; 0 before.
    double pictureRatio(bool heightOverWidth) const;

    Rules m_rules;
};

std::unique_ptr<ResizeEditor> makeStandardEditor(WhiteboardManager *board);
std::unique_ptr<ResizeEditor> makeImageEditor(WhiteboardManager *board);
std::unique_ptr<ResizeEditor> makeFixedSizeEditor(WhiteboardManager *board);

} // namespace wb
