#pragma once

#include "features/whiteboard/board/BoardValue.h"
#include "rtmp/SharedObject.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <memory>

namespace wb {

class BoardLink;
class PropertyBag;
class ShapeRef;
class WhiteboardManager;

// Keeps the board's pages and shapes in step with the room: every local edit is a remote call
// "wb.<room>.<op>", and the page's shared object brings the server's slots back to the shape
// table. Own writes that the member already sees are registered and their echo swallowed once.
class ConnectionManager : public QObject
{
    Q_OBJECT
public:
    struct Entry
    {
        QString i; // property index as decimal text
        Value v;
    };
    struct PasteEntry
    {
        int i = 0;          // tool id
        rtmp::AmfMembers d; // property index (text) to value
    };

    explicit ConnectionManager(WhiteboardManager *owner);
    ~ConnectionManager() override;

    void connect(BoardLink *link, const QString &room);
    void disconnect();
    bool isConnected() const;

    void createShape(const QString &toolId, const PropertyBag &bag);
    void updateShape(const QString &sID, const QList<Entry> &entries);
    void deleteShape(ShapeRef *shape);
    void deleteShapes(const QList<ShapeRef *> &shapes);
    void batchDrag(const QStringList &sIDs, double dx, double dy);
    void paste(const QList<PasteEntry> &entries);
    void bringToFront(ShapeRef *shape);
    // False (and nothing sent) when an element is not a shape.
    bool bringManyToFront(const QList<ShapeRef *> &shapes);
    void setPageSetting(int page, const QString &key, const Value &value);
    void createPage(const Value &settings = Value::null());
    void globalUndo();
    void globalRedo();
    void clearPages();
    void clearPageAt(int page);
    void clear();

    void registerIgnorableSync(const QString &slotName, const Value &value);
    // A write whose echo is to apply as usual, sent while own writes of the slot await theirs:
    // it joins them, so that their echo is not taken for the value the board now shows.
    void noteOwnWrite(const QString &slotName, const Value &value);
    // Stops awaiting the echoes of own writes: their slots show the room's value again, and
    // the echoes still on their way apply as the room's.
    void resetSyncIgnore();
    int pendingOwnWrites(const QString &slotName) const { return m_syncIgnore.value(slotName).size(); }
    int pendingOwnWriteSlots() const { return int(m_syncIgnore.size()); }
    // Own writes that neither echo nor change has touched for this long give way to the
    // room's value (the server folded them away, or refused them).
    static constexpr int SETTLE_MS = 1000;

    Value getPageSettings(int page) const;
    int getPagesLength() const { return m_pageLength < 0 ? 0 : m_pageLength; }
    int getSelectedPage() const { return m_currentPageIndex; }
    int getSelectedOwnPage() const { return m_currentOwnPageIndex; }
    void setSelectedPage(int page);
    void setSelectedOwnPage(int page, bool force = false);
    void gobackToCurrentGlobalPage();
    bool firstSyncDone() const { return m_firstSync; }
    QString prefix() const { return m_prefix; }
    rtmp::SharedObject *pagesObject() const { return m_pages.get(); }
    rtmp::SharedObject *pageObject() const { return m_currentPage.get(); }

private:
    void send(const QString &op, const QList<Value> &args, std::function<void(const Value &)> reply = {});
    void onPagesSync(const QList<rtmp::SharedObject::Change> &changes);
    void onPageSync(const QList<rtmp::SharedObject::Change> &changes);
    void connectToPage(int page, bool force = false);
    void closePage();

    WhiteboardManager *m_owner;
    QPointer<BoardLink> m_link;
    QMetaObject::Connection m_closedLink;
    QString m_prefix;
    // A shared object is closed at once and deleted on the next turn of the event loop: its
    // own sync signal may be what closes it.
    struct LaterDelete
    {
        void operator()(QObject *o) const { o->deleteLater(); }
    };
    using ObjectPtr = std::unique_ptr<rtmp::SharedObject, LaterDelete>;
    ObjectPtr adopt(rtmp::SharedObject *so);
    ObjectPtr m_pages;
    ObjectPtr m_currentPage;
    int m_currentPageIndex = -1;
    int m_currentOwnPageIndex = -1;
    int m_pageLength = -1;
    void settleQuietSlots();
    void giveWayToRoom(const QStringList &slotNames);
    // For a table about to be emptied: nothing to put back.
    void dropOwnWrites();
    void forgetPending(const QString &slot);

    // Own writes awaiting their echo: per slot, in the order written, and when the slot last
    // saw a write or an echo.
    struct OwnWrite
    {
        QString text;           // the value's echo text
        bool applyEcho = false; // its echo applies rather than being swallowed
    };
    QHash<QString, QList<OwnWrite>> m_syncIgnore;
    QHash<QString, qint64> m_pendingSince;
    QTimer m_settle;
    bool m_firstSync = false;
};

} // namespace wb
