#include "features/whiteboard/board/DrawingTools.h"

#include "features/whiteboard/board/BoardDisplay.h"
#include "features/whiteboard/board/BoardSeams.h"
#include "features/whiteboard/board/DrawingUtil.h"
#include "features/whiteboard/board/ShapeManager.h"
#include "features/whiteboard/board/WhiteboardManager.h"

#include <QList>
#include <QPointF>

#include <cmath>
#include <limits>

namespace wb {

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double ARROW_LEG = 10;
constexpr double CLAMP_MARGIN = 5;
constexpr double MARKER_ALPHA = 0.3;
constexpr double TEXT_DEFAULT_WIDTH = 250;
constexpr double TEXT_DEFAULT_HEIGHT = 60;

double num(const PropertyBag &bag, const char *name)
{
    bool ok = false;
    const double v = toNumber(bag.getProperty(QString::fromLatin1(name)), &ok);
    return ok && std::isfinite(v) ? v : 0;
}

int color(const PropertyBag &bag, const char *name)
{
    bool ok = false;
    const double v = toNumber(bag.getProperty(QString::fromLatin1(name)), &ok);
    if (!ok || !std::isfinite(v) || v == -1 || std::fabs(v) > 1e15)
        return -1;
    return int(qint64(v) & 0xFFFFFF);
}

bool flag(const PropertyBag &bag, const char *name)
{
    const Value v = bag.getProperty(QString::fromLatin1(name));
    if (v.isString())
        return v.toString() == QLatin1String("true") || v.toString() == QLatin1String("1");
    return v.toBool();
}

// The outline of the closed shapes: the line colour's stroke, or an invisible line.
void outlineStyle(BoardNode *clip, const PropertyBag &bag)
{
    const int line = color(bag, "lineColor");
    if (line != -1)
        clip->lineStyle(num(bag, "lineSize"), line, 1);
    else
        clip->noLine();
}

class LineTool : public ListedTool
{
public:
    using ListedTool::ListedTool;
    void drawShape(BoardNode *clip, PropertyBag &bag) override
    {
        if (!clip)
            return;
        clip->clearDrawing();
        const double x = num(bag, "x"), y = num(bag, "y");
        double w = num(bag, "width"), h = num(bag, "height");
        if (x + w > MAX_SLIDE_WIDTH)
            w = MAX_SLIDE_WIDTH - x;
        if (y + h > MAX_SLIDE_HEIGHT)
            h = MAX_SLIDE_HEIGHT - y;
        clip->lineStyle(num(bag, "lineSize"), color(bag, "color"), 1);
        clip->moveTo(0, 0);
        clip->lineTo(w, h);
        const int type = int(num(bag, "type"));
        const double dir = (w == 0 && h == 0) ? Pi / 2 : std::atan2(h, w);
        const auto head = [clip](double px, double py, double a) {
            for (double leg : {a + Pi / 4, a - Pi / 4}) {
                clip->moveTo(px, py);
                clip->lineTo(px + ARROW_LEG * std::cos(leg), py + ARROW_LEG * std::sin(leg));
            }
        };
        if (type == 1 || type == 2)
            head(0, 0, dir);
        if (type == 2)
            head(w, h, dir + Pi);
        clip->setDrawnBox(QRectF(0, 0, w, h).normalized());
    }
};

class OutlineTool : public ListedTool
{
public:
    enum Kind
    {
        Rectangle,
        Circle,
        Triangle,
        Polygon,
        Wedge
    };
    OutlineTool(Kind kind, const char *name, std::initializer_list<Prop> props)
        : ListedTool(name, true, "standardEditor", false, props), m_kind(kind)
    {
    }

    void drawShape(BoardNode *clip, PropertyBag &bag) override
    {
        if (!clip)
            return;
        clip->clearDrawing();
        const double x = num(bag, "x"), y = num(bag, "y");
        double w = num(bag, "width"), h = num(bag, "height");
        const bool clamps = m_kind == Rectangle || m_kind == Circle || m_kind == Triangle;
        if (clamps && x + w > MAX_SLIDE_WIDTH)
            w = MAX_SLIDE_WIDTH - x - CLAMP_MARGIN;
        if (clamps && y + h > MAX_SLIDE_HEIGHT)
            h = MAX_SLIDE_HEIGHT - y - CLAMP_MARGIN;
        w = std::trunc(w);
        h = std::trunc(h);
        int fill = color(bag, "fillColor");
        // Black is no fill for the three basic shapes; the pointer's rectangle is never filled.
        if (clamps && fill == 0)
            fill = -1;
        if (m_kind == Rectangle && getManager() && getManager()->showWBPointerFlag)
            fill = -1;
        if (m_kind == Wedge) {
            // The whole box takes presses.
            clip->noLine();
            clip->beginFill(0, 0);
            DrawingUtil::drawRectangle(clip, 0, 0, w, h);
            clip->endFill();
        }
        outlineStyle(clip, bag);
        if (fill != -1)
            clip->beginFill(fill, 1);
        switch (m_kind) {
        case Rectangle:
            DrawingUtil::drawRectangle(clip, 0, 0, w, h);
            break;
        case Circle:
            DrawingUtil::drawCircle(clip, 0, 0, w, h);
            break;
        case Triangle:
            if (int(num(bag, "type")) == 1) {
                clip->moveTo(0, 0);
                clip->lineTo(0, h);
                clip->lineTo(w, h);
                clip->lineTo(0, 0);
            } else {
                clip->moveTo(w / 2, 0);
                clip->lineTo(w, h);
                clip->lineTo(0, h);
                clip->lineTo(w / 2, 0);
            }
            break;
        case Polygon:
            drawPolygon(clip, w, h, num(bag, "points"));
            break;
        case Wedge:
            drawWedge(clip, w, h, num(bag, "angle"));
            break;
        }
        if (fill != -1)
            clip->endFill();
        clip->setDrawnBox(QRectF(0, 0, w, h).normalized());
    }

private:
    static void drawPolygon(BoardNode *clip, double w, double h, double sides)
    {
        // Fewer than three sides or an empty box is no polygon: only the box takes presses.
        if (!(sides >= 3) || w == 0 || h == 0)
            return;
        const int n = int(std::min<double>(sides, MAX_POLYGON_SIDES));
        const double r = std::fabs(w) / 2;
        QList<QPointF> v;
        v.reserve(n);
        for (int k = 0; k < n; ++k) {
            const double a = 2 * Pi * k / n;
            v.append({r - r * std::sin(a), r - r * std::cos(a)});
        }
        double minX = std::numeric_limits<double>::max(), maxX = -minX, maxY = -minX;
        for (int k = 1; k < n; ++k) {
            minX = std::min(minX, v[k].x());
            maxX = std::max(maxX, v[k].x());
            maxY = std::max(maxY, v[k].y());
        }
        if (maxX - minX <= 0 || maxY <= 0)
            return;
        const double sx = w / (maxX - minX), sy = h / maxY;
        for (int k = 0; k <= n; ++k) {
            const QPointF p = v[k % n];
            double py = p.y() * sy;
            py = h < 0 ? std::min(py, 0.0) : std::max(py, 0.0);
            const double px = (p.x() - minX) * sx;
            if (k == 0)
                clip->moveTo(px, py);
            else
                clip->lineTo(px, py);
        }
    }

    static void drawWedge(BoardNode *clip, double w, double h, double angle)
    {
        const double cx = w / 2, cy = h / 2, rx = w / 2, ry = h / 2;
        if (!std::isfinite(angle))
            angle = 0;
        angle = std::clamp(angle, -MAX_WEDGE_SWEEP, MAX_WEDGE_SWEEP);
        clip->moveTo(cx, cy);
        clip->lineTo(w, cy);
        const int s = int(std::ceil(std::fabs(angle) / 45));
        if (s > 0) {
            const double a = angle / s * Pi / 180;
            const double reach = 1 / std::cos(a / 2);
            for (int i = 1; i <= s; ++i) {
                const double end = a * i, mid = end - a / 2;
                // Counter-clockwise on the screen for a positive sweep: y grows downwards.
                clip->curveTo(cx + rx * reach * std::cos(mid), cy - ry * reach * std::sin(mid),
                              cx + rx * std::cos(end), cy - ry * std::sin(end));
            }
        }
        clip->lineTo(cx, cy);
    }

    Kind m_kind;
};

// Freehand and Marker: the stroke follows the pointer while pressed.
class StrokeTool : public ListedTool, public ICustomPress
{
public:
    StrokeTool(const char *name, double alpha, std::initializer_list<Prop> props)
        : ListedTool(name, true, "blankEditor", true, props), m_alpha(alpha)
    {
    }

    void drawShape(BoardNode *clip, PropertyBag &bag) override
    {
        if (!clip)
            return;
        clip->clearDrawing();
        const int c = color(bag, "color");
        if (c != -1)
            clip->lineStyle(num(bag, "lineSize"), c, m_alpha);
        else
            clip->noLine();
        const Value pts = bag.getProperty(QStringLiteral("points"));
        const qsizetype n =
            std::min<qsizetype>(pts.isArray() || pts.isVector() ? pts.size() : 0, MAX_STROKE_POINTS);
        QRectF box;
        for (qsizetype i = 0; i < n; ++i) {
            const Value p = pts.at(i);
            const double px = toNumber(p.member("x")), py = toNumber(p.member("y"));
            if (!std::isfinite(px) || !std::isfinite(py))
                continue;
            if (i == 0)
                clip->moveTo(px, py);
            else
                clip->lineTo(px, py);
            box = i == 0 ? QRectF(px, py, 0, 0) : (box | QRectF(px, py, 0, 0));
        }
        clip->setDrawnBox(box);
    }

    bool onMouseDown(ShapeRef *shape) override
    {
        if (!shape || !shape->sprite)
            return false;
        BoardNode *clip = shape->sprite;
        const PropertyBag &bag = shape->propertyBag;
        clip->lineStyle(num(bag, "lineSize"), color(bag, "color"), m_alpha);
        if (color(bag, "color") == -1)
            clip->noLine();
        clip->moveTo(0, 0);
        // The press point is the last point: a frame sampled before the pointer moved adds
        // nothing, so a tap stays a single point and creates no shape.
        m_last = QPointF(0, 0);
        m_points = {QPointF(0, 0)};
        return true;
    }

    void onMouseMove(ShapeRef *shape) override
    {
        if (!shape || !shape->sprite)
            return;
        BoardNode *clip = shape->sprite;
        WhiteboardManager *board = getManager();
        QPointF p = clip->pointerPos();
        if (board) {
            // The edge corrections pull a pointer that left the board's left or top back to it.
            const double sx = num(shape->propertyBag, "x") + p.x(), sy = num(shape->propertyBag, "y") + p.y();
            p += QPointF(board->getXCorrectionFromValue(int(std::floor(sx))),
                         board->getYCorrectionFromValue(int(std::floor(sy))));
        }
        if ((p.x() != m_last.x() || p.y() != m_last.y()) && p.x() < MAX_SLIDE_WIDTH &&
            p.y() < MAX_SLIDE_HEIGHT && m_points.size() < MAX_STROKE_POINTS) {
            clip->lineTo(p.x(), p.y());
            m_points.append(p);
            m_last = p;
        }
        if (board && board->getShapeManager())
            board->getShapeManager()->resetBounds(true);
    }

    bool onMouseUp(ShapeRef *shape) override
    {
        WhiteboardManager *board = getManager();
        if (board && board->getStageManager())
            board->getStageManager()->onResize();
        if (!shape || m_points.size() <= 1) {
            m_points.clear();
            return false;
        }
        double mx = 0, my = 0;
        for (const QPointF &p : std::as_const(m_points)) {
            mx = std::min(mx, p.x());
            my = std::min(my, p.y());
        }
        QList<Value> items;
        items.reserve(m_points.size());
        for (const QPointF &p : std::as_const(m_points))
            items.append(Value::object(
                {{QStringLiteral("x"), Value(p.x() - mx)}, {QStringLiteral("y"), Value(p.y() - my)}}));
        m_points.clear();
        PropertyBag &bag = shape->propertyBag;
        bag.setProperty(QStringLiteral("points"), Value::strictArray(items));
        bag.setProperty(QStringLiteral("x"), Value(num(bag, "x") + mx));
        bag.setProperty(QStringLiteral("y"), Value(num(bag, "y") + my));
        return true;
    }

private:
    double m_alpha;
    QPointF m_last;
    QList<QPointF> m_points; // the stroke being drawn
};

// A text from the room as a field shows it: control characters other than line breaks are
// dropped, so none reaches the field, its editing or the member's clipboard.
QString shownText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\r' && u != u'\n') || u == 0x7f)
            continue;
        out.append(c);
    }
    return out;
}

class TextTool : public ListedTool
{
public:
    using ListedTool::ListedTool;

    void initShape(BoardNode *clip, PropertyBag &bag, bool interactive) override
    {
        if (!clip)
            return;
        clip->textFormat = format(bag);
        clip->textFormat.border = interactive;
        clip->hasTextField = true;
        drawShape(clip, bag);
    }

    void drawShape(BoardNode *clip, PropertyBag &bag) override
    {
        if (!clip)
            return;
        if (num(bag, "width") < 45)
            bag.setProperty(QStringLiteral("width"), Value(TEXT_DEFAULT_WIDTH));
        if (num(bag, "height") < 20)
            bag.setProperty(QStringLiteral("height"), Value(TEXT_DEFAULT_HEIGHT));
        clip->clearDrawing();
        const double x = num(bag, "x"), y = num(bag, "y");
        double w = num(bag, "width"), h = num(bag, "height");
        if (x + w > MAX_SLIDE_WIDTH)
            w = MAX_SLIDE_WIDTH - x - CLAMP_MARGIN;
        if (y + h > MAX_SLIDE_HEIGHT)
            h = MAX_SLIDE_HEIGHT - y - CLAMP_MARGIN;
        if (clip->hasTextField) {
            const Value t = bag.getProperty(QStringLiteral("text"));
            const QString text = t.isNullOrUndefined() ? QString() : shownText(t.toString());
            if (getManager() && getManager()->isPlayback) {
                const double fitted = fittedHeight(clip, text, w);
                if (h > fitted) {
                    h = fitted;
                    bag.setProperty(QStringLiteral("height"), Value(fitted));
                }
            }
            NodeText f = format(bag);
            f.border = clip->textFormat.border;
            f.text = text;
            f.width = w;
            f.height = h;
            f.color = color(bag, "color");
            clip->textFormat = f;
            clip->setText(f);
        }
        clip->setDrawnBox(QRectF(0, 0, w, h).normalized());
    }

private:
    static NodeText format(const PropertyBag &bag)
    {
        NodeText f;
        const Value font = bag.getProperty(QStringLiteral("font"));
        f.font = font.isNullOrUndefined() ? QString() : font.toString();
        f.size = textPointSize(bag.getProperty(QStringLiteral("fontSize")));
        f.bold = flag(bag, "bold");
        f.italic = flag(bag, "italic");
        f.underline = flag(bag, "underline");
        return f;
    }

    // The height the text needs in a box of width W, measured in the field's format as it was
    // before this draw.
    static double fittedHeight(BoardNode *clip, const QString &text, double W)
    {
        if (W <= 0)
            return 0;
        const NodeText &f = clip->textFormat;
        QString flat = text;
        flat.remove(QLatin1Char('\r'));
        const QSizeF one = clip->measureText(flat, f);
        double total = std::trunc(one.width());
        const double H = one.height();
        QString line;
        for (const QChar c : text) {
            line.append(c);
            if (c == QLatin1Char('\r')) {
                total += std::trunc(W - std::fmod(clip->measureText(line, f).width(), W));
                line.clear();
            }
        }
        const double lines = std::trunc(total * 1.05 / W) + 1;
        return lines * H * 1.05 + 30;
    }
};

class ImageTool : public ListedTool
{
public:
    using ListedTool::ListedTool;
    void initShape(BoardNode *, PropertyBag &, bool) override {}

    void drawShape(BoardNode *clip, PropertyBag &bag) override
    {
        if (!clip)
            return;
        clip->clearDrawing();
        const double w = num(bag, "width"), h = num(bag, "height");
        const double x = num(bag, "x"), y = num(bag, "y");
        WhiteboardManager *board = getManager();
        const double cw = w + (board ? board->getXCorrectionFromValue(int(std::floor(x + w))) : 0);
        const double ch = h + (board ? board->getYCorrectionFromValue(int(std::floor(y + h))) : 0);
        NodeImage img;
        const Value src = bag.getProperty(QStringLiteral("src"));
        img.src = src.isNullOrUndefined() ? QString() : src.toString();
        img.bag = &bag;
        QPointF at;
        if (cw < 0 && ch < 0) {
            img.flip = NodeImage::DRAW_MODE_BOTH;
            at = {cw, ch};
        } else if (cw < 0 && ch > 0) {
            img.flip = NodeImage::DRAW_MODE_HORIZONTAL;
            at = {cw, 0};
        } else if (cw > 0 && ch < 0) {
            img.flip = NodeImage::DRAW_MODE_VERTICAL;
            at = {0, ch};
        }
        img.holder = QRectF(at, QSizeF(std::fabs(cw), std::fabs(ch)));
        clip->setImage(img);
        // The frame, in the line colour; it also makes the whole box take presses.
        outlineStyle(clip, bag);
        clip->beginFill(0, 0);
        DrawingUtil::drawRectangle(clip, 0, 0, w, h);
        clip->endFill();
        clip->setDrawnBox(QRectF(0, 0, w, h).normalized());
    }
};

class StampTool : public ListedTool
{
public:
    using ListedTool::ListedTool;
    void initShape(BoardNode *clip, PropertyBag &bag, bool) override
    {
        if (num(bag, "width") <= 1) {
            bag.setProperty(QStringLiteral("width"), Value(10));
            bag.setProperty(QStringLiteral("height"), Value(10));
        }
        drawShape(clip, bag);
    }
    void drawShape(BoardNode *clip, PropertyBag &bag) override
    {
        if (!clip)
            return;
        clip->clearDrawing();
        const double w = num(bag, "width"), h = num(bag, "height");
        const double type = num(bag, "type");
        clip->setStamp(type == std::floor(type) && std::fabs(type) < 1e6 ? int(type) : -1, w, h,
                       color(bag, "fillColor"));
        clip->setDrawnBox(QRectF(0, 0, w, h).normalized());
    }
};

} // namespace

double textPointSize(const Value &index)
{
    static constexpr double sizes[16] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
    bool ok = false;
    const double i = toNumber(index, &ok);
    if (!ok || i != std::floor(i) || i < 0 || i > 15)
        return -1;
    return sizes[int(i)];
}

std::unique_ptr<WhiteboardTool> makeListedTool(const char *name, bool creates, const char *editorName,
                                               bool followsPointer, std::initializer_list<Prop> props)
{
    const QLatin1String n(name);
    if (n == QLatin1String("Line"))
        return std::make_unique<LineTool>(name, creates, editorName, followsPointer, props);
    if (n == QLatin1String("Rectangle"))
        return std::make_unique<OutlineTool>(OutlineTool::Rectangle, name, props);
    if (n == QLatin1String("Circle"))
        return std::make_unique<OutlineTool>(OutlineTool::Circle, name, props);
    if (n == QLatin1String("Triangle"))
        return std::make_unique<OutlineTool>(OutlineTool::Triangle, name, props);
    if (n == QLatin1String("Polygon"))
        return std::make_unique<OutlineTool>(OutlineTool::Polygon, name, props);
    if (n == QLatin1String("Wedge"))
        return std::make_unique<OutlineTool>(OutlineTool::Wedge, name, props);
    if (n == QLatin1String("Freehand"))
        return std::make_unique<StrokeTool>(name, 1.0, props);
    if (n == QLatin1String("Marker"))
        return std::make_unique<StrokeTool>(name, MARKER_ALPHA, props);
    if (n == QLatin1String("Text"))
        return std::make_unique<TextTool>(name, creates, editorName, followsPointer, props);
    if (n == QLatin1String("Image"))
        return std::make_unique<ImageTool>(name, creates, editorName, followsPointer, props);
    if (n == QLatin1String("Stamp"))
        return std::make_unique<StampTool>(name, creates, editorName, followsPointer, props);
    return std::make_unique<ListedTool>(name, creates, editorName, followsPointer, props);
}

} // namespace wb
