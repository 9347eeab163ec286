#pragma once

#include <QString>

#include <functional>
#include <optional>

class RecordingEvent;
namespace wb {
class ShapeRef;
}

// The board's recording cue events: the shape cue record and every board cue under its guard.
// Each cue goes out as "sendCuePointEvent" with "<code>-<payload>"; the server keeps it with its
// arrival time. Nothing is sent while a recording is replayed: the replay is not a class.
class BoardCues
{
public:
    struct Guards
    {
        std::function<bool()> connected; // a class connection to send on
        std::function<bool()> recorded;  // the class is recorded (`recordStatus`)
        std::function<bool()> mayDraw;   // the drawing right applied to the board
        std::function<bool()> playback;  // a recording is replayed
        std::function<void(const QString &text)> send;
    };

    explicit BoardCues(Guards guards) : m_g(std::move(guards)) {}

    // The "|"-joined record of a shape, or nothing for a slide, an empty text or a shape
    // without a tool. Unescaped: recordings and peers read fixed positions.
    static std::optional<QString> shapeCueRecord(const wb::ShapeRef &shape, const QString &action);

    // "s": recorded class and drawing right.
    void recordNewShape(const wb::ShapeRef *shape, const QString &action);
    // "d": recorded class and drawing right.
    void recordDeletedShape(const QString &sID);
    // "l-": whenever the member is in a class.
    void recordClear();
    // "p" of a page move of the host or a drawer: recorded class only.
    void recordPage(int page);
    // "p" of the slide loader's return to the kept page: no guard but the class.
    void recordLoaderPage(int page);
    // "m" and "x": recorded class and drawing right.
    void recordMouse(double x, double y);
    void recordPointer(double x, double y);

    static QString number(double v);

private:
    bool live() const { return m_g.connected() && !m_g.playback(); }
    void send(const RecordingEvent &event);

    Guards m_g;
};
