/*
 * Sorts the recorded event lines of a class into one list per board page and replays a page's
 * shapes from its list. Reading fills the map and then signals the reload, so the lists are
 * complete when a receiver asks for a page. Ids and the drawing itself come from the hooks.
 */
#include "features/whiteboard/BoardRestore.h"

#include <QSet>

namespace wb {

// A line reads time in milliseconds, code and payload: "12500-d-x-5" gives 12.5 seconds, code "d"
// and payload "x-5". Events before the first page event belong to page 0.
void BoardRestore::readFileFromSrvrForRestore(const QStringList &lines)
{
    playbackMap.clear();
    maxPageNumForRestore = 0;
    QString page = QStringLiteral("0");
    int n = 0;
    for (const QString &line : lines) {
        if (++n > MAX_LINES)
            break;
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(QLatin1Char('-'));
        if (fields.size() < 2)
            continue;
        const QString code = fields.at(1);
        if (code == QLatin1String("a"))
            continue;
        // A payload may hold "-" itself (a negative coordinate, a text).
        const QString payload = fields.mid(2).join(QLatin1Char('-'));
        const double time = fields.at(0).toDouble() / 1000;
        if (code == QLatin1String("s") || code == QLatin1String("d") || code == QLatin1String("l")) {
            playbackMap[QStringLiteral("p") + page].append({time, code, payload});
        } else if (code == QLatin1String("p")) {
            page = payload;
            const qsizetype at = line.indexOf(QLatin1String("p-"));
            playbackMap[QStringLiteral("p") + page].append({time, code, line.mid(at + 2)});
            bool ok = false;
            const int number = page.toInt(&ok);
            // A page whose name is no number still gets its list but does not move the maximum.
            if (ok && number > maxPageNumForRestore)
                maxPageNumForRestore = number;
        }
    }
    Q_EMIT materialReloadWanted();
}

bool BoardRestore::playbackShapesForRestore(int page)
{
    const QList<RecordEvent> list = playbackMap.value(QStringLiteral("p") + QString::number(page));
    if (list.isEmpty() || !m_h.getShapeSID || !m_h.playbackCuePointEvent)
        return false;
    QSet<QString> deleted, replayed;
    // Deletions are gathered over the whole list first, so a deleted shape is left out wherever
    // its deletion stands.
    for (const RecordEvent &e : list) {
        if (e.code == QLatin1String("d"))
            deleted.insert(e.payload);
    }
    // Walking from the end makes the latest record of a shape count. For s1, s2, s1 the last s1 is
    // replayed, then s2, and the first s1 is skipped as already done.
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        const RecordEvent &e = list.at(i);
        if (e.code == QLatin1String("d"))
            continue;
        const QString id = m_h.getShapeSID(e);
        if (deleted.contains(id) || replayed.contains(id))
            continue;
        m_h.playbackCuePointEvent(e);
        replayed.insert(id);
    }
    return !replayed.isEmpty();
}

} // namespace wb
