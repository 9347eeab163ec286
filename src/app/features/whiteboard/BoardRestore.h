#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace wb {

// One event of a recorded class: its time in seconds, its code and its payload.
struct RecordEvent
{
    double time = 0;
    QString code;
    QString payload;
};

// The board restore: the server hands over the running class's recorded board events; they are
// sorted into one list per board page, and the material is copied and loaded again. The replay of
// each page's shapes needs the recording's shape reader, which the hooks bring.
class BoardRestore : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        // The shape id of a recorded shape event; empty when unread.
        std::function<QString(const RecordEvent &)> getShapeSID;
        std::function<void(const RecordEvent &)> playbackCuePointEvent;
    };
    explicit BoardRestore(Hooks hooks = {}, QObject *parent = nullptr) : QObject(parent), m_h(std::move(hooks)) {}

    void readFileFromSrvrForRestore(const QStringList &lines);
    bool playbackShapesForRestore(int page);

    // The lists by key: "p0", "p1" ...
    QHash<QString, QList<RecordEvent>> playbackMap;
    int maxPageNumForRestore = 0;
    // A restore replay is running; nothing sets it yet.
    bool restoreWBShapes = false;
    // A class's event file is never longer than this many lines.
    static constexpr int MAX_LINES = 200000;

Q_SIGNALS:
    // The lists are sorted: the material is copied and loaded again.
    void materialReloadWanted();

private:
    Hooks m_h;
};

} // namespace wb
