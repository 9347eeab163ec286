#include "features/playback/core/ShapeCueRecord.h"

namespace {

struct ToolLayout
{
    int tool;
    const char *kind;
    QList<const char *> leading;  // fixed fields from 6 on
    const char *freeText;         // a free-text field after them, or none
    QList<const char *> trailing; // fixed fields between the free text and the sID
    bool points;                  // every field between the leading ones and the sID is a point
};

const QList<ToolLayout> &layouts()
{
    static const QList<ToolLayout> table = {
        {1, "Line", {"lineSize", "color", "type"}, nullptr, {}, false},
        {2, "Rectangle", {"lineSize", "lineColor", "fillColor"}, nullptr, {}, false},
        {3, "Circle", {"lineSize", "lineColor", "fillColor"}, nullptr, {}, false},
        {4, "Triangle", {"lineSize", "lineColor", "fillColor", "type"}, nullptr, {}, false},
        {6, "Freehand", {"lineSize", "color"}, nullptr, {}, true},
        {7, "Text", {"color"}, "text", {"font", "fontSize", "bold", "italic", "underline"}, false},
        {8, "Stamp", {"fillColor", "type"}, nullptr, {}, false},
        {10, "Image", {"lineSize", "lineColor"}, "src", {}, false},
        {11, "Marker", {"lineSize", "color"}, nullptr, {}, true},
    };
    return table;
}

const ToolLayout *layoutOf(int tool)
{
    for (const ToolLayout &l : layouts())
        if (l.tool == tool)
            return &l;
    return nullptr;
}

int toolOf(const QStringList &f)
{
    bool ok = false;
    const int tool = f.value(1).toInt(&ok);
    return ok ? tool : -1;
}

} // namespace

QString ShapeCueRecord::property(const QString &name) const
{
    for (const auto &p : properties)
        if (p.first == name)
            return p.second;
    return {};
}

QString ShapeCueRecord::getShapeSID(const QString &record)
{
    const QStringList f = record.split(QLatin1Char('|'));
    const ToolLayout *l = layoutOf(toolOf(f));
    if (!l)
        return QStringLiteral("-1");
    // Free text and points have no fixed length: the sID is the last field there.
    if (l->freeText || l->points)
        return f.size() > 6 ? f.last() : QString();
    return f.value(6 + int(l->leading.size()));
}

std::optional<ShapeCueRecord> ShapeCueRecord::read(const QString &record)
{
    if (record.isEmpty())
        return std::nullopt;
    const QStringList f = record.split(QLatin1Char('|'));
    const ToolLayout *l = layoutOf(toolOf(f));
    if (!l)
        return std::nullopt;
    ShapeCueRecord r;
    r.action = f.value(0);
    r.tool = l->tool;
    r.kind = QLatin1String(l->kind);
    const auto num = [](const QString &s) {
        bool ok = false;
        const double v = s.toDouble(&ok);
        return ok ? v : qQNaN();
    };
    r.x = num(f.value(2));
    r.y = num(f.value(3));
    r.width = num(f.value(4));
    r.height = num(f.value(5));
    int i = 6;
    for (const char *name : l->leading)
        r.properties.append({QLatin1String(name), f.value(i++)});
    const qsizetype sidAt = l->freeText || l->points ? qMax<qsizetype>(i, f.size() - 1) : i;
    if (l->freeText) {
        // The free text runs up to the trailing fixed fields.
        const qsizetype end = qMax<qsizetype>(i, sidAt - l->trailing.size());
        r.properties.append({QLatin1String(l->freeText), f.mid(i, end - i).join(QLatin1Char('|'))});
        qsizetype j = end;
        for (const char *name : l->trailing)
            r.properties.append({QLatin1String(name), f.value(j++)});
    } else if (l->points) {
        for (qsizetype j = i; j < sidAt; ++j) {
            const QString &p = f.at(j);
            const qsizetype comma = p.indexOf(QLatin1Char(','));
            r.points.append(comma < 0 ? qMakePair(p, QString()) : qMakePair(p.left(comma), p.mid(comma + 1)));
        }
    }
    r.sID = f.value(sidAt);
    return r;
}
