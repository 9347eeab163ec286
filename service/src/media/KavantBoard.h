#pragma once

#include "rtmp/AmfValue.h"
#include "rtmp/ServerApplication.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QStringList>

#include <memory>

namespace rtmp {
class ServerSharedObjectService;
}

// The whiteboard of a classroom room, served as the real server serves it: the remote calls
// "wb.<board>.<op>" write the persistent objects "wb.<board>.pages" (slots "c", "l", "s<n>")
// and "wb.<board>.p<n>" (a type slot per shape, named by its sID, and a slot "<sID>.<index>"
// per property), and every change goes to every member, the sender included. sIDs are decimal
// numbers, depths are unique on their page and count from 0.
//
// For tests the boards can hold their deliveries and release them either coalesced (one change
// per slot, with its last value) or as a full resynchronisation (a cleared copy refilled).
class KavantBoards
{
public:
    enum class Release
    {
        Coalesced,
        Resync
    };

    KavantBoards();
    ~KavantBoards();

    // A call whose name begins with "wb.": false for any other name. mayDraw is the caller's
    // drawing right or host role; without it every call that changes the board is refused.
    bool handleCall(rtmp::ServerSharedObjectService *objects, const QString &room, const QString &name,
                    const QList<rtmp::AmfValue> &args, bool mayDraw, rtmp::CallReply reply);
    void dropRoom(const QString &room);

    void hold();
    void release(Release how);
    bool isHolding() const { return m_holding; }
    // The server's slots of one board: {"c", "l", "pages": {slot: value}, "page": {slot: value}}
    // (the page on show), values as JSON.
    QJsonObject state(const QString &room, const QString &board) const;
    QStringList boards(const QString &room) const;

private:
    class Board;
    Board *boardFor(rtmp::ServerSharedObjectService *objects, const QString &room, const QString &board);
    QHash<QString, std::shared_ptr<Board>> m_boards; // room + "\n" + board
    bool m_holding = false;
};
