#pragma once

#include <QString>
#include <QStringList>

// One recording cue event: a one-letter code, "-" and a payload of "|"-separated fields. The
// same text travels in the cue calls and in the recorded streams; the event file prefixes it
// with the server's arrival time ("<ms>-<code>-<payload>", lines separated by CR LF). Every live
// writer builds its text here and every replay reader reads it here, so both agree on the bytes.
// The payload is everything after the first "-": it may hold "-" itself (negative coordinates,
// chat text, names).
class RecordingEvent
{
public:
    qint64 time = 0; // the server's clock in epoch milliseconds (file lines only)
    QString code;
    QString payload;
    bool timeValid = true; // false for a file line whose time is no number

    RecordingEvent() = default;
    RecordingEvent(QString c, QString p) : code(std::move(c)), payload(std::move(p)) {}

    // Readers.
    static RecordingEvent fromCue(const QString &text);
    static RecordingEvent fromLine(QStringView line);
    // The lines of a whole event file: split on CR LF, empty lines dropped.
    static QStringList fileLines(const QString &file);

    // Writers.
    QString cueText() const { return code + QLatin1Char('-') + payload; }
    QString fileLine() const;

    QStringList fields() const { return payload.split(QLatin1Char('|')); }
    QString field(int i) const { return fields().value(i); }
    // A user as the events name him: the text before the first "~".
    static QString userName(const QString &loginName);

    // The events a live client writes, one per kind.
    static RecordingEvent login(const QString &user, const QString &role, int roomType);
    static RecordingEvent logout(const QString &user, const QString &role);
    static RecordingEvent chat(const QString &lineMarkup);
    static RecordingEvent page(int index);
    static RecordingEvent shape(const QString &shapeCueRecord);
    static RecordingEvent deleteShape(const QString &sID);
    static RecordingEvent clearShapes();
    static RecordingEvent mouse(double x, double y);
    static RecordingEvent pointer(double x, double y);
    static RecordingEvent clock(qint64 serverMs);
    static RecordingEvent clapHands();

    // A coordinate or a shape property in its text form: whole numbers without a fraction.
    static QString number(double v);
};
