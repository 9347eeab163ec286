/*
 * Turns changes on the board into recording cues and hands them to the `send` hook. A shape is
 * first written as one record whose fields depend on its tool; the record, or a deletion, page or
 * position, is then wrapped in a RecordingEvent whose cue text goes out. The guards are asked
 * again at each cue, so a drawing right or recording status that changes during the class counts
 * from the next cue on.
 */
#include "features/whiteboard/BoardCues.h"

#include "core/data/RecordingEvent.h"
#include "features/whiteboard/board/ShapeRef.h"

#include <QStringList>

#include <cmath>

using wb::Value;

namespace {

// A property in its text form: whole numbers without a fraction, a missing one as "null".
QString field(const wb::PropertyBag &bag, const QString &name)
{
    // A missing property still fills its place. Leaving it out would shift the later fields for a
    // reader that goes by position.
    if (!bag.hasProperty(name))
        return QStringLiteral("null");
    const Value v = bag.getProperty(name);
    if (v.isNumber())
        return BoardCues::number(v.toDouble());
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isNullOrUndefined())
        return QStringLiteral("null");
    if (v.isString())
        return v.toString();
    return v.toString();
}

// Bold, italic and underline: "true" only when set and true.
QString flag(const wb::PropertyBag &bag, const QString &name)
{
    if (!bag.hasProperty(name))
        return QStringLiteral("false");
    const Value v = bag.getProperty(name);
    // The bool true and the string "true" both count as set; a number such as 1 does not.
    const bool on = v.isBool() ? v.toBool() : (v.isString() ? v.toString() == QLatin1String("true") : false);
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

// Takes a point either as an array or as an object with x and y and writes both the same way: [3,
// 4] becomes "3,4". The comma keeps the point within one field of the record.
QString point(const Value &p)
{
    Value x, y;
    if (p.isArray() && p.size() >= 2) {
        x = p.at(0);
        y = p.at(1);
    } else {
        x = p.member(u"x");
        y = p.member(u"y");
    }
    const auto num = [](const Value &v) {
        return v.isNumber() ? BoardCues::number(v.toDouble())
                            : (v.isNullOrUndefined() ? QStringLiteral("null") : v.toString());
    };
    return num(x) + QLatin1Char(',') + num(y);
}

} // namespace

QString BoardCues::number(double v)
{
    return RecordingEvent::number(v);
}

// The record holds the action, the tool, x, y, width, height, the tool's own fields and last the
// shape's id. With action "add", tool 2 at 10,20 sized 30 by 40, line size 2, colours 0 and 255
// and id "s7" give "add|2|10|20|30|40|2|0|255|s7".
std::optional<QString> BoardCues::shapeCueRecord(const wb::ShapeRef &shape, const QString &action)
{
    if (!shape.shapeType || shape.isMaterial())
        return std::nullopt;
    const int tool = *shape.shapeType;
    const wb::PropertyBag &bag = shape.propertyBag;
    QString text = action + QLatin1Char('|') + QString::number(tool);
    for (const char *name : {"x", "y", "width", "height"})
        text += QLatin1Char('|') + field(bag, QLatin1String(name));
    text += QLatin1Char('|');
    QStringList typed;
    const auto add = [&](std::initializer_list<const char *> names) {
        for (const char *n : names)
            typed.append(field(bag, QLatin1String(n)));
    };
    switch (tool) {
    case 1:
        add({"lineSize", "color", "type"});
        break;
    case 2:
    case 3:
        add({"lineSize", "lineColor", "fillColor"});
        break;
    case 4:
        add({"lineSize", "lineColor", "fillColor", "type"});
        break;
    case 6:
    case 11: {
        add({"lineSize", "color"});
        const Value points = bag.getProperty(QStringLiteral("points"));
        if (points.isArray()) {
            // Each point is a field of its own, so the length of the record varies here and the id
            // has to be found as the last field.
            for (int i = 0; i < points.size(); ++i)
                typed.append(point(points.at(i)));
        }
        break;
    }
    case 7: {
        const Value t = bag.getProperty(QStringLiteral("text"));
        if (!bag.hasProperty(QStringLiteral("text")) || t.isNullOrUndefined() || t.toString().isEmpty())
            return std::nullopt;
        add({"color", "text", "font", "fontSize"});
        // These go through `flag` and not `field`, so a missing one reads "false" instead of
        // "null".
        for (const char *n : {"bold", "italic", "underline"})
            typed.append(flag(bag, QLatin1String(n)));
        break;
    }
    case 8:
        add({"fillColor", "type"});
        break;
    case 10:
        add({"lineSize", "lineColor", "src"});
        break;
    // A tool without a case still gives a record. `typed` stays empty and two separators meet
    // before the id, as in "add|5|1|2|3|4||s7".
    default:
        break;
    }
    text += typed.join(QLatin1Char('|'));
    text += QLatin1Char('|') + shape.sID;
    return text;
}

void BoardCues::send(const RecordingEvent &event)
{
    m_g.send(event.cueText());
}

// The record is built after the guards have passed, so an unrecorded class spends no work on it. A
// shape that yields no record sends nothing.
void BoardCues::recordNewShape(const wb::ShapeRef *shape, const QString &action)
{
    if (!shape || !live() || !m_g.recorded() || !m_g.mayDraw())
        return;
    if (const auto record = shapeCueRecord(*shape, action))
        send(RecordingEvent::shape(*record));
}

void BoardCues::recordDeletedShape(const QString &sID)
{
    if (live() && m_g.recorded() && m_g.mayDraw())
        send(RecordingEvent::deleteShape(sID));
}

void BoardCues::recordClear()
{
    if (live())
        send(RecordingEvent::clearShapes());
}

void BoardCues::recordPage(int page)
{
    if (live() && m_g.recorded())
        send(RecordingEvent::page(page));
}

void BoardCues::recordLoaderPage(int page)
{
    if (live())
        send(RecordingEvent::page(page));
}

// Each call is one cue; positions are neither gathered nor thinned out here, so the caller sets
// the rate.
void BoardCues::recordMouse(double x, double y)
{
    if (live() && m_g.recorded() && m_g.mayDraw())
        send(RecordingEvent::mouse(x, y));
}

void BoardCues::recordPointer(double x, double y)
{
    if (live() && m_g.recorded() && m_g.mayDraw())
        send(RecordingEvent::pointer(x, y));
}
