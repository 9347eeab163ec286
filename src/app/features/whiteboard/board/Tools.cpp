#include "features/whiteboard/board/BoardDisplay.h"
#include "features/whiteboard/board/DrawingTools.h"
#include "features/whiteboard/board/WhiteboardTool.h"

#include <initializer_list>

namespace wb {

void WhiteboardTool::registerProperty(const QString &name, bool required)
{
    m_index.insert(name, QString::number(m_properties.size()));
    m_properties.append({name, required});
}

void WhiteboardTool::initShape(BoardNode *clip, PropertyBag &bag, bool)
{
    drawShape(clip, bag);
}

void WhiteboardTool::drawShape(BoardNode *clip, PropertyBag &bag)
{
    if (!clip)
        return;
    clip->clearDrawing();
    if (!expectsProperty(QStringLiteral("width")))
        return;
    const double w = toNumber(bag.getProperty(QStringLiteral("width")));
    const double h = toNumber(bag.getProperty(QStringLiteral("height")));
    clip->setDrawnBox(QRectF(0, 0, w, h).normalized());
}

namespace {

// Select draws nothing: a press with it starts the marquee.
class SelectTool : public ListedTool
{
public:
    SelectTool() : ListedTool("Select", false, nullptr, false, {}) {}
    void initShape(BoardNode *, PropertyBag &, bool) override {}
    void drawShape(BoardNode *, PropertyBag &) override {}
};

constexpr bool R = true;
constexpr bool O = false;

} // namespace

std::vector<std::unique_ptr<WhiteboardTool>> makeBoardTools()
{
    std::vector<std::unique_ptr<WhiteboardTool>> t;
    t.push_back(std::make_unique<SelectTool>());
    t.push_back(makeListedTool("Line", true, "lineEditor", false,
                                             std::initializer_list<Prop>{{"x", R},
                                                                         {"y", R},
                                                                         {"depth", R},
                                                                         {"width", R},
                                                                         {"height", R},
                                                                         {"lineSize", R},
                                                                         {"color", R},
                                                                         {"type", R},
                                                                         {"sID", O}}));
    for (const char *name : {"Rectangle", "Circle"})
        t.push_back(makeListedTool(name, true, "standardEditor", false,
                                                 std::initializer_list<Prop>{{"x", R},
                                                                             {"y", R},
                                                                             {"depth", R},
                                                                             {"width", R},
                                                                             {"height", R},
                                                                             {"lineSize", R},
                                                                             {"lineColor", R},
                                                                             {"fillColor", R},
                                                                             {"sID", O}}));
    t.push_back(makeListedTool("Triangle", true, "standardEditor", false,
                                             std::initializer_list<Prop>{{"x", R},
                                                                         {"y", R},
                                                                         {"depth", R},
                                                                         {"width", R},
                                                                         {"height", R},
                                                                         {"lineSize", R},
                                                                         {"lineColor", R},
                                                                         {"fillColor", R},
                                                                         {"type", R},
                                                                         {"sID", O}}));
    t.push_back(makeListedTool("Polygon", true, "standardEditor", false,
                                             std::initializer_list<Prop>{{"x", R},
                                                                         {"y", R},
                                                                         {"depth", R},
                                                                         {"width", R},
                                                                         {"height", R},
                                                                         {"lineSize", R},
                                                                         {"lineColor", R},
                                                                         {"fillColor", R},
                                                                         {"points", R}}));
    t.push_back(makeListedTool("Freehand", true, "blankEditor", true,
                                             std::initializer_list<Prop>{{"x", R},
                                                                         {"y", R},
                                                                         {"depth", R},
                                                                         {"lineSize", R},
                                                                         {"color", R},
                                                                         {"points", R},
                                                                         {"alpha", O},
                                                                         {"sID", O}}));
    t.push_back(makeListedTool("Text", true, "textEditor", false,
                                             std::initializer_list<Prop>{{"x", R},
                                                                         {"y", R},
                                                                         {"depth", R},
                                                                         {"width", R},
                                                                         {"height", R},
                                                                         {"color", R},
                                                                         {"text", R},
                                                                         {"font", R},
                                                                         {"fontSize", R},
                                                                         {"bold", O},
                                                                         {"italic", O},
                                                                         {"underline", O},
                                                                         {"sID", O}}));
    t.push_back(makeListedTool(
        "Stamp", true, "fixedSizeEditor", false,
        std::initializer_list<Prop>{
            {"x", R}, {"y", R}, {"depth", R}, {"width", R}, {"height", R}, {"fillColor", R}, {"type", R}}));
    t.push_back(makeListedTool("Wedge", true, "standardEditor", false,
                                             std::initializer_list<Prop>{{"x", R},
                                                                         {"y", R},
                                                                         {"depth", R},
                                                                         {"width", R},
                                                                         {"height", R},
                                                                         {"lineSize", R},
                                                                         {"lineColor", R},
                                                                         {"fillColor", R},
                                                                         {"angle", R}}));
    t.push_back(makeListedTool("Image", true, "imageEditor", false,
                                             std::initializer_list<Prop>{{"x", R},
                                                                         {"y", R},
                                                                         {"depth", R},
                                                                         {"width", R},
                                                                         {"height", R},
                                                                         {"src", R},
                                                                         {"lineSize", R},
                                                                         {"lineColor", R},
                                                                         {"ppt", R},
                                                                         {"sID", O}}));
    t.push_back(makeListedTool("Marker", true, "blankEditor", true,
                                             std::initializer_list<Prop>{{"x", R},
                                                                         {"y", R},
                                                                         {"depth", R},
                                                                         {"lineSize", R},
                                                                         {"color", R},
                                                                         {"points", R},
                                                                         {"alpha", O},
                                                                         {"sID", O}}));
    return t;
}

} // namespace wb
