#pragma once

#include "core/data/User.h"
#include "features/AppContext.h"
#include "features/AppShell.h"
#include "rtmp/SharedObject.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class ClassRoles;
class ParticipantList;
class QLabel;
class QListView;
class TileGroup;
class VideoDisplay;
struct ClassClockModerationState;
struct ClassConnectionState;
struct ClassEntryData;
struct ClassLoginState;
struct ClassSessionOptionsState;
struct ClassroomObjectsState;

// The chat recipients and the participants' marks the chat, media and whiteboard rooms read.
struct ClassParticipantsState
{
    QList<ChatUser> chatUserList;
    QString selectedChatUser;
    bool itReadyForChatFlag = false;
    QHash<QString, bool> userMicActMap;
    bool pdfButtonEnabled = true; // the whiteboard's PDF download button reads it
    int doorBellCount = 0;
};

// The participants: the list kept in step with the participant shared object, the member's and
// the host's records, the video tiles with the main video, the participant panel and the chat
// recipients.
class Participants : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        // The class tool bar, placed at the top of the panel.
        std::function<QWidget *()> classToolsHook;
        // The receive rate the bandwidth test set for the presenter's picture.
        std::function<double()> receiveVideoFPSHook;
    };
    Participants(Hooks hooks, AppContext &context, AppShell &shell, const ClassRoles &roles,
                 ClassParticipantsState &state, const ClassEntryData &entry, ClassLoginState &login,
                 const ClassConnectionState &connection, ClassSessionOptionsState &options,
                 const ClassClockModerationState &moderation, ClassroomObjectsState &objects, QObject *parent);

    void userSyncHandler(const rtmp::SharedObject &so, const QList<rtmp::SharedObject::Change> &changes);
    void webcastUserSyncHandler(const rtmp::SharedObject &so,
                                const QList<rtmp::SharedObject::Change> &changes);
    void playbackUserSyncHandler(const rtmp::SharedObject &so,
                                 const QList<rtmp::SharedObject::Change> &changes);
    UserPtr findVidConfUser(const QString &name) const;
    UserPtr findUser(const QString &name) const;
    VideoDisplay *findUserVideoDisplay(const QString &name) const;
    const ChatUser *findChatUser(const QString &key) const;
    void removeChatUser(const QString &key);
    void reloadChatUserList(const QString &keep = {});
    void showMainVideo(VideoDisplay *tile, bool giveBack);
    void removeMainVideo(bool giveBack);
    void removeAllVideoByName(const QString &name);
    void enablePDFButton(bool on = true);
    // The presenter's stream played again on the class connection, at the receive rate in force.
    void reconnectPresenterNetStream();

    // The class page's participant views: the main video, the attendee tiles and the list. The
    // shell places the panel in the class view.
    QWidget *participantPanel();
    // The panel when it has been built, else null (it is not built for the asking).
    QWidget *builtParticipantPanel() const { return m_participantPanel; }
    TileGroup *tileWebconf();
    VideoDisplay *mainVideo() const { return m_mainTile; }
    // The member area of the session record: hidden, or given back its height.
    void showMemberArea(bool shown);

    // What the logout and the class-state reset ask: the tiles of the connection left, the main
    // video's name row, and the participant list emptied with the other shared-object records.
    void dropConnectionTiles();
    void clearMainVideoTitle();
    void resetClassroomObjects();

    // A replay's participant entries: one added, one removed by name, all removed, one row
    // redrawn after its poll or bars changed.
    void addVidConfUser(const UserPtr &user) { appendVidConfUser(user); }
    UserPtr removeVidConfUser(const QString &name);
    void clearVidConfUserList() { clearVidConfUsers(); }
    void refreshVidConfUser(const UserPtr &user) { userChanged(user); }

Q_SIGNALS:
    // The participant list, the tiles or the chat recipients changed.
    void participantsSynced();
    // A live or webcast change list was handled (the set-up after connect follows it).
    void userSyncEnded();
    void participantPanelBuilt(QWidget *panel);
    void chatRecipientsChanged();
    void doorBellRang();
    // A tile was made and is about to connect (the media room gives it its stream).
    void tileCreated(VideoDisplay *tile);

private:
    enum class TileKind
    {
        Host,
        CoHost,
        Attendee,
        PlaybackAttendee
    };
    static UserPtr userFromSlot(const QString &name, const rtmp::AmfValue &slot);
    static void updateFromSlot(User &user, const rtmp::AmfValue &slot, bool duplicateFirstName);
    bool isOwnSlot(const QString &name) const;
    VideoDisplay *createTile(const User &user, TileKind kind, QObject *connection);
    void dropTile(VideoDisplay *tile);
    UserPtr removeVidConfUser(QList<UserPtr> &list, const QString &name);
    void appendVidConfUser(const UserPtr &user);
    void clearVidConfUsers();
    void userChanged(const UserPtr &user);
    void ringDoorBell();
    void takeHost(const UserPtr &user);
    QString bundleText(const QString &key) const { return m_shell.bundleText(key); }

    Hooks m_hooks;
    AppContext &m_ctx;
    AppShell &m_shell;
    const ClassRoles &m_roles;
    ClassParticipantsState &m_state;
    const ClassEntryData &m_entry;
    ClassLoginState &m_login;
    const ClassConnectionState &m_conn;
    ClassSessionOptionsState &m_options;
    const ClassClockModerationState &m_moderation;
    ClassroomObjectsState &m_objects;

    QPointer<QWidget> m_participantPanel;
    QWidget *m_mainVideoBox = nullptr;
    QLabel *m_mainVideoTitle = nullptr;
    TileGroup *m_tileGroup = nullptr;
    ParticipantList *m_participantModel = nullptr;
    QListView *m_participantView = nullptr;
    VideoDisplay *m_mainTile = nullptr;
};
