// Participant synchronisation: the participant list, the member's and the host's records, the
// video tiles and the chat recipients, kept in step with the participant shared object.
#include "core/KavantConstants.h"
#include "features/classroom/Participants.h"
#include "core/state/ClassClockModerationState.h"
#include "core/state/ClassConnectionState.h"
#include "core/state/ClassEntryData.h"
#include "core/state/ClassLoginState.h"
#include "core/state/ClassSessionOptionsState.h"
#include "core/state/ClassroomObjectsState.h"
#include "features/classroom/ClassRoles.h"
#include "features/classroom/ParticipantList.h"
#include "rtmp/NetConnection.h"
#include "rtmp/SharedObject.h"
#include "widgets/LayoutScale.h"
#include "widgets/TileGroup.h"
#include "widgets/VideoDisplay.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QVBoxLayout>

using K = KavantConstants;
using Change = rtmp::SharedObject::Change;

namespace {

QString text(const rtmp::AmfValue &slot, const char *key)
{
    const rtmp::AmfValue &v = slot.memberRef(key);
    return v.isNullOrUndefined() ? QString() : v.toString();
}

QString sessionRecordText(const std::optional<QJsonObject> &record, const char *key)
{
    return record ? record->value(QLatin1String(key)).toString() : QString();
}

} // namespace

Participants::Participants(Hooks hooks, AppContext &context, AppShell &shell, const ClassRoles &roles,
                           ClassParticipantsState &state, const ClassEntryData &entry, ClassLoginState &login,
                           const ClassConnectionState &connection, ClassSessionOptionsState &options,
                           const ClassClockModerationState &moderation, ClassroomObjectsState &objects,
                           QObject *parent)
    : QObject(parent), m_hooks(std::move(hooks)), m_ctx(context), m_shell(shell), m_roles(roles), m_state(state),
      m_entry(entry), m_login(login), m_conn(connection), m_options(options), m_moderation(moderation),
      m_objects(objects)
{
}

UserPtr Participants::userFromSlot(const QString &name, const rtmp::AmfValue &slot)
{
    auto user = std::make_shared<User>(
        name, text(slot, "id"), text(slot, "role"), text(slot, "ip"), text(slot, "camera"),
        text(slot, "style"), text(slot, "token"), text(slot, "speak"), text(slot, "mouse"),
        text(slot, "whiteboard"), slot.memberRef("bwUnit").toDouble(), text(slot, "poll"),
        slot.memberRef("classType").toInt(), text(slot, "rating"), text(slot, "userSn"),
        slot.memberRef("userType").toInt(), slot.memberRef("liveDelay").toBool(), text(slot, "compStatus"),
        text(slot, "videoToken"));
    if (slot.memberRef("poll").isNullOrUndefined())
        user->poll = QStringLiteral("0");
    user->connectTime = slot.memberRef("connectTime").toDouble();
    user->duplicateFirstName = slot.memberRef("duplicateFirstName").toBool();
    const QString prefix = text(slot, "streamFileFormatPrefix");
    const QString suffix = text(slot, "streamFileFormat");
    if (!prefix.isEmpty())
        user->streamFileFormatPrefix = prefix;
    if (!suffix.isEmpty())
        user->streamFileFormat = suffix;
    return user;
}

void Participants::updateFromSlot(User &user, const rtmp::AmfValue &slot, bool duplicateFirstName)
{
    user.updateUser(text(slot, "id"), text(slot, "role"), text(slot, "ip"), text(slot, "camera"),
                    text(slot, "style"), text(slot, "token"), text(slot, "speak"), text(slot, "mouse"),
                    text(slot, "whiteboard"), slot.memberRef("bwUnit").toDouble(), text(slot, "poll"),
                    slot.memberRef("classType").toInt(), text(slot, "rating"), text(slot, "userSn"),
                    slot.memberRef("userType").toInt(), slot.memberRef("liveDelay").toBool(),
                    text(slot, "videoToken"), duplicateFirstName);
}

bool Participants::isOwnSlot(const QString &name) const
{
    return !m_login.loggedInSuccessUserName.isEmpty() && name == m_login.loggedInSuccessUserName;
}

// --- the class page's participant views

QWidget *Participants::participantPanel()
{
    if (m_participantPanel)
        return m_participantPanel;
    m_participantPanel = new QWidget(&m_ctx.root);
    m_participantPanel->hide();
    m_participantPanel->setObjectName(QStringLiteral("participantPanel"));
    auto *v = new QVBoxLayout(m_participantPanel);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(4);
    m_mainVideoBox = new QWidget(m_participantPanel);
    m_mainVideoBox->setObjectName(QStringLiteral("mainVideoBox"));
    new QVBoxLayout(m_mainVideoBox);
    m_mainVideoBox->layout()->setContentsMargins(0, 0, 0, 0);
    // The main video's name row sits right over its picture; the presenter-video button joins
    // it at its end.
    auto *nameRow = new QWidget(m_participantPanel);
    nameRow->setObjectName(QStringLiteral("mainVideoNameRow"));
    auto *nameBox = new QHBoxLayout(nameRow);
    nameBox->setContentsMargins(0, 0, 0, 0);
    m_mainVideoTitle = new QLabel(nameRow);
    m_mainVideoTitle->setObjectName(QStringLiteral("lblMainVideoName"));
    m_mainVideoTitle->setTextFormat(Qt::PlainText);
    m_mainVideoTitle->setStyleSheet(QStringLiteral("font-weight: 600;"));
    m_mainVideoTitle->hide();
    nameBox->addWidget(m_mainVideoTitle);
    nameBox->addStretch(1);
    m_tileGroup = new TileGroup(2);
    m_tileGroup->setObjectName(QStringLiteral("attendeeTiles"));
    m_tileGroup->setTileSize(QSize(qRound(K::DEFAULT_VIDEO_WIDTH * LayoutScale::dpiRate),
                                   qRound(K::DEFAULT_VIDEO_HEIGHT * LayoutScale::dpiRate)));
    auto *scroll = new QScrollArea(m_participantPanel);
    scroll->setObjectName(QStringLiteral("attendeeTileScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(m_tileGroup);
    // The page shows through between the tiles.
    scroll->viewport()->setAutoFillBackground(false);
    m_tileGroup->setAutoFillBackground(false);
    // As high as two rows of tiles at most; more scroll.
    connect(m_tileGroup, &TileGroup::arranged, scroll,
            [scroll, group = m_tileGroup] { scroll->setFixedHeight(group->rowsHeight(2)); });
    scroll->setFixedHeight(0);
    m_participantModel = new ParticipantList(m_objects.vidConfUsers, this);
    m_participantView = new QListView(m_participantPanel);
    m_participantView->setObjectName(QStringLiteral("participantList"));
    m_participantView->setUniformItemSizes(true);
    m_participantView->setModel(m_participantModel);
    m_participantView->setFrameShape(QFrame::NoFrame);
    m_participantView->setAttribute(Qt::WA_StyledBackground);
    m_participantView->setProperty("role", QStringLiteral("tile"));
    // Just the rows there are, four at most; more scroll.
    const auto fitList = [view = m_participantView] {
        const int rows = qBound(1, view->model()->rowCount(), 4);
        const int row = qMax(view->sizeHintForRow(0), view->fontMetrics().height() + 2);
        view->setFixedHeight(rows * row + 2 * view->frameWidth() + 4);
    };
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_participantModel, signal, m_participantView, fitList);
    connect(m_participantModel, &QAbstractItemModel::modelReset, m_participantView, fitList);
    connect(m_participantModel, &QAbstractItemModel::layoutChanged, m_participantView, fitList);
    fitList();
    v->addWidget(m_hooks.classToolsHook());
    v->addWidget(nameRow);
    v->addWidget(m_mainVideoBox);
    v->addWidget(scroll);
    v->addWidget(m_participantView);
    // What is left of the column stays below the last part, not between parts.
    v->addStretch(1);
    Q_EMIT participantPanelBuilt(m_participantPanel);
    return m_participantPanel;
}

VideoDisplay *Participants::createTile(const User &user, TileKind kind, QObject *connection)
{
    participantPanel();
    auto *tile = new VideoDisplay;
    tile->nc = connection;
    tile->userName = user.name;
    tile->displayName = User::shownName(user.name);
    const bool host = kind == TileKind::Host;
    tile->isPresenter = host;
    if (host)
        tile->publishName = K::PRESENTER_VIDEO_NAME;
    else if (kind == TileKind::PlaybackAttendee)
        tile->publishName = tile->displayName;
    else
        tile->publishName = user.name;
    const bool withCamera = user.camera != QLatin1String("false");
    const bool attendee = kind == TileKind::Attendee || kind == TileKind::PlaybackAttendee;
    tile->hasCamera = attendee ? m_options.allVideoEnabled && withCamera : withCamera;
    tile->isAdmin = attendee && user.role == K::ROLE_ADMIN;
    tile->streamFileFormatPrefix = user.streamFileFormatPrefix;
    tile->streamFileFormat = user.streamFileFormat;
    tile->userSn = user.userSn;
    tile->userType = user.userType;
    tile->sessionSerial = m_entry.sessionSn;
    tile->recorded = m_options.recordStatus || m_roles.isAdmin();
    if (isOwnSlot(user.name)) {
        tile->isSender = true;
        tile->camera = m_objects.camera;
        tile->microphone = m_objects.microphone;
        m_objects.loggedInUserVideo = tile;
    }
    Q_EMIT tileCreated(tile);
    return tile;
}

void Participants::dropTile(VideoDisplay *tile)
{
    if (!tile)
        return;
    tile->close();
    m_tileGroup->removeTile(tile);
    if (m_objects.presenterVideo == tile)
        m_objects.presenterVideo = nullptr;
    if (m_objects.loggedInUserVideo == tile)
        m_objects.loggedInUserVideo = nullptr;
    if (m_mainTile == tile) {
        m_mainTile = nullptr;
        m_mainVideoTitle->hide();
    }
    tile->hide();
    tile->deleteLater();
}

void Participants::showMainVideo(VideoDisplay *tile, bool giveBack)
{
    participantPanel();
    // While a student has the presenter video off, the presenter tile receives no picture;
    // every other tile shown here does.
    const auto presenterOff = [this](VideoDisplay *shown) {
        VideoDisplay *presenter = m_objects.presenterVideo;
        if (!presenter && shown->isPresenter)
            presenter = shown;
        if (m_moderation.enableMainVideoFlag && m_roles.isStudent() && presenter)
            presenter->receiveVideo(false);
    };
    // The tile on show already: the clean-up below would drop the very tile it is to show.
    if (tile && tile == m_mainTile) {
        tile->receiveVideo(true);
        presenterOff(tile);
        return;
    }
    removeMainVideo(giveBack);
    m_tileGroup->removeTile(tile);
    tile->setParent(m_mainVideoBox);
    // The name row over the picture names it: the tile's own caption would name it twice.
    tile->setCaptionShown(false);
    tile->setPictureSize(QSize());
    m_mainVideoBox->layout()->addWidget(tile);
    tile->show();
    tile->receiveVideo(true);
    m_mainTile = tile;
    m_mainVideoTitle->setText(tile->displayName);
    m_mainVideoTitle->show();
    presenterOff(tile);
}

void Participants::removeMainVideo(bool giveBack)
{
    participantPanel();
    m_mainVideoTitle->clear();
    m_mainVideoTitle->hide();
    VideoDisplay *tile = m_mainTile;
    if (!tile)
        return;
    m_mainTile = nullptr;
    m_mainVideoBox->layout()->removeWidget(tile);
    // With several webcast hosts the host shown before goes back to the strip, still playing.
    if (m_options.allVideoEnabled || (m_options.multiHostMode && giveBack)) {
        // Only the picture goes: the tile returns to the group when asked, else waits hidden.
        if (giveBack)
            m_tileGroup->addTile(tile);
        else
            tile->hide();
        return;
    }
    dropTile(tile);
}

void Participants::removeAllVideoByName(const QString &name)
{
    if (m_mainTile && m_mainTile->userName == name) {
        dropTile(m_mainTile);
        return;
    }
    if (m_objects.presenterVideo && m_objects.presenterVideo->userName == name && !m_tileGroup->tile(name)) {
        dropTile(m_objects.presenterVideo);
        return;
    }
    dropTile(m_tileGroup ? m_tileGroup->tile(name) : nullptr);
}

// --- finders

UserPtr Participants::findVidConfUser(const QString &name) const
{
    for (const UserPtr &u : m_objects.vidConfUsers) {
        if (u->name == name)
            return u;
    }
    return nullptr;
}

UserPtr Participants::findUser(const QString &name) const
{
    return findVidConfUser(name);
}

UserPtr Participants::removeVidConfUser(QList<UserPtr> &list, const QString &name)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i]->name != name)
            continue;
        const bool shown = &list == &m_objects.vidConfUsers && m_participantModel;
        if (shown)
            m_participantModel->removing(int(i));
        UserPtr user = list.takeAt(i);
        if (shown)
            m_participantModel->removed();
        return user;
    }
    return nullptr;
}

UserPtr Participants::removeVidConfUser(const QString &name)
{
    return removeVidConfUser(m_objects.vidConfUsers, name);
}

VideoDisplay *Participants::findUserVideoDisplay(const QString &name) const
{
    if (m_mainTile && m_mainTile->userName == name)
        return m_mainTile;
    return m_tileGroup ? m_tileGroup->tile(name) : nullptr;
}

const ChatUser *Participants::findChatUser(const QString &key) const
{
    for (const ChatUser &c : m_state.chatUserList) {
        if (c.name == key)
            return &c;
    }
    return nullptr;
}

void Participants::removeChatUser(const QString &key)
{
    for (qsizetype i = 0; i < m_state.chatUserList.size(); ++i) {
        if (m_state.chatUserList[i].name == key) {
            m_state.chatUserList.removeAt(i);
            return;
        }
    }
}

TileGroup *Participants::tileWebconf()
{
    participantPanel();
    return m_tileGroup;
}

// --- the chat recipients

void Participants::reloadChatUserList(const QString &keep)
{
    if (m_ctx.nav.isPlayback)
        return;
    const QString kept = keep.isEmpty() ? m_state.selectedChatUser : keep;
    m_state.chatUserList.clear();
    m_state.selectedChatUser.clear();
    const bool hostSide = m_roles.isMeetingHost() || m_roles.isMeetingCoHost();
    auto add = [&](const QString &name, const QString &label) {
        m_state.chatUserList.append({name, label});
        if (name == kept)
            m_state.selectedChatUser = name;
    };
    if (!m_moderation.permissionToChat) {
        if (hostSide)
            add(K::IT, K::IT);
        Q_EMIT chatRecipientsChanged();
        return;
    }
    QString everyone = bundleText(QStringLiteral("lblEveryone"));
    if (everyone.isEmpty())
        everyone = K::EVERYONE;
    add(K::EVERYONE, everyone);
    if (!(m_roles.isWebcastSession() && m_roles.isStudent())) {
        if (sessionRecordText(m_options.userSessionData, "itHelp") != QLatin1String("N") &&
            (hostSide || m_state.itReadyForChatFlag))
            add(K::IT, K::IT);
        if (m_options.userSessionData) {
            const bool toHost = sessionRecordText(m_options.userSessionData, "secretTalkToHost") == QLatin1String("Y");
            const bool toStaff =
                sessionRecordText(m_options.userSessionData, "secretTalkToStaff") == QLatin1String("Y");
            for (const UserPtr &u : std::as_const(m_objects.vidConfUsers)) {
                if (isOwnSlot(u->name) || findChatUser(u->name))
                    continue;
                const bool host = u->role == K::ROLE_COORDINATOR || u->role == K::ROLE_COHOST;
                if ((toHost && host) || (toStaff && u->role == K::ROLE_ADMIN))
                    add(u->name, User::shownName(u->name));
            }
        }
    }
    if (m_state.selectedChatUser.isEmpty())
        m_state.selectedChatUser = K::EVERYONE;
    Q_EMIT chatRecipientsChanged();
}

// --- the three handlers

void Participants::appendVidConfUser(const UserPtr &user)
{
    if (m_participantModel)
        m_participantModel->appending(int(m_objects.vidConfUsers.size()));
    m_objects.vidConfUsers.append(user);
    if (m_participantModel)
        m_participantModel->appended();
}

void Participants::clearVidConfUsers()
{
    if (m_participantModel)
        m_participantModel->resetting();
    m_objects.vidConfUsers = QList<UserPtr>();
    if (m_participantModel)
        m_participantModel->reset();
}

void Participants::userChanged(const UserPtr &user)
{
    if (!m_participantModel)
        return;
    const qsizetype row = m_objects.vidConfUsers.indexOf(user);
    if (row >= 0)
        m_participantModel->changed(int(row));
}

void Participants::ringDoorBell()
{
    // A bell that cannot sound is not a fault of the class.
    ++m_state.doorBellCount;
    QApplication::beep();
    Q_EMIT doorBellRang();
}

void Participants::enablePDFButton(bool on)
{
    m_state.pdfButtonEnabled = on;
}

// The host's record and, unless the main video already plays it, its tile as the main video.
void Participants::takeHost(const UserPtr &user)
{
    m_login.loggedPresenter = user;
    user->sortId = 0;
    m_options.consultantRating = user->rating;
    // Only a tile that still plays on this connection is the host's picture: one left from an
    // earlier connection shows its last frame for good.
    if (m_mainTile && m_mainTile->userName == user->name) {
        if (m_mainTile->nc.data() == m_conn.nc && m_mainTile->isStreaming())
            return;
        dropTile(m_mainTile);
    }
    VideoDisplay *tile = createTile(*user, TileKind::Host, m_conn.nc);
    tile->connect();
    showMainVideo(tile, false);
    m_objects.presenterVideo = tile;
    if (tile != m_objects.loggedInUserVideo && tile->isStreaming() && !m_moderation.enableMainVideoFlag)
        tile->receiveVideoFPS = m_hooks.receiveVideoFPSHook();
}

void Participants::userSyncHandler(const rtmp::SharedObject &so, const QList<Change> &changes)
{
    if (!m_entry.integrationMode && !m_ctx.nav.isPlayback && so.hasProperty(m_login.loggedInSuccessUserName)) {
        const QString role = text(so.property(m_login.loggedInSuccessUserName), "role");
        m_login.loginRole = role;
    }
    for (const Change &change : changes) {
        if (change.code == QLatin1String("clear")) {
            clearVidConfUsers();
        } else if (change.code == QLatin1String("change") && !change.hasOldValue) {
            const rtmp::AmfValue slot = so.property(change.name);
            UserPtr user = userFromSlot(change.name, slot);
            user->sortId = user->connectTime;
            if (!slot.memberRef("commProcMode").isNullOrUndefined())
                user->commProcMode = slot.memberRef("commProcMode").toInt();
            user->seqNum = slot.memberRef("seqNum").toInt();
            if (!slot.memberRef("firstName").isNullOrUndefined())
                user->firstName = text(slot, "firstName");
            const bool own = isOwnSlot(change.name);
            if (own)
                m_login.loggedUser = user;
            if (m_roles.isMeetingHost(user.get())) {
                takeHost(user);
                enablePDFButton(false);
            } else if (!tileWebconf()->tile(change.name)) {
                if (own && !m_options.allowedToTalk)
                    continue;
                user->sortId = user->role == K::ROLE_ADMIN ? 1 : 2 + user->seqNum;
                VideoDisplay *tile = createTile(*user, TileKind::Attendee, m_conn.nc);
                tile->connect();
                m_tileGroup->addTile(tile);
                if (m_roles.isMeetingHost())
                    ringDoorBell();
            }
            appendVidConfUser(user);
            reloadChatUserList();
        } else if (change.code == QLatin1String("change")) {
            const rtmp::AmfValue slot = so.property(change.name);
            const UserPtr user = findVidConfUser(change.name);
            if (user) {
                updateFromSlot(*user, slot, slot.memberRef("duplicateFirstName").toBool());
                userChanged(user);
            } else if (isOwnSlot(change.name) && m_login.loggedUser && m_login.loggedUser->name == change.name) {
                // A member who may not talk has no list entry; its own record still follows.
                updateFromSlot(*m_login.loggedUser, slot, slot.memberRef("duplicateFirstName").toBool());
            }
        } else if (change.code == QLatin1String("delete")) {
            const UserPtr user = removeVidConfUser(m_objects.vidConfUsers, change.name);
            if (!user)
                continue;
            m_state.userMicActMap.insert(change.name, false);
            if (m_roles.isMeetingHost(user.get())) {
                enablePDFButton(true);
                if (m_options.allVideoEnabled)
                    removeAllVideoByName(change.name);
                else
                    removeMainVideo(false);
                m_options.consultantRating = QStringLiteral("0.0");
                m_login.loggedPresenter = nullptr;
            } else {
                if (m_roles.isMeetingHost())
                    ringDoorBell();
                if (m_options.allVideoEnabled)
                    removeAllVideoByName(change.name);
                else
                    dropTile(tileWebconf()->tile(change.name));
            }
            reloadChatUserList();
        }
    }
    Q_EMIT participantsSynced();
    Q_EMIT userSyncEnded();
}

void Participants::webcastUserSyncHandler(const rtmp::SharedObject &so, const QList<Change> &changes)
{
    auto asStudents = [](User &user, const rtmp::AmfValue &slot) {
        user.studentCount = slot.memberRef("studentCount").toInt();
        user.ip.clear();
        user.role = K::ROLE_STUDENT;
        user.isStudentTotal = true;
    };
    for (const Change &change : changes) {
        if (change.code == QLatin1String("clear")) {
            clearVidConfUsers();
        } else if (change.code == QLatin1String("change") && !change.hasOldValue) {
            const rtmp::AmfValue slot = so.property(change.name);
            UserPtr user = userFromSlot(change.name, slot);
            if (isOwnSlot(change.name))
                m_login.loggedUser = user;
            const bool host = m_roles.isMeetingHost(user.get());
            if (host || m_roles.isMeetingCoHost(user.get())) {
                m_login.loggedPresenter = user;
                user->sortId = host ? 0 : 1;
                m_options.consultantRating = user->rating;
                if (!findUserVideoDisplay(change.name)) {
                    VideoDisplay *tile = createTile(*user, host ? TileKind::Host : TileKind::CoHost, m_conn.nc);
                    const bool main = user->videoToken == QLatin1String("1");
                    tile->connect();
                    m_tileGroup->addTile(tile);
                    if (main) {
                        // Set after the switch: clearing the earlier main tile forgets the presenter.
                        showMainVideo(tile, false);
                        m_objects.presenterVideo = tile;
                    } else {
                        tile->receiveVideo(false);
                    }
                    enablePDFButton(false);
                }
            } else if (user->role == K::ROLE_ADMIN) {
                user->sortId = 2;
            } else if (change.name == QLatin1String("students")) {
                if (m_login.loginRole == K::ROLE_STUDENT)
                    m_login.loggedUser = user;
                user->sortId = 3;
                asStudents(*user, slot);
            }
            appendVidConfUser(user);
        } else if (change.code == QLatin1String("change")) {
            const rtmp::AmfValue slot = so.property(change.name);
            const UserPtr user = findVidConfUser(change.name);
            if (!user)
                continue;
            updateFromSlot(*user, slot, false);
            if (user->role == K::ROLE_STUDENT)
                asStudents(*user, slot);
            userChanged(user);
        } else if (change.code == QLatin1String("delete")) {
            const UserPtr user = removeVidConfUser(m_objects.vidConfUsers, change.name);
            if (!user)
                continue;
            const bool host = m_roles.isMeetingHost(user.get());
            if (host || m_roles.isMeetingCoHost(user.get())) {
                if (user->videoToken == QLatin1String("1"))
                    removeMainVideo(false);
                if (host) {
                    enablePDFButton(true);
                    m_options.consultantRating = QStringLiteral("0.0");
                    m_login.loggedPresenter = nullptr;
                }
                dropTile(findUserVideoDisplay(change.name));
                if (m_objects.presenterVideo && m_objects.presenterVideo->userName == change.name)
                    dropTile(m_objects.presenterVideo);
            }
        }
    }
    Q_EMIT participantsSynced();
    Q_EMIT userSyncEnded();
}

void Participants::playbackUserSyncHandler(const rtmp::SharedObject &so, const QList<Change> &)
{
    for (const QString &name : so.propertyNames()) {
        const rtmp::AmfValue slot = so.property(name);
        UserPtr user = userFromSlot(name, slot);
        const bool own = isOwnSlot(name);
        if (own)
            m_login.loggedUser = user;
        user->sortId = user->connectTime;
        if (m_roles.isMeetingHost(user.get())) {
            takeHost(user);
        } else if (!findUserVideoDisplay(name) && !(own && !m_options.allowedToTalk)) {
            VideoDisplay *tile = createTile(*user, TileKind::PlaybackAttendee, m_conn.nc);
            tile->connect();
            tileWebconf()->addTile(tile);
        }
    }
    Q_EMIT participantsSynced();
}

void Participants::reconnectPresenterNetStream()
{
    if (!m_objects.presenterVideo || !m_conn.nc)
        return;
    // The media room shows the tile again as the presenter once its stream is wanted again.
    VideoDisplay *tile = m_objects.presenterVideo;
    m_objects.presenterVideo = nullptr;
    tile->close();
    tile->nc = m_conn.nc;
    tile->receiveVideoFPS = m_hooks.receiveVideoFPSHook();
    tile->connectWithDelay();
}

void Participants::showMemberArea(bool shown)
{
    if (!shown) {
        participantPanel()->setFixedHeight(0);
        participantPanel()->hide();
    } else if (m_participantPanel) {
        m_participantPanel->setMaximumHeight(QWIDGETSIZE_MAX);
        m_participantPanel->setMinimumHeight(0);
    }
}

void Participants::dropConnectionTiles()
{
    if (m_tileGroup) {
        for (VideoDisplay *tile : m_tileGroup->tiles())
            dropTile(tile);
    }
    // The main tile and a presenter tile set aside play on this connection: they go with it,
    // so the next class (or the re-entry) shows its own picture, never this one's last frame.
    if (m_mainTile)
        dropTile(m_mainTile);
    if (m_objects.presenterVideo)
        dropTile(m_objects.presenterVideo);
}

void Participants::clearMainVideoTitle()
{
    participantPanel();
    m_mainVideoTitle->clear();
    m_mainVideoTitle->hide();
}

void Participants::resetClassroomObjects()
{
    if (m_participantModel)
        m_participantModel->resetting();
    m_objects.resetClassroomObjects();
    if (m_participantModel)
        m_participantModel->reset();
}
