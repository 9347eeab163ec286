#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// A shape cue record read back: "action|tool|x|y|width|height|<tool fields>|sID". A Text
// record's text and an Image record's address are free text that may hold "|": they are read
// between their tool's fixed leading and trailing fields, so the fields after them (and the sID)
// stay where the writer put them.
struct ShapeCueRecord
{
    QString action; // "a", "u", or "d" (remove only)
    int tool = -1;
    QString kind; // the board's shape kind ("Line", "Text", ...); empty for tools not replayed
    double x = 0, y = 0, width = 0, height = 0;
    QList<QPair<QString, QString>> properties; // the tool's fields by name, as written
    QList<QPair<QString, QString>> points;     // Freehand and Marker: x and y of each point
    QString sID;

    QString property(const QString &name) const;

    // Nothing for an empty record or a tool that is not replayed.
    static std::optional<ShapeCueRecord> read(const QString &record);
    // The record's shape id as written; "-1" for a tool that is not replayed.
    static QString getShapeSID(const QString &record);
};
